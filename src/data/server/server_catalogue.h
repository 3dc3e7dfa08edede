#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/result.h"
#include "data/server/pg_connection.h"
#include "data/xbase/table_types.h"

namespace data {

// One tag of a table on the server: the same key and FOR expressions as the CDX tag it stands for.
struct ServerTagDefinition {
  std::string name;  // Upper case.
  std::string key_expression;
  std::string for_expression;  // Empty: every row.
  bool descending = false;
  int key_length = 0;  // Bytes of a text key; 0 takes the key expression's width.
};

// What the server knows of one suite table besides its rows: the fields in record order, the
// code page its texts are kept in when written back to a DBF file, and its tags.
struct ServerTableDefinition {
  std::string name;  // Upper case, the DBF file's stem.
  CodePage code_page = CodePage::Windows1252;
  TableStructure fields;
  std::vector<ServerTagDefinition> tags;
};

// The suite's tables on a database server. Each table NAME is the SQL table "name" (lower case)
// with the columns recno (the row number, 1, 2, …), deleted, one column per field under the field's
// name, and one bytea column "k#TAG" per tag holding the tag's key bytes (NULL when the tag's FOR
// condition leaves the row out), indexed with the row number. The definitions live in the tables
// qv_catalogue_tables, qv_catalogue_fields and qv_catalogue_tags.

// The SQL table that holds the rows of `name`, quoted.
std::string server_table_sql_name(std::string_view name);
// The key column of tag `tag`, quoted.
std::string server_key_column(std::string_view tag);
// The SQL column type that holds a field of this type letter.
std::string server_column_type(char type);

// Creates the catalogue tables when they are not there yet.
Result<void> ensure_server_catalogue(PgConnection& connection);
// The definition of table `name` (any case); nullopt when the server has no such table.
Result<std::optional<ServerTableDefinition>> read_server_definition(PgConnection& connection, std::string_view name);
// Every table of the catalogue, upper case, sorted.
Result<std::vector<std::string>> server_table_names(PgConnection& connection);
// Creates an empty table with its key columns and indexes, and records its definition, in one
// transaction. With `replace` an existing table of that name is dropped first; without it an
// existing table fails the call and is left as it was.
Result<void> create_server_table(PgConnection& connection, const ServerTableDefinition& definition, bool replace);
// Sets the row counter appends continue from (after rows were loaded with their own numbers).
Result<void> set_server_last_recno(PgConnection& connection, std::string_view name, std::uint32_t last);

}  // namespace data
