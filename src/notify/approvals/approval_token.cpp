/*
 * Makes and checks the reply tokens that approval mails carry. A per-site 32-byte key is read from
 * a private file, which is created first when the folder has none. Each token is the HMAC-SHA-256,
 * under that key, of a normalized text naming one document, stage, approver and history position.
 * load_or_create must run first, since CALC_CHECKSUM and token_matches take the SiteSecret it
 * returns. Creation writes a randomly named temporary file and hard-links it into place, so
 * servers starting together end up reading one key.
 */
#include "notify/approvals/approval_token.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace notify::approvals {

namespace {

constexpr std::size_t kKeyBytes = 32;
// Upper-case digits, so tokens and key files come out in capitals; hex_digit still accepts either
// case on input.
constexpr char kHex[] = "0123456789ABCDEF";

// Two characters per byte, high nibble first: byte 0xA7 gives "A7".
std::string to_hex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

// Returns -1 for anything that is not a hex digit, which read_key reports as a malformed key.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

data::Error key_error(const std::filesystem::path& file, const std::string& why) {
  return data::Error{-1, "Clave de aprobaciones " + file.string() + ": " + why};
}

// Reads a key file, refusing one that other users could read or change.
data::Result<SiteSecret> read_key(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return key_error(file, std::strerror(errno));
  // Any group or other permission bit refuses the key, even execute alone; so does an owner other
  // than the effective user.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return key_error(file, "otros usuarios pueden leerla; debe ser legible solo por el usuario del servidor");
  if (info.st_uid != ::geteuid()) return key_error(file, "no pertenece al usuario del servidor");
  std::ifstream in(file);
  std::string text;
  in >> text;
  // operator>> stops at the first blank, so the newline make_key writes is not read. An empty file
  // sets eof and passes here, then fails the length check with size 0.
  if (!in && !in.eof()) return key_error(file, "no se pudo leer");
  if (text.size() != kKeyBytes * 2) return key_error(file, "no tiene 64 dígitos hexadecimales");
  std::string bytes;
  // Each pair of digits becomes one byte: "A7" gives 10*16+7 = 167, and 64 digits give the 32-byte
  // key.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return key_error(file, "no tiene 64 dígitos hexadecimales");
    bytes += static_cast<char>(high * 16 + low);
  }
  return SiteSecret::from_bytes(bytes);
}

// Writes a new key into a private file beside `file` and links it into place; false when a key
// already stood there (another server won the race), an Error when nothing could be written.
data::Result<bool> make_key(const std::filesystem::path& file) {
  std::array<unsigned char, kKeyBytes> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    return key_error(file, "el generador de números aleatorios no respondió");
  const std::string text = to_hex(key.data(), key.size()) + "\n";
  // Wipes the binary key once its hex text exists; only the text is written out.
  OPENSSL_cleanse(key.data(), key.size());

  std::array<unsigned char, 8> tag{};
  if (RAND_bytes(tag.data(), static_cast<int>(tag.size())) != 1)
    return key_error(file, "el generador de números aleatorios no respondió");
  // The temporary name is the key file's name plus ".new." and 16 hex digits from 8 random bytes.
  std::filesystem::path temp = file;
  temp += ".new." + to_hex(tag.data(), tag.size());  // Each maker its own, even two in one process.
  // O_EXCL fails rather than reuse a file already at that name, and the file is created readable
  // and writable by the owner only.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return key_error(temp, std::strerror(errno));
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;  // Whatever the umask said.
  std::size_t done = 0;
  // Loops because write may take only part of the text. An interrupted call is retried, and a zero
  // or failed write stops the loop.
  while (written && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      written = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // fsync runs before the link, so the file that appears under the real name already holds the
  // whole key. close is always called, and its failure counts too.
  written = written && ::fsync(fd) == 0;
  written = (::close(fd) == 0) && written;
  if (!written) {
    ::unlink(temp.c_str());
    return key_error(file, "no se pudo escribir");
  }
  // link fails with EEXIST instead of replacing a key already present, so the first maker's key is
  // the one every server reads. The temporary name is removed either way.
  const int linked = ::link(temp.c_str(), file.c_str());
  // Saved before unlink, which may overwrite errno.
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked == 0) return true;
  if (link_errno == EEXIST) return false;
  return key_error(file, std::strerror(link_errno));
}

// One field of the signed text: its length, a colon and its bytes, so that no two subjects share
// a text however their fields are split.
void append_field(std::string& text, std::string_view field) {
  // For example, fields "AB","C" give "2:AB1:C", while "A","BC" give "1:A2:BC".
  text += std::to_string(field.size());
  text += ':';
  text += field;
}

std::string signed_text(const TokenSubject& subject) {
  // A fixed tag opens the text. The trimming and case folding below let a padded business from a
  // table and a trimmed one from a reply sign alike.
  std::string text = "QVAPR1";
  append_field(text, data::UPPER(data::ALLTRIM(subject.negocio)));
  // The kind enters as a fixed word, so the same code under the two kinds gives different tokens.
  append_field(text, subject.kind == DocumentKind::Purchase ? "COMPRA" : "ACCION");
  append_field(text, data::UPPER(data::ALLTRIM(subject.document)));
  append_field(text, data::UPPER(data::ALLTRIM(subject.stage)));
  append_field(text, data::LOWER(data::ALLTRIM(subject.approver)));
  append_field(text, std::to_string(subject.history_position));
  return text;
}

}  // namespace

data::Result<SiteSecret> SiteSecret::load_or_create(const std::filesystem::path& program_folder) {
  const std::filesystem::path file = program_folder / kFileName;
  std::error_code ignored;
  // exists reports false when it cannot tell. Making is then tried, and its own failure is what
  // gets reported.
  if (!std::filesystem::exists(file, ignored)) {
    data::Result<bool> made = make_key(file);
    // A false result (another maker linked first) is not an error: either way the file is read
    // next.
    if (!made) return made.error();
  }
  return read_key(file);
}

SiteSecret SiteSecret::from_bytes(std::string_view bytes) { return SiteSecret(std::string(bytes)); }

std::int64_t history_position(std::string_view hist_auto) {
  // Counts every '[' in the text: "[E1,a][E2,b]" gives 2.
  return std::count(hist_auto.begin(), hist_auto.end(), '[');
}

std::string CALC_CHECKSUM(const SiteSecret& secret, const TokenSubject& subject) {
  const std::string text = signed_text(subject);
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  const unsigned char* made =
      HMAC(EVP_sha256(), secret.bytes().data(), static_cast<int>(secret.bytes().size()),
           reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac.data(), &length);
  // SHA-256 yields 32 bytes, which to_hex turns into 64 digits.
  if (made == nullptr || length != 32) return "";  // Never equal to a token read from a reply.
  return to_hex(mac.data(), length);
}

bool token_matches(const SiteSecret& secret, const TokenSubject& subject, std::string_view token) {
  const std::string expected = CALC_CHECKSUM(secret, subject);
  const std::string given = data::UPPER(data::ALLTRIM(token));
  // The size check comes first because CRYPTO_memcmp reads expected.size() bytes from both
  // strings; it then compares all of them without stopping at the first difference.
  if (expected.empty() || given.size() != expected.size()) return false;
  return CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace notify::approvals
