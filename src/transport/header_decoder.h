#pragma once

#include <string>
#include <string_view>

namespace transport {

// Header values as mail clients show them. GMime's own header decoder drops every encoded
// word that follows a base64 word ending in "=" padding when the words share a charset
// ("A =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= Z" reads as "A é Z"), which is exactly how long
// accented subjects are written, ours included; these functions decode the words
// themselves and leave the rest of the message to GMime.
//
// Both take a raw header value (as it stood in the message, folded or not) and undo the
// folding. Each RFC 2047 word ("=?charset?B?…?=" or "=?charset?Q?…?=") is decoded on its
// own; the white space between adjacent words is dropped, and the bytes of adjacent words
// of one charset are converted together, so a character split across two words survives.
// A word that cannot be decoded stays as written. Bytes outside the words are read as
// UTF-8 when the whole value is valid UTF-8, else as Windows-1252; so are words in a
// charset the converter does not know or whose bytes do not fit it. The result is valid
// UTF-8. Requires: GMime initialised.

// An unstructured value (Subject), decoded to text.
std::string decode_header_text(std::string_view raw);

// An address list (From, To, Cc), decoded and still an address list for GMime's parser:
// the text of each run of encoded words is written as a quoted string (escaped, without
// quotes of its own when it already stood inside quotes or a comment), so a comma or an
// angle bracket in a decoded name stays part of the name.
std::string decode_address_header(std::string_view raw);

}  // namespace transport
