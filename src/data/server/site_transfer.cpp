/*
 * Copies tables between DBF files with CDX production indexes and the database server, one table
 * or a whole folder at a time. Toward the server, definition_of turns the DBF's structure, code
 * page and tags into a ServerTableDefinition; the server table is then created and opened
 * exclusively, and load_rows pulls every row, deleted ones included, from a callback that walks
 * the DBF by record number. Back from the server, write_rows reads rows in record-number batches
 * and appends them to a new DBF, after which the tags are built as CDX tags. On a failure in
 * either direction the partly made copy is removed: the server table and its catalogue row are
 * dropped, or the DBF's files are deleted. The folder functions run the single-table copies in
 * turn and stop at the first failure.
 */
#include "data/server/site_transfer.h"

#include <cstring>

#include <algorithm>

#include "base/name_case.h"
#include "data/xbase/cdx_table_index.h"
#include "data/server/server_table.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_order.h"
#include "data/xbase/dbf_field_codec.h"

namespace data {
namespace {

// The name is upper-cased for the server. Tags come from the production index alone, and orders
// that are not CDX orders are skipped.
Result<ServerTableDefinition> definition_of(DbfTable& table, std::string_view name) {
  ServerTableDefinition definition;
  definition.name = upper_ascii(name);
  definition.code_page = table.code_page();
  definition.fields = table.structure();
  if (TableIndex* index = table.production_index()) {
    // Orders are numbered from 1, so the loop runs from 1 to order_count inclusive.
    for (std::size_t i = 1; i <= index->order_count(); ++i) {
      auto* order = dynamic_cast<CdxTableOrder*>(&index->order(i));
      if (!order) continue;
      const CdxTagHeader& header = order->tag().header();
      if (header.is_unique()) {
        // A unique tag fails the copy here, before anything is created on the server, so the
        // server is left untouched.
        return Error{-1, definition.name + " tag " + order->name() + " is unique; the server keeps every key"};
      }
      definition.tags.push_back(ServerTagDefinition{order->name(), header.key_expression, header.for_expression,
                                                    header.descending, header.key_length});
    }
  }
  return definition;
}

}  // namespace

// The order of steps is definition, create, forgetting the session's definition for the name, then
// an exclusive open that load_rows requires.
Result<std::uint32_t> copy_table_to_server(ServerSession& session, DbfTable& table, std::string_view name) {
  Result<ServerTableDefinition> definition = definition_of(table, name);
  if (!definition) return definition.error();
  if (Result<void> made = create_server_table(session.connection(), *definition, true); !made) return made.error();
  session.forget_definition(definition->name);
  TableOpenOptions exclusive;
  exclusive.share = Share::Exclusive;
  Result<std::unique_ptr<ServerTable>> server = ServerTable::open(session, definition->name, exclusive);
  if (!server) return server.error();
  // With deleted rows shown, go_to lands on deleted records too, so records 1 to last are all
  // copied under their own numbers. The setting is put back to Hidden after the load, whether or
  // not it succeeded.
  table.set_deleted_rows(DeletedRows::Shown);
  const std::uint32_t last = table.last_rec();
  std::uint32_t recno = 0;
  const std::vector<DbfField>& fields = (*server)->record_fields();
  Result<std::uint32_t> loaded = (*server)->load_rows([&](ServerRecord& record) -> Result<bool> {
    // recno counts up from 0; with last = 3 the callback fills rows 1, 2 and 3, and the fourth
    // call returns false to end the load.
    if (recno >= last) return false;
    ++recno;
    if (Result<void> at = table.go_to(recno); !at) return at.error();
    // Byte 0 of the record holds the deletion flag: '*' for a deleted row, a space otherwise.
    record.bytes[0] = table.deleted() ? std::byte{'*'} : std::byte{' '};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const int pos = static_cast<int>(i) + 1;
      // Memo fields travel as text in record.memos at the field's index, not in the record bytes.
      if (fields[i].is_memo()) {
        record.memos[i] = table.get(pos).text();
        continue;
      }
      const std::string_view raw = table.raw_field(pos);
      // At most the field's width is copied to the field's offset in the record.
      std::memcpy(record.bytes.data() + fields[i].offset, raw.data(), std::min<std::size_t>(raw.size(), fields[i].width));
    }
    return true;
  });
  table.set_deleted_rows(DeletedRows::Hidden);
  Result<void> closed = (*server)->close();
  // The server table is closed before this check, so a failed close also drops it. The drop and
  // the catalogue delete are not checked, and the load's error is reported in preference to the
  // close's.
  if (!loaded || !closed) {
    (void)session.connection().run("DROP TABLE IF EXISTS " + server_table_sql_name(definition->name));
    (void)session.connection().run("DELETE FROM qv_catalogue_tables WHERE name = $1", {definition->name});
    session.forget_definition(definition->name);
    return loaded ? closed.error() : loaded.error();
  }
  return *loaded;
}

namespace {

// Writes every row of the server table into the new DBF table, in row-number order, deleted ones
// included.
Result<std::uint32_t> write_rows(ServerSession& session, const ServerTable& server, DbfTable& out) {
  // Rows are paged by record number: each query asks for rows above the last one written, at most
  // 5000 per query. For example, the first query passes 0 and gets rows 1 to 5000; the next passes
  // 5000. An empty batch ends the loop with the count written.
  const std::vector<DbfField>& fields = server.record_fields();
  std::string columns = "recno, deleted";
  for (const DbfField& field : fields) columns += ", " + PgConnection::quote(field.name);
  const std::string sql = "SELECT " + columns + " FROM " + server.sql_table() + " WHERE recno > $1 ORDER BY recno LIMIT 5000";
  std::uint32_t written = 0;
  for (;;) {
    Result<PgRows> rows = session.connection().run(sql, {std::to_string(written)});
    if (!rows) return rows.error();
    if (rows->rows() == 0) return written;
    for (int row = 0; row < rows->rows(); ++row) {
      const std::uint32_t recno = static_cast<std::uint32_t>(std::stoul(std::string(rows->text(row, 0))));
      // Appending to the DBF numbers rows one after another, so a gap would shift every later row.
      // With rows 1, 2 and 4 on the server, row 4 arrives while written is 2, and the copy fails
      // naming row 3.
      if (recno != written + 1) {
        return Error{-1, server.definition().name + ": row " + std::to_string(written + 1) +
                             " is missing on the server; row numbers must follow one another"};
      }
      // Columns 0 and 1 are recno and deleted, so field i is read from column 2 + i and decoded
      // into a blank record.
      ServerRecord record = server.blank_record();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        set_server_field(fields[i], server.code_page(), rows->text(row, 2 + static_cast<int>(i)),
                         rows->is_null(row, 2 + static_cast<int>(i)), record, i);
      }
      if (Result<void> ok = out.append(); !ok) return ok.error();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const DbfField& field = fields[i];
        const int pos = static_cast<int>(i) + 1;
        if (field.is_memo()) {
          // An empty memo is left as the new row has it.
          if (!record.memos[i].empty()) {
            if (Result<void> ok = out.put(pos, Value(record.memos[i])); !ok) return ok.error();
          }
          continue;
        }
        // raw covers the field's width at its offset in the decoded record.
        const std::string_view raw(reinterpret_cast<const char*>(record.bytes.data()) + field.offset, field.width);
        // A blank field stays as the new row has it; anything else is stored through the codec,
        // which gives back the bytes the value was read from.
        if (raw.find_first_not_of(field.type == 'I' || field.type == 'B' ? std::string_view("\0", 1) : " ") ==
            std::string_view::npos) {
          continue;
        }
        // The error is prefixed with table, row and field so the refused value can be found.
        if (Result<void> ok = out.put(pos, decode_value(field, raw, server.code_page())); !ok) {
          return Error{-1, server.definition().name + " row " + std::to_string(recno) + " field " + field.name + ": " +
                               ok.error().text};
        }
      }
      // The deleted column comes back in PostgreSQL's text form, where "t" is true. The row is
      // deleted only after all its fields are stored.
      if (rows->text(row, 1) == "t") {
        if (Result<void> ok = out.delete_record(); !ok) return ok.error();
      }
      // Advancing written to this row's number makes it the lower bound of the next query.
      written = recno;
    }
  }
}

}  // namespace

// Refuses to overwrite an existing file, then creates the DBF exclusively in the server table's
// code page and structure. Tags are built only after every row is written.
Result<std::uint32_t> copy_table_from_server(ServerSession& session, std::string_view name,
                                             const std::filesystem::path& path, CdxPageCache& cache) {
  std::error_code exists_error;
  if (std::filesystem::exists(path, exists_error)) return Error{-1, path.string() + " exists already"};
  Result<std::unique_ptr<ServerTable>> server = ServerTable::open(session, name, TableOpenOptions{});
  if (!server) return server.error();
  TableCreateOptions create;
  create.code_page = (*server)->code_page();
  create.share = Share::Exclusive;
  Result<std::unique_ptr<DbfTable>> out = DbfTable::create(path, (*server)->structure(), create);
  if (!out) return out.error();
  auto remove_files = [&] {
    std::error_code ec;
    // Both spellings of each extension are tried, since the files may have been created in either
    // case.
    for (const char* extension : {".DBF", ".FPT", ".CDX", ".dbf", ".fpt", ".cdx"}) {
      std::filesystem::remove(std::filesystem::path(path).replace_extension(extension), ec);
    }
    std::filesystem::remove(path, ec);
  };
  Result<std::uint32_t> written = write_rows(session, **server, **out);
  if (written) {
    for (const ServerTagDefinition& tag : (*server)->definition().tags) {
      // The CDX tag is never unique, as the server table keeps every key.
      const CdxTagDefinition definition{tag.name, tag.key_expression, tag.for_expression, tag.descending, false};
      if (Result<void> made = cdx_create_tag(**out, cache, definition); !made) {
        // The first tag that fails replaces the row count with its error, and no further tags are
        // built.
        written = made.error();
        break;
      }
    }
  }
  Result<void> closed = (*out)->close();
  (void)(*server)->close();
  if (!written || !closed) {
    // The DbfTable is destroyed before its files are removed.
    out->reset();
    remove_files();
    return written ? closed.error() : written.error();
  }
  return *written;
}

// Picks regular files whose extension is .DBF in any case and sorts them, so tables are copied in
// path order. Each is opened exclusively and read-only with its CDX production index, and its
// server name is its upper-cased stem.
Result<std::vector<MovedTable>> copy_folder_to_server(ServerSession& session, const std::filesystem::path& folder,
                                                      CdxPageCache& cache) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && upper_ascii(entry.path().extension().string()) == ".DBF") files.push_back(entry.path());
  }
  if (ec) return Error{-1, folder.string() + ": " + ec.message()};
  std::sort(files.begin(), files.end());
  std::vector<MovedTable> moved;
  for (const std::filesystem::path& file : files) {
    TableOpenOptions options;
    options.share = Share::Exclusive;
    options.access = Access::ReadOnly;
    options.production_index = cdx_index_opener(cache);
    Result<std::unique_ptr<DbfTable>> table = DbfTable::open(file, options);
    if (!table) return Error{-1, file.string() + ": " + table.error().text};
    const std::string name = upper_ascii(file.stem().string());
    Result<std::uint32_t> rows = copy_table_to_server(session, **table, name);
    // The tag count is read before the close and counts every order of the production index.
    const std::size_t tags = (*table)->production_index() ? (*table)->production_index()->order_count() : 0;
    (void)(*table)->close();
    if (!rows) return Error{-1, file.string() + ": " + rows.error().text};
    moved.push_back(MovedTable{name, *rows, tags});
  }
  return moved;
}

// Each server table is written as NAME.DBF in the folder, which is created if it is missing. The
// tag count comes from the session's definition of the table, and is 0 when there is none.
Result<std::vector<MovedTable>> copy_folder_from_server(ServerSession& session, const std::filesystem::path& folder,
                                                        CdxPageCache& cache) {
  Result<std::vector<std::string>> names = server_table_names(session.connection());
  if (!names) return names.error();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::vector<MovedTable> moved;
  for (const std::string& name : *names) {
    Result<std::uint32_t> rows = copy_table_from_server(session, name, folder / (name + ".DBF"), cache);
    if (!rows) return Error{-1, name + ": " + rows.error().text};
    Result<std::optional<ServerTableDefinition>> definition = session.definition(name);
    moved.push_back(MovedTable{name, *rows, definition && *definition ? (*definition)->tags.size() : 0});
  }
  return moved;
}

}  // namespace data
