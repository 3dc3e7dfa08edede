/*
 * Reads and writes settings files made of "[section]" headers and "key=value" lines. parse()
 * splits the text into lines and remembers the first line ending. Lookups find a section header,
 * then a key within that section, comparing names by their upper-case forms. set_value() edits the
 * line list in place, and text() joins every line back with that one ending, so comments and
 * untouched lines survive. The free functions resolve bare file names into the suite's config
 * folder, read a bounded start of the file, and provide string and integer getters and a writer
 * that replaces the whole file.
 */
#include "data/private_profile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "data/program_folder.h"
#include "base/text.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// A settings file is a few kilobytes; a bigger one is not read whole into memory.
constexpr std::size_t kFileReadLimit = 16 * 1024 * 1024;
// parse() drops a leading byte-order mark, and text() does not write it back.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Trims only spaces and tabs, so " a=b\t" gives "a=b"; an all-blank line gives an empty view.
std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool same_name(std::string_view left, std::string_view right) {
  return left.size() == right.size() && UPPER(left) == UPPER(right);
}

// The name of a section header line ("[NAME]"), or nothing when the line is not a header.
std::optional<std::string_view> header_name(std::string_view line) {
  const std::string_view trimmed = trim_blanks(line);
  // A line is a header only when its first non-blank character is '['. A missing ']' takes the
  // rest of the line, so "[Main" names Main, and "[ Main ]" also names Main.
  if (!trimmed.starts_with('[')) return std::nullopt;
  std::string_view name = trimmed.substr(1);
  const std::size_t close = name.find(']');
  if (close != std::string_view::npos) name = name.substr(0, close);
  return trim_blanks(name);
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// The key and value of a line inside a section; nothing for blank lines and comments. A line without
// "=" is a key with an empty value.
std::optional<KeyLine> key_line_of(std::string_view line) {
  const std::string_view trimmed = trim_blanks(line);
  if (trimmed.empty() || trimmed.starts_with(';')) return std::nullopt;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return KeyLine{trimmed, {}};
  return KeyLine{trim_blanks(trimmed.substr(0, equals)), trim_blanks(trimmed.substr(equals + 1))};
}

// Strips one pair of matching quotes, double or single, so 'abc' reads as abc; a lone or
// mismatched quote stays as written.
std::string unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

bool has_line_break_or_nul(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end at it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

Error invalid(std::string text) { return Error{-1, std::move(text)}; }

}  // namespace

PrivateProfile PrivateProfile::parse(std::string_view text) {
  PrivateProfile profile;
  // The first line break sets the ending text() writes after every line: "\r\n" for a pair,
  // otherwise the single character found. With no break at all, the member's initial value stays.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  const std::size_t first_end = text.find_first_of("\r\n");
  if (first_end != std::string_view::npos) {
    profile.m_line_end =
        text.substr(first_end).starts_with("\r\n") ? "\r\n" : std::string(1, text[first_end]);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      profile.m_lines.emplace_back(text.substr(start));
      break;
    }
    profile.m_lines.emplace_back(text.substr(start, end - start));
    // A "\r\n" pair counts as one break and a lone '\r' or '\n' as one, so "a\r\rb" gives a, an
    // empty line and b. A final break adds no empty last line, and text() always ends with a
    // break.
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return profile;
}

std::optional<std::size_t> PrivateProfile::section_header(std::string_view section) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const std::optional<std::string_view> name = header_name(m_lines[i]);
    // Headers with empty names are skipped. The first match wins, so a repeated section's later
    // copies are never read or written.
    if (name && !name->empty() && same_name(*name, section)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> PrivateProfile::key_line(std::size_t header, std::string_view key) const {
  // The search stops at the next header, so a key belongs only to the section it follows; the
  // first matching key wins.
  for (std::size_t i = header + 1; i < m_lines.size() && !header_name(m_lines[i]); ++i) {
    const std::optional<KeyLine> line = key_line_of(m_lines[i]);
    if (line && same_name(line->key, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> PrivateProfile::value(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> header = section_header(section);
  if (!header) return std::nullopt;
  const std::optional<std::size_t> line = key_line(*header, key);
  if (!line) return std::nullopt;
  // key_line() only returns lines that key_line_of() accepted, so the optional holds a value here.
  return unquoted(key_line_of(m_lines[*line])->value);
}

Result<void> PrivateProfile::set_value(std::string_view section, std::string_view key,
                                       std::string_view value) {
  // Names are refused when parsing could not find them again. Outer blanks would be trimmed, ']'
  // would end the header early, and a break would split the line.
  if (section.empty() || trim_blanks(section) != section || section.find(']') != std::string_view::npos ||
      has_line_break_or_nul(section)) {
    return invalid("the section name \"" + std::string(section) + "\" cannot be written to a settings file");
  }
  // A key containing '=' would split at the wrong place, and one starting with '[' or ';' would
  // read as a header or a comment.
  if (key.empty() || trim_blanks(key) != key || key.find('=') != std::string_view::npos ||
      key.starts_with('[') || key.starts_with(';') || has_line_break_or_nul(key)) {
    return invalid("the key name \"" + std::string(key) + "\" cannot be written to a settings file");
  }
  // A value may hold '=' because only the first one splits the line. A value wrapped in matching
  // quotes loses them when it is read back.
  if (has_line_break_or_nul(value)) {
    return invalid("the value of " + std::string(key) +
                   " holds a line break, which a settings file cannot keep");
  }
  const std::optional<std::size_t> header = section_header(section);
  if (!header) {
    // A new section goes at the end, after one blank line, unless the file is empty or already
    // ends with a blank line.
    if (!m_lines.empty() && !trim_blanks(m_lines.back()).empty()) m_lines.emplace_back();
    m_lines.push_back("[" + std::string(section) + "]");
    m_lines.push_back(std::string(key) + "=" + std::string(value));
    return {};
  }
  if (const std::optional<std::size_t> line = key_line(*header, key)) {
    // The key keeps the spelling the file already has.
    m_lines[*line] = std::string(key_line_of(m_lines[*line])->key) + "=" + std::string(value);
    return {};
  }
  // For the lines "[S]", "a=1", "", the key goes at index 2, after a=1 and before the blank. A
  // section holding only blanks takes it right after its header.
  std::size_t insert_at = *header + 1;
  for (std::size_t i = *header + 1; i < m_lines.size() && !header_name(m_lines[i]); ++i) {
    if (!trim_blanks(m_lines[i]).empty()) insert_at = i + 1;  // After the section's last line, before blanks.
  }
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insert_at),
                 std::string(key) + "=" + std::string(value));
  return {};
}

std::string PrivateProfile::text() const {
  std::string text;
  for (const std::string& line : m_lines) {
    text += line;
    text += m_line_end;
  }
  return text;
}

std::string read_profile_string(const fs::path& file, std::string_view section, std::string_view key,
                                std::string_view fallback) {
  // A missing or unreadable file is not an error; the fallback is used, as for a missing key.
  const Result<std::string> bytes = read_file_start(file, kFileReadLimit);
  std::optional<std::string> value;
  if (bytes) value = PrivateProfile::parse(*bytes).value(section, key);
  return LEFT(value ? std::string_view(*value) : fallback, static_cast<long>(kProfileValueLimit));
}

Result<void> write_profile_string(const fs::path& file, std::string_view section, std::string_view key,
                                  std::string_view value) {
  std::error_code ec;
  // ec is tested separately because exists() reports false both for a missing file and for one it
  // cannot reach.
  const bool exists = fs::exists(file, ec);
  if (ec) return invalid("cannot reach " + file.string() + ": " + ec.message());
  PrivateProfile profile;
  if (exists) {
    // Reading one byte past the limit tells a file of exactly the limit from a bigger one. A
    // bigger file is refused rather than rewritten from a cut-off start.
    const Result<std::string> bytes = read_file_start(file, kFileReadLimit + 1);
    if (!bytes) return bytes.error();
    if (bytes->size() > kFileReadLimit) return invalid(file.string() + " is too large for a settings file");
    profile = PrivateProfile::parse(*bytes);
  } else if (file.has_parent_path()) {
    // A new file's folder is made first; a bare file name has no parent and needs none.
    fs::create_directories(file.parent_path(), ec);
    if (ec) return invalid("cannot create the folder " + file.parent_path().string() + ": " + ec.message());
  }
  // The file is replaced only after set_value() accepts the names and value, so a refused write
  // leaves it untouched.
  if (Result<void> changed = profile.set_value(section, key, value); !changed) return changed;
  return replace_file_contents(file, profile.text());
}

fs::path suite_config_folder() {
  // XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise HOME, then the password
  // database, then "/" serve as the base of .config.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return fs::path(config) / "quarvelt";
  }
  const char* home = std::getenv("HOME");
  if (!home || *home == '\0') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry ? entry->pw_dir : "/";
  }
  return fs::path(home) / ".config" / "quarvelt";
}

fs::path profile_file_path(std::string_view file) {
  // A name containing either kind of slash is used as given.
  if (file.find_first_of("/\\") != std::string_view::npos) return fs::path(file);
  return find_case_insensitive(suite_config_folder(), file);
}

std::string GETPVPROFSTRING(std::string_view section, std::string_view key, std::string_view fallback,
                            std::string_view file) {
  return read_profile_string(profile_file_path(file), section, key, fallback);
}

bool WRITEPVPROFSTRING(std::string_view section, std::string_view key, std::string_view value,
                       std::string_view file) {
  // The reason for a failure is dropped; callers see only false.
  return write_profile_string(profile_file_path(file), section, key, value).has_value();
}

long GETPVPROFINT(std::string_view section, std::string_view key, long fallback, std::string_view file) {
  // The file is read directly rather than through read_profile_string, so the value is not cut to
  // kProfileValueLimit before parsing.
  const Result<std::string> bytes = read_file_start(profile_file_path(file), kFileReadLimit);
  const std::optional<std::string> value =
      bytes ? PrivateProfile::parse(*bytes).value(section, key) : std::nullopt;
  if (!value) return fallback;
  const std::string_view text = trim_blanks(*value);
  std::size_t i = 0;
  // Parses an optional sign and then leading digits up to the first other character. So "-42abc"
  // gives -42, and "abc" gives 0 rather than the fallback.
  const bool is_negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  long number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // A long run of digits keeps only its first 12 or 13, so 12345678901234 gives 123456789012.
    if (number > 100000000000L) break;  // Keeps an absurd value from overflowing.
    number = number * 10 + (text[i] - '0');
  }
  return is_negative ? -number : number;
}

}  // namespace data
