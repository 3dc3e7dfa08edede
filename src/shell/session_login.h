#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/value.h"
#include "data/wtable_session.h"
#include "startup/settings.h"

namespace data {
class WDBTable;
}

namespace shell {

// The values a session of a user puts in force, read from his USUARIOS row (and his sub-base's
// SUBBASES row). A row the seek did not find reads as the blank row past the end: supervisor 0, user
// 0, blank abbreviation.
struct SessionValues {
  data::Value XSUPERACCESS{0};
  data::Value XUSER_NUMBER{0};
  std::string XUSER_ABREVIA;
  int XIDIOMA = 1;
  data::Value XFECHA_CLAVE;
  data::Value XNO_SALIR{0};
  data::Value XDO_CHAT{0};
  data::ValueList XDBACCESS{data::Value(""), data::Value("  "), data::Value()};
  int XBUTTON_STYLE = 3;
  int ACT_UID = 0;        // CODIGO of the row.
  bool PERMISO1 = false;  // The extra permission of command 905.
};

// Reads the session values of the users table's current row (the blank row past the end when the
// handle is at EOF). Opens SUBBASES when the row names a sub-base.
SessionValues read_session_values(data::TableSession& tables, const data::WDBTable& users);

// Puts the values in force in the process-wide settings (the frame's ACT_UID is the caller's).
void apply_session_values(startup::Settings& settings, const SessionValues& values);

// A user's rights for the commands 2000 to 7000, one entry per identifier − 2000, from MENUS: the
// check vector holds the rows' CHECK_ID (false where the user has no row), the rights vector the same
// for a non-supervisor and true throughout for a supervisor; entry 10 is always true, entry 1 for a
// supervisor, entry 905 with PERMISO1.
struct RightsVectors {
  std::vector<bool> rights;
  std::vector<bool> checks;
};
RightsVectors read_rights(data::TableSession& tables, std::string_view business, int user_code,
                          bool is_supervisor, bool has_permiso1);

// The key of a user in order USUARIOS: the business code, then the typed name padded with blanks to
// the width of NOMBRE and upper-cased, as the suite's programs store it.
std::string user_key(std::string_view business, std::string_view name, int name_width);

// A message the credential check asks the dialog to show, in order.
struct LoginMessage {
  std::string text;
  std::string caption;
  std::uint32_t flags = 0;
};

inline constexpr std::string_view kBlockedUser = "Ud. tiene temporalmente bloqueado el Acceso al Sistema";
inline constexpr std::string_view kAccessDenied = "Acceso Denegado";
inline constexpr std::string_view kAccessDeniedCaption = "Serie Quarvelt";
inline constexpr std::string_view kTooManyAttempts = "Se ha excedido el número máximo de Intentos permitidos";

enum class LoginOutcome {
  Success,
  UnknownUser,    // No such name in the business (also an empty or over-long name).
  WrongPassword,  // The name exists; the password differs (also an empty or over-long password).
  Blocked,        // A non-supervisor whose row is blocked: no attempt is counted.
};

// Failed attempts of one program that the users table cannot hold: unknown names per business, and
// wrong passwords per user when USUARIOS has no FALLIDOS field. Owned by the toolbar, so reopening
// the business-change dialog does not start the count again.
struct AttemptCounts {
  std::map<std::string, int> unknown_names;    // Business code (trimmed) → count.
  std::map<std::string, int> wrong_passwords;  // user_key → count.
};

struct LoginResult {
  LoginOutcome outcome = LoginOutcome::UnknownUser;
  bool is_limit_reached = false;  // The business's INTENTOS was reached by this failure.
  bool is_blocked_now = false;    // This failure blocked the user.
  bool cancels_dialog = false;    // The dialog must cancel the change.
  std::vector<LoginMessage> messages;
  SessionValues values;  // Meaningful on success only.
};

// What a credential check needs besides the tables.
struct LoginRequest {
  std::string business;  // Code of the business being entered.
  std::string name;      // As typed.
  std::string password;  // As typed (the field forces upper case).
  std::string blocker;   // Who blocks a user: INFO_USER's "user / computer date time".
};

// The credential check of a business change. Touches the shared table only to convert a password
// stored as typed into the scrambled form after a success, to keep the failed-attempt count of a
// user (field FALLIDOS, when the table has it) and to block a user who reached the limit; each write
// is made under the row's lock, after the row was read again under it. The session is not changed
// here: the caller applies `values` on success only.
//
// The typed password is never written anywhere nor put in a message.
LoginResult Verif_CHANGE(data::TableSession& tables, const LoginRequest& request, AttemptCounts& counts);

}  // namespace shell
