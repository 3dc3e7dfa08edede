/*
 * Opens tables for the business code. USE normalises the name, picks the base folder and any
 * sub-base override, then either opens the shared table or builds an empty private copy of a
 * PROFILE template in a temporary folder and opens that copy exclusively. Every open runs through
 * retry_until_done, which repeats an attempt until it reports success, so a table held by another
 * program is waited for, while any other failure throws RuntimeError. CopyCleanup removes a
 * half-built copy if an exception leaves USE before the handle owns it.
 */
#include "data/use_table.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "data/generated_name.h"
#include "data/local_table.h"
#include "data/order_seek_date.h"
#include "data/program_folder.h"
#include "base/runtime_error.h"
#include "base/text.h"

namespace data {
namespace {

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Appends a backslash unless the folder already ends in a slash or backslash; an empty folder
// stays empty, so names resolve directly under the base.
std::string with_separator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// The file beside `file` with the same stem and the given extension, matched case-insensitively:
// PROFILE/TMP_PTO.DBF with ".CDX" gives PROFILE/TMP_PTO.CDX.
std::filesystem::path companion(const std::filesystem::path& file, const char* extension) {
  return find_case_insensitive(file.parent_path(), file.stem().string() + extension);
}

// Removes a private copy made half-way when USE cannot finish it.
class CopyCleanup {
 public:
  // Runs only while armed: it removes the table and its .FPT and .CDX companions, ignoring errors,
  // since a companion may never have been made.
  ~CopyCleanup() {
    if (m_table.empty()) return;
    std::error_code ec;
    std::filesystem::remove(m_table, ec);
    for (const char* extension : {".FPT", ".CDX"}) {
      std::filesystem::path other = m_table;
      std::filesystem::remove(other.replace_extension(extension), ec);
    }
  }
  void arm(std::filesystem::path table) { m_table = std::move(table); }
  void disarm() { m_table.clear(); }

 private:
  std::filesystem::path m_table;
};

// One open attempt of `handle`: true when open, false when another program holds the table; any other
// failure is the caller's run-time error.
bool try_open(WDBTable& handle, const std::any& owner, const std::filesystem::path& file, bool shared,
              bool readonly, const std::string& driver) {
  Result<void> opened = handle.Init(owner, file, shared, true, readonly, driver);
  if (opened) return true;
  // Busy means another program holds the table; false lets retry_until_done try again.
  if (has_code(opened.error(), TableErrorCode::Busy)) return false;
  // The driver named in the error falls back to DBFCDX when none was given.
  throw RuntimeError("USE", driver.empty() ? "DBFCDX" : driver, opened.error().text);
}

// The template of a private copy, checked: it must exist and be empty, because the copy takes the
// template's index file as it is, and rows the copy lacks would leave that index pointing at nothing.
TableStructure read_template(TableSession& session, const std::filesystem::path& path,
                             const std::string& driver, CodePage& code_page) {
  // Checked before the retry loop so that a missing template throws at once with its path.
  if (!file_exists(path)) throw RuntimeError("USE", driver, "template not found: " + path.string());
  std::unique_ptr<DbfTable> table;
  retry_until_done(
      session.clock(), session.messages(),
      [&] {
        TableOpenOptions options;
        options.access = Access::ReadOnly;
        Result<std::unique_ptr<DbfTable>> opened = DbfTable::open(path, options);
        if (opened) {
          table = std::move(*opened);
          return true;
        }
        if (has_code(opened.error(), TableErrorCode::Busy)) return false;
        throw RuntimeError("USE", driver, opened.error().text);
      },
      [&] { return "No se puede abrir archivo: " + path.string(); });
  if (table->last_rec() != 0) {
    throw RuntimeError("USE", driver, "template is not empty: " + path.string());
  }
  // The copy is created with this code page and structure, so its text reads as the template's
  // would.
  code_page = table->code_page();
  TableStructure structure = table->structure();
  (void)table->close();
  return structure;
}

}  // namespace

std::unique_ptr<WDBTable> USE(TableSession& session, std::any owner, std::string_view name_given,
                              std::string_view order_given, const UseOptions& options) {
  std::string name = ALLTRIM(name_given);
  const std::string order = ALLTRIM(order_given);
  // A dot marks a private copy: the part before the dot is cut to 8 and given .DBF, so
  // "tmp_pto.dbf" becomes "tmp_pto.DBF", while a plain name such as "CLIENTESX" is cut to
  // "CLIENTES" with no extension.
  const std::size_t dot = name.find('.');
  const bool is_private_copy = dot != std::string::npos;
  name = is_private_copy ? LEFT(name.substr(0, dot), 8) + ".DBF" : LEFT(name, 8);
  const std::string driver = options.driver.empty() ? session.settings.DEF_RDD : options.driver;

  // A fixed open uses `basepath`, or the current folder when that is empty, and skips the sub-base
  // check below.
  const std::filesystem::path base =
      options.fixed ? std::filesystem::path(options.basepath.empty() ? "." : options.basepath)
                    : session.settings.program_folder;
  std::string folder = with_separator(options.folder);
  const std::string sub_base = ALLTRIM(session.settings.sub_base);
  // The sub-base applies only to shared tables; `name` has no extension here, so .DBF is added for
  // the test.
  if (!options.fixed && !sub_base.empty() && !is_private_copy &&
      file_exists(find_case_insensitive(base, folder + sub_base + "\\" + name + ".DBF"))) {
    // A table present in the user's data sub-base overrides the common one.
    folder += sub_base + "\\";
  }

  auto handle = std::make_unique<WDBTable>(session);
  if (is_private_copy) {
    // When is_local_temp is 1, copies go to TEMP under the local temporary folder; otherwise they
    // go to TEMP under the base.
    const std::filesystem::path copy_folder =
        session.settings.is_local_temp == 1
            ? find_case_insensitive(session.settings.local_temp_folder, "TEMP")
            : find_case_insensitive(base, "TEMP");
    const std::filesystem::path template_path = find_case_insensitive(base, "PROFILE\\" + name);
    CodePage code_page = CodePage::Windows1252;
    const TableStructure structure = read_template(session, template_path, driver, code_page);

    std::error_code ec;
    std::filesystem::create_directories(copy_folder, ec);  // A failure shows in the retries below.
    CopyCleanup cleanup;
    std::filesystem::path copy;
    retry_until_done(
        session.clock(), session.messages(),
        [&] {
          // The name comes from the hundredths of a second since midnight; while that name or its
          // .CDX exists, waiting 1 ms lets the clock move on before the next try.
          do {
            copy = copy_folder / generated_file_name(hundredths_since_midnight(), session.settings.EXT_MODULO);
            if (file_exists(copy) || file_exists(std::filesystem::path(copy).replace_extension(".CDX"))) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
              continue;
            }
            break;
          } while (true);
          TableCreateOptions create;
          create.code_page = code_page;
          Result<std::unique_ptr<DbfTable>> made = DbfTable::create(copy, structure, create);
          if (!made) return false;
          // Armed only once the file exists, and kept armed through the index copy and the open,
          // so a throw there removes the copy.
          cleanup.arm(copy);
          // A failed close counts as a failed attempt, and the whole attempt, new name included,
          // is repeated.
          return static_cast<bool>((*made)->close());
        },
        [&] { return "No se puede copiar estructura a: " + copy.string(); });

    const std::filesystem::path template_index = companion(template_path, ".CDX");
    std::filesystem::path copy_index;
    if (file_exists(template_index)) {
      copy_index = std::filesystem::path(copy).replace_extension(".CDX");
      retry_until_done(
          session.clock(), session.messages(),
          [&] {
            std::error_code copy_error;
            // overwrite_existing lets a repeated attempt replace a partial copy; success needs
            // both a true result and no error code.
            return std::filesystem::copy_file(template_index, copy_index,
                                              std::filesystem::copy_options::overwrite_existing,
                                              copy_error) &&
                   !copy_error;
          },
          [&] { return "No se puede copiar CDX: " + template_index.string() + " a " + copy_index.string(); });
    }

    // Opened exclusively (shared is false whatever options.shared says), while options.readonly
    // still applies.
    retry_until_done(
        session.clock(), session.messages(),
        // A private copy is a file of this workstation, whatever stores the shared tables.
        [&] { return try_open(*handle, owner, copy, false, options.readonly, "DBFCDX"); },
        [&] { return "No se puede abrir archivo: " + copy.string(); });
    // Cargo holds "BORRAR", followed by "->" and the copied index's path when there is one; a
    // shared open gets an empty Cargo instead.
    handle->Cargo = copy_index.empty() ? std::string("BORRAR") : "BORRAR->" + copy_index.string();
    auto* local = dynamic_cast<LocalTable*>(&handle->table());
    // Skipped when the handle is not a LocalTable, when the header already names an index, or when
    // the session has no index_opener.
    if (local && !copy_index.empty() && !local->dbf().production_index() && session.index_opener) {
      // A new copy's header does not announce an index yet: attach the copied one explicitly.
      Result<std::unique_ptr<TableIndex>> index = session.index_opener(local->dbf());
      if (!index) throw RuntimeError("USE", driver, index.error().text);
      if (Result<void> ok = local->dbf().attach_production_index(std::move(*index)); !ok) {
        throw RuntimeError("USE", driver, ok.error().text);
      }
    }
    cleanup.disarm();  // From here the handle deletes the copy when it closes.
  } else {
    // `file`, without extension, is what the open receives; `dbf`, with .DBF, serves only the
    // existence test and the messages.
    const std::filesystem::path file = find_case_insensitive(base, folder + name);
    const std::filesystem::path dbf = find_case_insensitive(base, folder + name + ".DBF");
    // In server mode the server says whether it has the table (a clear error when it has not).
    const bool on_server = driver == "ADSCDX" && session.server();
    if (!on_server && !file_exists(dbf)) throw RuntimeError("USE", driver, "table not found: " + dbf.string());
    retry_until_done(
        session.clock(), session.messages(),
        [&] { return try_open(*handle, owner, file, options.shared, options.readonly, driver); },
        [&] { return "No se puede abrir archivo: " + dbf.string(); });
    handle->Cargo = Value();
  }

  if (!order.empty()) handle->set_order(order);
  // Selecting the new area last makes it current for the caller, which is why TXT_SRCH::INIT and
  // start_text_search reselect their previous area afterwards.
  session.areas().select(handle->Area);
  return handle;
}

// Seeks in the current area's table and turns a failure into a RuntimeError naming that area's
// driver and the table's path.
void SEEK_DATE(TableSession& session, std::string_view prefix, const Date& date) {
  Table& table = session.areas().current_table();
  if (Result<void> sought = SEEK_DATE(table, prefix, date); !sought) {
    throw RuntimeError("SEEK_DATE", session.driver(session.areas().current()),
                       table.path().string() + ": " + sought.error().text);
  }
}

// Zero or negative waits return at once.
void XDELAY(long milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace data
