#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace notify::approvals {

// The key of a site's reply tokens: 32 random bytes, made once per site and kept in the program
// folder in a file that only the server's user can read.
class SiteSecret {
 public:
  // The name of the key file in the program folder.
  static constexpr std::string_view kFileName = "APROBAR.KEY";

  // Reads the site's key from `program_folder`, making it first when the folder has none. Making is
  // safe against a second server starting at the same moment: the file appears whole or not at all,
  // and the one that loses the race reads the other's key. An Error when the key cannot be made or
  // read, when the file is not 64 hexadecimal digits, or when other users can read or write it (a
  // key that others may have read no longer proves anything).
  static data::Result<SiteSecret> load_or_create(const std::filesystem::path& program_folder);
  // A key given directly (tests, the benchmark).
  static SiteSecret from_bytes(std::string_view bytes);

  const std::string& bytes() const { return m_bytes; }

 private:
  explicit SiteSecret(std::string bytes) : m_bytes(std::move(bytes)) {}
  std::string m_bytes;
};

// The kinds of document that are approved by mail; their names are part of what a token signs.
enum class DocumentKind { Purchase, PersonnelAction };

// What one token vouches for. Texts are taken in the form the reply side reads them back in: the
// business, document and stage trimmed and in capitals (the reply text is read in capitals), the
// approver's address trimmed and in lower case.
struct TokenSubject {
  std::string negocio;
  DocumentKind kind = DocumentKind::Purchase;
  std::string document;
  std::string stage;
  std::string approver;
  // How many stage changes the document's history holds: it grows on every move, so a token made
  // before the document left a stage is not valid when it comes back to the same stage.
  std::int64_t history_position = 0;
};

// The number of entries in an approval history ("[stage,approver]" per stage change).
std::int64_t history_position(std::string_view hist_auto);

// CALC_CHECKSUM: the reply token of a subject, 64 hexadecimal digits in capitals (HMAC-SHA-256 of
// the subject under the site's key).
std::string CALC_CHECKSUM(const SiteSecret& secret, const TokenSubject& subject);

// Whether `token` is the token of `subject`: compared in constant time, without regard to case and
// to surrounding blanks.
bool token_matches(const SiteSecret& secret, const TokenSubject& subject, std::string_view token);

}  // namespace notify::approvals
