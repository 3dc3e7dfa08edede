/*
 * Checks a user's name and password against USUARIOS and builds the session from the user's row.
 * Verif_CHANGE finds the row by business and name and refuses blocked users. It compares the
 * password and, on success, rewrites a password stored unscrambled. Failures are counted against a
 * per-business limit read from NEGOCIOS, in the row's FALLIDOS field when it exists, else in the
 * caller's AttemptCounts. read_session_values gathers the values that apply_session_values copies
 * into the settings; read_rights builds check and rights vectors from MENUS.
 */
#include "shell/session_login.h"

#include <memory>

#include "base/crypt.h"
#include "base/number_format.h"
#include "base/text.h"
#include "data/record_lock.h"
#include "data/table.h"
#include "data/use_table.h"
#include "data/wdbtable.h"

namespace shell {

namespace {

constexpr int kPasswordWidth = 10;
constexpr std::uint32_t kIconStop = 16;
constexpr std::uint32_t kIconExclamation = 48;

// FieldPos returns 0 for a field the table lacks.
bool has_field(const data::WDBTable& table, std::string_view name) { return table.FieldPos(name) != 0; }

int field_width(const data::WDBTable& table, std::string_view name, int fallback) {
  const int position = table.FieldPos(name);
  return position == 0 ? fallback : table.table().field(position).width;
}

// A missing field reads as 0, so every optional flag defaults to off.
int number_of(const data::WDBTable& table, std::string_view name) {
  return has_field(table, name) ? static_cast<int>(table.get(name).number()) : 0;
}

// The typed password as the field holds it: padded to its width. A blank password, or one longer than
// the field, matches no stored password (cutting it would let a longer text pass for a stored one).
bool password_matches(const data::WDBTable& users, std::string_view typed) {
  const std::string trimmed = data::RTRIM(typed);
  // Trailing spaces are dropped first: "abc  " matches a stored "abc", while an eleven-character
  // text fails.
  if (data::ALLTRIM(trimmed).empty() || data::LEN(trimmed) > kPasswordWidth) return false;
  const std::string stored = data::PADR(users.get("PASSWORD").text(), kPasswordWidth);
  // ADASIPA 1 marks a password written with ENCRYPT_STRING(..., 1); any other value passes 0 to
  // DECRYPT_STRING.
  const int is_scrambled = number_of(users, "ADASIPA") == 1 ? 1 : 0;
  return data::exact_equals(data::PADR(trimmed, kPasswordWidth), data::DECRYPT_STRING(stored, is_scrambled));
}

int attempts_allowed(data::TableSession& tables, std::string_view business) {
  const std::unique_ptr<data::WDBTable> businesses = data::USE(tables, {}, "NEGOCIOS", "NEGOCIOS");
  // A result of 0 means no limit: the table has no INTENTOS field, or the business has no row.
  if (!has_field(*businesses, "INTENTOS")) return 0;
  if (!businesses->Seek(data::Value(std::string(business)))) return 0;
  return static_cast<int>(businesses->get("INTENTOS").number());
}

}  // namespace

RightsVectors read_rights(data::TableSession& tables, std::string_view business, int user_code,
                          bool is_supervisor, bool has_permiso1) {
  constexpr int kFirst = 2000;
  constexpr int kLast = 7000;
  RightsVectors vectors;
  // There is one flag per identifier from 2000 to 7000, 5001 in all; identifier 2345 sits at index
  // 345.
  vectors.checks.assign(kLast - kFirst + 1, false);
  const std::unique_ptr<data::WDBTable> menus = data::USE(tables, {}, "MENUS", "MENUS");
  const std::string user = data::PADR(business, 15) + data::STR(user_code, 8);
  // The user's rows are consecutive in the order: one pass over them gives what a seek per command
  // identifier would.
  for (menus->Seek(data::Value(user), true); !menus->Eof(); menus->Skip()) {
    // Stops at the first row of another business or user. The row's key is built exactly as `user`
    // was, so the comparison is exact.
    if (data::PADR(menus->get("NEGOCIO").text(), 15) + data::STR(menus->get("COD_USER").number(), 8) != user)
      break;
    const int id = static_cast<int>(menus->get("ID_MENU").number());
    if (id < kFirst || id > kLast) continue;
    const data::Value check = menus->get("CHECK_ID");
    vectors.checks[static_cast<std::size_t>(id - kFirst)] =
        check.is_logical() ? check.logical() : check.number() != 0;
  }
  // A supervisor gets every right; anyone else gets exactly the checks read above.
  vectors.rights = is_supervisor ? std::vector<bool>(vectors.checks.size(), true) : vectors.checks;
  // Index 10 is identifier 2010, granted to everyone; index 1 (2001) goes to supervisors and index
  // 905 (2905) to holders of PERMISO1.
  vectors.rights[10] = true;
  if (is_supervisor) vectors.rights[1] = true;
  if (has_permiso1) vectors.rights[905] = true;
  return vectors;
}

std::string user_key(std::string_view business, std::string_view name, int name_width) {
  // With a name width of 20, "ana" becomes "ANA" plus 17 spaces after the business. Verif_CHANGE
  // passes the business already padded to the NEGOCIO width.
  return std::string(business) + data::UPPER(data::PADR(name, name_width));
}

SessionValues read_session_values(data::TableSession& tables, const data::WDBTable& users) {
  SessionValues values;
  values.XSUPERACCESS = data::Value(number_of(users, "SUPERVISOR"));
  values.ACT_UID = number_of(users, "CODIGO");
  values.XUSER_NUMBER = data::Value(values.ACT_UID);
  values.XUSER_ABREVIA = has_field(users, "ABREVIA") ? users.get("ABREVIA").text() : "XX";
  // XIDIOMA is the field plus one, so a missing field gives 1.
  values.XIDIOMA = number_of(users, "IDIOMA") + 1;
  values.XFECHA_CLAVE = has_field(users, "F_CLAVE") ? users.get("F_CLAVE") : data::Value();
  values.XNO_SALIR = data::Value(number_of(users, "NO_SALIR"));
  values.XDO_CHAT = data::Value(number_of(users, "NO_CHAT"));
  // BUTTONSTYL 1 maps to 0, 2 maps to 5, and anything else, including a missing field, maps to 3.
  switch (number_of(users, "BUTTONSTYL")) {
    case 1:
      values.XBUTTON_STYLE = 0;
      break;
    case 2:
      values.XBUTTON_STYLE = 5;
      break;
    default:
      values.XBUTTON_STYLE = 3;
      break;
  }
  values.PERMISO1 = number_of(users, "PERMISO1") == 1;
  const std::string sub_base = has_field(users, "SUBBASE") ? users.get("SUBBASE").text() : std::string();
  // Only a non-blank SUBBASE sets XDBACCESS.
  if (!data::ALLTRIM(sub_base).empty()) {
    const std::unique_ptr<data::WDBTable> sub_bases = data::USE(tables, {}, "SUBBASES", "SUBBASES");
    sub_bases->Seek(data::Value(sub_base));
    // A sub-base code without its row reads the blank row: no folder, so the common tables apply.
    values.XDBACCESS = {data::Value(data::ALLTRIM(sub_bases->get("DIRECTORIO").text())),
                        sub_bases->get("CODIGO"), data::Value()};
  }
  return values;
}

void apply_session_values(startup::Settings& settings, const SessionValues& values) {
  settings.XSUPERACCESS = values.XSUPERACCESS;
  settings.XUSER_NUMBER = values.XUSER_NUMBER;
  settings.XUSER_ABREVIA = values.XUSER_ABREVIA;
  settings.XIDIOMA = values.XIDIOMA;
  settings.XFECHA_CLAVE = values.XFECHA_CLAVE;
  settings.XNO_SALIR = values.XNO_SALIR;
  settings.XDO_CHAT = values.XDO_CHAT;
  settings.XDBACCESS = values.XDBACCESS;
  settings.XBUTTON_STYLE = values.XBUTTON_STYLE;
}

LoginResult Verif_CHANGE(data::TableSession& tables, const LoginRequest& request, AttemptCounts& counts) {
  LoginResult result;
  const std::string business = data::ALLTRIM(request.business);
  std::unique_ptr<data::WDBTable> users = data::USE(tables, {}, "USUARIOS", "USUARIOS");
  const int name_width = field_width(*users, "NOMBRE", 20);
  const int business_width = field_width(*users, "NEGOCIO", 15);
  const std::string key = user_key(data::PADR(business, business_width), request.name, name_width);

  // A blank name would find a row with a blank name; a name longer than the field would find the
  // user whose name it begins with. Neither is a user.
  const std::string typed_name = data::RTRIM(request.name);
  const bool is_name_usable = !data::ALLTRIM(typed_name).empty() && data::LEN(typed_name) <= name_width;
  const bool is_found = is_name_usable && users->Seek(data::Value(key));

  if (is_found) {
    const bool is_supervisor = number_of(*users, "SUPERVISOR") == 1;
    // A supervisor is never refused for BLOQUEADO. A blocked user is refused before the password
    // is checked, so no attempt is counted.
    if (number_of(*users, "BLOQUEADO") == 1 && !is_supervisor) {
      result.outcome = LoginOutcome::Blocked;
      result.messages.push_back({std::string(kBlockedUser), "ERROR", kIconStop});
      return result;
    }
    if (password_matches(*users, request.password)) {
      result.outcome = LoginOutcome::Success;
      const bool converts = number_of(*users, "ADASIPA") == 0;
      const bool clears_count = number_of(*users, "FALLIDOS") != 0;
      // The lock is taken only when the row must change: the password is still stored unscrambled,
      // or the failure count is non-zero.
      if (converts || clears_count) {
        data::RecordLock lock(*users);
        // Read again under the lock: another workstation may have converted it meanwhile.
        if (number_of(*users, "ADASIPA") == 0) {
          // The typed password, padded to 10, is stored scrambled and ADASIPA becomes 1, so later
          // logins decrypt it.
          const std::string typed = data::PADR(data::RTRIM(request.password), kPasswordWidth);
          users->put("PASSWORD", data::Value(data::ENCRYPT_STRING(typed, 1)));
          users->put("ADASIPA", data::Value(1));
        }
        if (has_field(*users, "FALLIDOS")) users->put("FALLIDOS", data::Value(0));
        lock.commit();
      }
      // A success clears both in-memory counters: the user's wrong passwords and the business's
      // unknown names.
      counts.wrong_passwords.erase(key);
      counts.unknown_names.erase(business);
      result.values = read_session_values(tables, *users);
      return result;
    }
    result.outcome = LoginOutcome::WrongPassword;
  } else {
    result.outcome = LoginOutcome::UnknownUser;
  }

  result.messages.push_back(
      {std::string(kAccessDenied), std::string(kAccessDeniedCaption), kIconExclamation});
  const int allowed = business.empty() ? 0 : attempts_allowed(tables, business);
  if (allowed <= 0) return result;  // Unlimited attempts: nothing to count.

  if (result.outcome == LoginOutcome::UnknownUser) {
    // Unknown names are counted per business in memory only, since no row exists to hold them.
    const int attempts = ++counts.unknown_names[business];
    if (attempts >= allowed) {
      result.is_limit_reached = true;
      result.messages.push_back({std::string(kTooManyAttempts), "ERROR", kIconStop});
    }
    return result;
  }

  // A wrong password counts against the user, in his row when the table can hold the count, so that
  // the limit holds across programs, workstations and restarts.
  data::RecordLock lock(*users);
  int attempts = 0;
  if (has_field(*users, "FALLIDOS")) {
    attempts = number_of(*users, "FALLIDOS") + 1;
  } else {
    // Without FALLIDOS, the count lives in `counts` under the user key and lasts only as long as
    // that object.
    attempts = ++counts.wrong_passwords[key];
  }
  // With INTENTOS 3 and FALLIDOS 2, this failure makes 3. The limit is reached, a non-supervisor
  // is blocked where BLOQUEADO exists, and FALLIDOS is written back as 0.
  if (attempts >= allowed) {
    result.is_limit_reached = true;
    result.cancels_dialog = true;
    result.messages.push_back({std::string(kTooManyAttempts), "ERROR", kIconStop});
    if (number_of(*users, "SUPERVISOR") != 1 && has_field(*users, "BLOQUEADO")) {
      users->put("BLOQUEADO", data::Value(1));
      result.is_blocked_now = true;
    }
    if (has_field(*users, "INFO_BLOQ")) users->put("INFO_BLOQ", data::Value(request.blocker));
    attempts = 0;  // Once somebody unblocks the user he starts again with the whole allowance.
    counts.wrong_passwords.erase(key);
  }
  // Below the limit, FALLIDOS 1 becomes 2 here; the lock's commit stores the changes.
  if (has_field(*users, "FALLIDOS")) users->put("FALLIDOS", data::Value(attempts));
  lock.commit();
  return result;
}

}  // namespace shell
