#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/date.h"
#include "data/wtable_session.h"
#include "reports/printer_function.h"

namespace notify::tours {

// GET_NXSERIAL: the next number of numbering series `series` of the business (table SERIALES, key
// business + 10 blanks + series), taken under the series row's lock: NUMERO + 1, with leading zeros to
// INDENT characters unless JUSTIFICA is 1, between the trimmed PREFIJO and POSFIJO; NUMERO and
// CURRENT_N are stored. "NO_SERIAL!" when the series does not exist. Always 15 characters.
std::string GET_NXSERIAL(data::TableSession& session, const std::string& negocio, const std::string& series);

// What one posting of tour meals works on.
struct MenuRun {
  data::TableSession& session;
  std::string negocio;
  data::Date today;
  std::int64_t now = 0;     // seconds since midnight
  std::string time_text;    // "HH:MM:SS"
  std::string user;         // the logged-in user's short name
  std::string login, computer;
  std::function<void(const std::string& text)> status;
  reports::PrintEnvironment print;  // kitchen orders
};

struct MenuOutcome {
  int posted = 0;                               // account lines written
  int left_pending = 0;                         // firing meals left for a later cycle (no line number)
  std::vector<std::string> printed;             // printers that took a kitchen order
  std::vector<std::filesystem::path> pdf_orders;  // kitchen orders written as PDF files
  std::vector<std::string> messages;            // what the kitchen-order printing said
};

// LOAD_MENUS_TOURS: for every checked-in tour reservation of the business, posts each participant's
// meals whose preparation must have begun (serving time today minus the menu's preparation minutes;
// before midnight means the day before) to the participant's restaurant account, free of charge, and
// prints the kitchen order of the reservation's dishes, grouped by dish type, to each printer the
// dishes name: the installed printer of that name, or else a PDF file in the program folder's
// "COMANDA_<printer>" folder. Each meal is posted under its participant row's lock, read again under
// it, so two programs posting at once post it once; each line number is taken under the lock of the
// kitchen-order series, so no two lines get one number. A meal without a line number stays pending and
// is named in the status.
MenuOutcome LOAD_MENUS_TOURS(MenuRun& run);

}  // namespace notify::tours
