#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/date.h"

namespace notify {

// What names one outbox row for its Message-ID: the row as the suite keeps it.
struct OutboxRowIdentity {
  std::uint32_t recno = 0;
  data::Date fecha;         // FECHA.
  std::string hora;         // HORA, "HH:MM:SS".
  std::string mail_key;     // MAIL, blank for the error reports that carry none.
};

// The site's part of every Message-ID: a fixed text made from the machine's name and the program
// folder's full path, so that two sites never share ids and one site always gives the same.
std::string site_tag(const std::filesystem::path& program_folder);

// The Message-ID of an outbox row's message, angle brackets included: made only from the site and
// the row, never random, so that a row sent again (its send was accepted but it could not be
// marked: a crash, a lost lock) carries the same id and the receiving side can drop the repeat.
std::string outbox_message_id(std::string_view site, const OutboxRowIdentity& row);

}  // namespace notify
