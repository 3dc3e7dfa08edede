// qvtable tags, seek, walk, verify, index and reindex: the table's production index.
#include <algorithm>
#include <charconv>
#include <iostream>

#include "command.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/cdx_table_verify.h"
#include "data/xbase/dbf_verify.h"
#include "base/code_page.h"

namespace qvtable {
namespace {

// Options after the positional arguments: "--soft" style flags and "--type X" values.
struct Options {
  // Positional arguments in the order given, wherever the options sit among them.
  std::vector<std::string> positional;
  std::vector<std::string> flags;
  std::string type;
  std::string for_expression;
  // Set by an option not in the allowed list or by --type or --for without a value.
  bool bad = false;
  bool has(std::string_view flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

// Only text longer than "--" that starts with it counts as an option; "--" alone and "-x" are
// positional. For "seek T.DBF NAME --type N 42", positional is T.DBF, NAME and 42, and type is N;
// a repeated --type keeps the last value.
Options parse(std::span<const std::string> arguments, std::initializer_list<std::string_view> allowed) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a.size() > 2 && a.starts_with("--")) {
      if (std::find(allowed.begin(), allowed.end(), a) == allowed.end()) {
        options.bad = true;
      } else if (a == "--type" || a == "--for") {
        if (i + 1 >= arguments.size()) {
          options.bad = true;
          // A value-taking option at the end has no value, so parsing stops here.
          break;
        }
        (a == "--type" ? options.type : options.for_expression) = arguments[++i];
      } else {
        options.flags.push_back(a);
      }
    } else {
      options.positional.push_back(a);
    }
  }
  return options;
}

// The table with its production index; prints why not and returns nullptr.
std::unique_ptr<data::DbfTable> open_indexed(const std::string& path, data::Access access) {
  // Fails, with the error printed, when the table cannot be opened or its production index is not
  // a CDX index.
  data::TableOpenOptions options;
  options.access = access;
  options.production_index = data::cdx_index_opener(tool_page_cache());
  auto opened = data::DbfTable::open(path, options);
  if (!opened) {
    fail(kDataProblem, opened.error().text);
    return nullptr;
  }
  std::unique_ptr<data::DbfTable> table = std::move(*opened);
  if (!dynamic_cast<data::CdxTableIndex*>(table->production_index())) {
    fail(kDataProblem, path + " has no index file");
    return nullptr;
  }
  return table;
}

// Only for tables from open_indexed, whose production index is known to be a CdxTableIndex.
data::CdxTableIndex& index_of(data::DbfTable& table) {
  return *dynamic_cast<data::CdxTableIndex*>(table.production_index());
}

int run_tags(std::span<const std::string> arguments) {
  // The index into index_commands() must match that command's place in the list for the usage text
  // to be right.
  if (arguments.size() != 1) return usage_error(index_commands()[0]);
  auto table = open_indexed(arguments[0], data::Access::ReadOnly);
  if (!table) return kDataProblem;
  data::CdxTableIndex& index = index_of(*table);
  std::cout << "tag\tkey\tfor\tdescending\tunique\tkeys\n";
  // Orders are numbered from 1.
  for (std::size_t i = 1; i <= index.order_count(); ++i) {
    data::CdxTag& tag = index.cdx_order(i).tag();
    const data::Result<std::uint64_t> count = tag.count();
    // A tag whose keys cannot be counted ends the listing with the lines printed so far.
    if (!count) return fail(kDataProblem, count.error().text);
    std::cout << tag.name() << '\t' << tag.header().key_expression << '\t' << tag.header().for_expression << '\t'
              << (tag.header().descending ? "yes" : "no") << '\t' << (tag.header().is_unique() ? "yes" : "no")
              << '\t' << *count << '\n';
  }
  return kOk;
}

// The value a command-line key stands for, by key type: C text as given, DESCEND text
// turned into DESCEND() bytes, N a number, D YYYY-MM-DD (empty for the blank date).
bool seek_value(const std::string& type, const std::string& text, data::CodePage code_page, data::Value& out) {
  if (type == "C") {
    out = data::Value(text);
    return true;
  }
  if (type == "DESCEND") {
    std::string bytes = data::encode_text(code_page, text);
    // Each byte b becomes (256 - b) mod 256, so 'A' (65) becomes 191 and byte 0 stays 0.
    for (char& c : bytes) c = static_cast<char>((256 - static_cast<unsigned char>(c)) % 256);
    out = data::Value(data::decode_text(code_page, bytes));
    return true;
  }
  if (type == "N") {
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    out = data::Value(number);
    // The whole text must parse as a number, so "12x" is rejected.
    return ec == std::errc{} && end == text.data() + text.size();
  }
  if (type == "D") {
    if (text.empty()) {
      out = data::Value(data::Date{});
      return true;
    }
    // YYYY-MM-DD is turned into YYYYMMDD for STOD; a result that is a blank date means the text
    // was no real date.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const data::Date date = data::STOD(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2));
    out = data::Value(date);
    return !date.is_blank();
  }
  return false;
}

// The key type of the tag gives the default; any type other than numeric or date reads the key as
// text.
std::string default_type(data::CdxKeyType type) {
  switch (type) {
    case data::CdxKeyType::Numeric: return "N";
    case data::CdxKeyType::Date: return "D";
    default: return "C";
  }
}

int run_seek(std::span<const std::string> arguments) {
  const Command self = index_commands()[1];  // A copy: the list is a temporary.
  const Options o = parse(arguments, {"--soft", "--show-deleted", "--type"});
  if (o.bad || o.positional.size() != 3) return usage_error(self);
  auto table = open_indexed(o.positional[0], data::Access::ReadOnly);
  if (!table) return kDataProblem;
  if (data::Result<void> set = table->set_order(o.positional[1]); !set) return fail(kDataProblem, set.error().text);
  // After set_order succeeds on a CDX-indexed table, the controlling order is a CdxTableOrder.
  auto* order = dynamic_cast<data::CdxTableOrder*>(table->controlling_order());
  // --type overrides the tag's own key type, for instance DESCEND for a descending text key.
  const std::string type = o.type.empty() ? default_type(order->tag().key_type()) : o.type;
  data::Value key;
  if (!seek_value(type, o.positional[2], table->code_page(), key))
    return fail(kUsage, "\"" + o.positional[2] + "\" is not a key of type " + type);
  // Deleted records are skipped unless --show-deleted is given.
  table->set_deleted_rows(o.has("--show-deleted") ? data::DeletedRows::Shown : data::DeletedRows::Hidden);
  const data::Result<bool> found = table->seek(key, o.has("--soft") ? data::SeekMode::Soft : data::SeekMode::Exact);
  if (!found) return fail(kDataProblem, found.error().text);
  // EOF when the seek went past the last key; otherwise FOUND on an exact match or SOFT for the
  // next key's record.
  if (table->eof())
    std::cout << "EOF\n";
  else
    std::cout << (*found ? "FOUND " : "SOFT ") << table->rec_no() << '\n';
  return kOk;
}

int run_walk(std::span<const std::string> arguments) {
  const Options o = parse(arguments, {"--show-deleted"});
  if (o.bad || o.positional.size() != 2) return usage_error(index_commands()[2]);
  auto table = open_indexed(o.positional[0], data::Access::ReadOnly);
  if (!table) return kDataProblem;
  if (data::Result<void> set = table->set_order(o.positional[1]); !set) return fail(kDataProblem, set.error().text);
  table->set_deleted_rows(o.has("--show-deleted") ? data::DeletedRows::Shown : data::DeletedRows::Hidden);
  // Prints record numbers in the tag's order, one per line.
  for (data::Result<void> moved = table->go_top(); !table->eof(); moved = table->skip(1)) {
    if (!moved) return fail(kDataProblem, moved.error().text);
    std::cout << table->rec_no() << '\n';
  }
  return kOk;
}

// The table itself, then its index when it has one: a table without an index file is as
// valid as one with it.
int run_verify(std::span<const std::string> arguments) {
  if (arguments.size() != 1) return usage_error(index_commands()[3]);
  data::TableOpenOptions options;
  options.access = data::Access::ReadOnly;
  options.production_index = data::cdx_index_opener(tool_page_cache());
  // Unlike open_indexed, opening succeeds without an index file.
  auto opened = data::DbfTable::open(arguments[0], options);
  if (!opened) return fail(kDataProblem, opened.error().text);
  data::DbfTable& table = **opened;
  std::vector<std::string> problems = data::verify_dbf_table(table);
  // Index problems are appended after the table's own.
  if (auto* index = dynamic_cast<data::CdxTableIndex*>(table.production_index())) {
    for (std::string& problem : data::verify_cdx_table(table, *index)) problems.push_back(std::move(problem));
  }
  if (problems.empty()) {
    std::cout << "OK\n";
    return kOk;
  }
  // Every problem is printed on its own line, and any problem at all gives exit code 1.
  for (const std::string& problem : problems) std::cout << problem << '\n';
  return kDataProblem;
}

// Building a tag reads every record: the table is opened exclusively so that nobody
// appends meanwhile.
std::unique_ptr<data::DbfTable> open_exclusive(const std::string& path) {
  data::TableOpenOptions options;
  options.share = data::Share::Exclusive;
  options.production_index = data::cdx_index_opener(tool_page_cache());
  auto table = data::DbfTable::open(path, options);
  if (!table) {
    fail(kDataProblem, table.error().text);
    return nullptr;
  }
  return std::move(*table);
}

int run_index(std::span<const std::string> arguments) {
  const Options o = parse(arguments, {"--for", "--descending", "--unique"});
  if (o.bad || o.positional.size() != 3) return usage_error(index_commands()[4]);
  auto table = open_exclusive(o.positional[0]);
  if (!table) return kDataProblem;
  // Tag name, key expression, FOR condition (empty without --for), descending and unique.
  const data::CdxTagDefinition definition{o.positional[1], o.positional[2], o.for_expression, o.has("--descending"),
                                          o.has("--unique")};
  if (data::Result<void> made = data::cdx_create_tag(*table, tool_page_cache(), definition); !made)
    return fail(kDataProblem, made.error().text);
  // The close result is checked, so a failure while writing at close is reported.
  if (data::Result<void> closed = table->close(); !closed) return fail(kDataProblem, closed.error().text);
  return kOk;
}

int run_reindex(std::span<const std::string> arguments) {
  if (arguments.size() != 1) return usage_error(index_commands()[5]);
  auto table = open_exclusive(arguments[0]);
  if (!table) return kDataProblem;
  // Rebuilds the table's tags in its production index.
  if (data::Result<void> rebuilt = data::cdx_reindex(*table, tool_page_cache()); !rebuilt)
    return fail(kDataProblem, rebuilt.error().text);
  if (data::Result<void> closed = table->close(); !closed) return fail(kDataProblem, closed.error().text);
  return kOk;
}

}  // namespace

// The run functions find their own usage text by position in this list, so its order must match
// theirs; each call builds a new vector.
std::vector<Command> index_commands() {
  return {
      {"tags", "FILE", run_tags},
      {"seek", "FILE TAG KEY [--soft] [--show-deleted] [--type C|N|D|DESCEND]", run_seek},
      {"walk", "FILE TAG [--show-deleted]", run_walk},
      {"verify", "FILE", run_verify},
      {"index", "FILE TAG \"KEY\" [--for EXPR] [--descending] [--unique]", run_index},
      {"reindex", "FILE", run_reindex},
  };
}

}  // namespace qvtable
