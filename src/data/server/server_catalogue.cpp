/*
 * Keeps the suite's tables on the server. Three catalogue tables hold each table's code page and
 * row counter, its fields in order and its tags, beside the real SQL table of each suite table.
 * The catalogue stores names upper case, while the SQL table uses the quoted lower-case form.
 * create_server_table runs ensure_server_catalogue, then BEGIN, the DDL and catalogue inserts,
 * then COMMIT or ROLLBACK, so a failed creation leaves neither table nor catalogue rows.
 * read_server_definition reads the three catalogue tables back through named prepared statements.
 */
#include "data/server/server_catalogue.h"

#include "base/name_case.h"

namespace data {
namespace {

// Runs the statements of `sql` (separated by semicolons, no parameters).
Result<void> run_all(PgConnection& connection, const std::string& sql) {
  // A parameterless run goes through PQexec, which takes several semicolon-separated statements in
  // one text; any rows returned are dropped.
  Result<PgRows> done = connection.run(sql);
  if (!done) return done.error();
  return {};
}

// SQL table names are the tables' names in lower case, as the server folds unquoted names.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change and all other bytes stay, so "Orders" gives "orders".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Everything of one new table inside the open transaction.
Result<void> create_in_transaction(PgConnection& connection, const ServerTableDefinition& definition,
                                   const std::string& upper, bool replace);

}  // namespace

// Lower-cased, then quoted: "Orders" becomes "orders" in double quotes, the same table an unquoted
// ORDERS names.
std::string server_table_sql_name(std::string_view name) { return PgConnection::quote(lower_ascii(name)); }

// The tag name is upper-cased behind "k#" and quoted, so tag cust gives the column "k#CUST"; the
// quotes keep its case and the #.
std::string server_key_column(std::string_view tag) { return PgConnection::quote("k#" + upper_ascii(tag)); }

std::string server_column_type(char type) {
  // The letters are DBF field types: C and M map to text, N and F to numeric, and any letter not
  // listed to bytea.
  switch (type) {
    case 'C':
    case 'M':
      return "text";
    case 'N':
    case 'F':
      return "numeric";
    case 'D':
      return "date";
    case 'L':
      return "boolean";
    case 'I':
      return "integer";
    case 'B':
      return "double precision";
    default:
      // Types the suite only reads (currency, date-time, binary fields) keep their stored bytes.
      return "bytea";
  }
}

Result<void> ensure_server_catalogue(PgConnection& connection) {
  // IF NOT EXISTS lets this run before every creation without failing on tables already there.
  return run_all(connection,
                 "CREATE TABLE IF NOT EXISTS qv_catalogue_tables (name text PRIMARY KEY, code_page integer NOT NULL, "
                 "last_recno integer NOT NULL DEFAULT 0);"
                 "CREATE TABLE IF NOT EXISTS qv_catalogue_fields (table_name text NOT NULL, pos integer NOT NULL, "
                 "name text NOT NULL, type text NOT NULL, width integer NOT NULL, decimals integer NOT NULL, "
                 "PRIMARY KEY (table_name, pos));"
                 "CREATE TABLE IF NOT EXISTS qv_catalogue_tags (table_name text NOT NULL, pos integer NOT NULL, "
                 "name text NOT NULL, key_expression text NOT NULL, for_expression text NOT NULL, "
                 "descending boolean NOT NULL, key_length integer NOT NULL, PRIMARY KEY (table_name, pos))");
}

Result<std::optional<ServerTableDefinition>> read_server_definition(PgConnection& connection, std::string_view name) {
  // The catalogue is keyed on the upper-case name, so "orders" and "ORDERS" find the same row.
  const std::string upper = upper_ascii(name);
  Result<PgRows> table = connection.run_prepared(
      "qv_catalogue_table", "SELECT code_page FROM qv_catalogue_tables WHERE name = $1", {upper});
  if (!table) return table.error();
  // No catalogue row means the table is unknown: an empty optional, not an error.
  if (table->rows() == 0) return std::optional<ServerTableDefinition>();
  ServerTableDefinition definition;
  definition.name = upper;
  // code_page holds the one-byte mark written through code_page_mark; it is parsed from its text
  // and turned back into a CodePage.
  definition.code_page = code_page_from_mark(static_cast<std::uint8_t>(std::stoi(std::string(table->text(0, 0)))));
  Result<PgRows> fields = connection.run_prepared(
      "qv_catalogue_fields",
      "SELECT name, type, width, decimals FROM qv_catalogue_fields WHERE table_name = $1 ORDER BY pos", {upper});
  if (!fields) return fields.error();
  for (int row = 0; row < fields->rows(); ++row) {
    // The type column holds a single letter, taken with at(0).
    definition.fields.push_back(FieldSpec{std::string(fields->text(row, 0)), fields->text(row, 1).at(0),
                                          std::stoi(std::string(fields->text(row, 2))),
                                          std::stoi(std::string(fields->text(row, 3)))});
  }
  Result<PgRows> tags = connection.run_prepared(
      "qv_catalogue_tags",
      "SELECT name, key_expression, for_expression, descending, key_length FROM qv_catalogue_tags "
      "WHERE table_name = $1 ORDER BY pos",
      {upper});
  if (!tags) return tags.error();
  for (int row = 0; row < tags->rows(); ++row) {
    definition.tags.push_back(ServerTagDefinition{std::string(tags->text(row, 0)), std::string(tags->text(row, 1)),
                                                  std::string(tags->text(row, 2)), tags->text(row, 3) == "t",
                                                  std::stoi(std::string(tags->text(row, 4)))});
  }
  return std::optional<ServerTableDefinition>(std::move(definition));
}

Result<std::vector<std::string>> server_table_names(PgConnection& connection) {
  // The names come back upper case as stored, sorted by ORDER BY.
  Result<PgRows> rows = connection.run("SELECT name FROM qv_catalogue_tables ORDER BY name");
  if (!rows) return rows.error();
  std::vector<std::string> names;
  for (int row = 0; row < rows->rows(); ++row) names.emplace_back(rows->text(row, 0));
  return names;
}

Result<void> create_server_table(PgConnection& connection, const ServerTableDefinition& definition, bool replace) {
  // The catalogue tables are created before the transaction begins.
  if (Result<void> ok = ensure_server_catalogue(connection); !ok) return ok;
  const std::string upper = upper_ascii(definition.name);
  if (Result<PgRows> begun = connection.run("BEGIN"); !begun) return begun.error();
  Result<void> made = create_in_transaction(connection, definition, upper, replace);
  // COMMIT after success, ROLLBACK after any failure. BEGIN goes without parameters, so
  // PgConnection marks the session as inside a transaction and retries no statement until it ends.
  Result<PgRows> ended = connection.run(made ? "COMMIT" : "ROLLBACK");
  // The creation's error takes precedence over one from ending the transaction.
  if (!made) return made;
  if (!ended) return ended.error();
  return {};
}

namespace {

Result<void> create_in_transaction(PgConnection& connection, const ServerTableDefinition& definition,
                                   const std::string& upper, bool replace) {
  const std::string table = server_table_sql_name(upper);
  std::string sql;
  // Without replace, CREATE TABLE and the primary key of qv_catalogue_tables fail on an existing
  // name, and the rollback leaves that table as it was.
  if (replace) {
    sql += "DROP TABLE IF EXISTS " + table + ";";
    sql += "DELETE FROM qv_catalogue_fields WHERE table_name = " + std::string("'") + upper + "';";
    sql += "DELETE FROM qv_catalogue_tags WHERE table_name = '" + upper + "';";
    sql += "DELETE FROM qv_catalogue_tables WHERE name = '" + upper + "';";
  }
  // recno is the row number and primary key; deleted stands for the DBF deletion flag.
  sql += "CREATE TABLE " + table + " (recno integer PRIMARY KEY, deleted boolean NOT NULL DEFAULT false";
  for (const FieldSpec& field : definition.fields) {
    sql += ", " + PgConnection::quote(upper_ascii(field.name)) + " " + server_column_type(field.type);
  }
  // One bytea key column per tag follows the fields, named as server_key_column gives it.
  for (const ServerTagDefinition& tag : definition.tags) sql += ", " + server_key_column(tag.name) + " bytea";
  sql += ");";
  for (const ServerTagDefinition& tag : definition.tags) {
    // Each index is named table#tag in lower case and covers the key, then recno, so equal keys
    // stay in row-number order: tag CUST of ORDERS gives index "orders#cust".
    sql += "CREATE INDEX " + PgConnection::quote(lower_ascii(upper + "#" + tag.name)) + " ON " + table + " (" +
           server_key_column(tag.name) + ", recno);";
  }
  // last_recno is left to its default 0.
  sql += "INSERT INTO qv_catalogue_tables (name, code_page) VALUES ('" + upper + "', " +
         std::to_string(code_page_mark(definition.code_page)) + ")";
  // Table and field names are ASCII names of DBF files; expressions go as parameters below.
  if (Result<void> ok = run_all(connection, sql); !ok) return ok;
  // pos counts from 1 in definition order, which read_server_definition restores with ORDER BY
  // pos.
  for (std::size_t i = 0; i < definition.fields.size(); ++i) {
    const FieldSpec& f = definition.fields[i];
    Result<PgRows> done = connection.run(
        "INSERT INTO qv_catalogue_fields VALUES ($1, $2, $3, $4, $5, $6)",
        {upper, std::to_string(i + 1), upper_ascii(f.name), std::string(1, f.type), std::to_string(f.width),
         std::to_string(f.decimals)});
    if (!done) return done.error();
  }
  for (std::size_t i = 0; i < definition.tags.size(); ++i) {
    const ServerTagDefinition& t = definition.tags[i];
    Result<PgRows> done = connection.run(
        "INSERT INTO qv_catalogue_tags VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {upper, std::to_string(i + 1), upper_ascii(t.name), t.key_expression, t.for_expression,
         std::string(t.descending ? "t" : "f"), std::to_string(t.key_length)});
    if (!done) return done.error();
  }
  return {};
}

}  // namespace

Result<void> set_server_last_recno(PgConnection& connection, std::string_view name, std::uint32_t last) {
  // An unknown name updates no row and still succeeds.
  Result<PgRows> done = connection.run("UPDATE qv_catalogue_tables SET last_recno = $2 WHERE name = $1",
                                       {upper_ascii(name), std::to_string(last)});
  if (!done) return done.error();
  return {};
}

}  // namespace data
