#pragma once

#include <string>
#include <string_view>

namespace transport {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

// Windows-1252 bytes as UTF-8. The suite's other programs write templates and mail
// texts in that code page, so it is the reading of any text that is not UTF-8; the five
// bytes the code page leaves undefined become U+FFFD.
std::string windows1252_to_utf8(std::string_view bytes);

// `text` when it is valid UTF-8, else its Windows-1252 reading.
std::string as_utf8(std::string_view text);

// `bytes` in `charset` (a MIME charset name) as UTF-8. Latin-1 and ASCII labels are read as
// Windows-1252, as mail clients do, because the suite's Windows programs write it; an empty
// or unknown charset, or bytes that do not fit the one named, are read as UTF-8 when valid,
// else as Windows-1252. Requires: GMime initialised (for its table of charset names).
std::string charset_to_utf8(std::string_view bytes, std::string_view charset);

// At most `limit` bytes of the UTF-8 `text`, cut before a character, never inside one.
std::string_view utf8_prefix(std::string_view text, size_t limit);

}  // namespace transport
