#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace notify::replies {

// The mailbox a spooled message came from: its business and its user (MAIL_P NEGOCIO and CASILLERO,
// trimmed), enough to find its task again after a restart.
struct SpoolMailbox {
  std::string negocio;
  std::string casillero;
};

// One message held by the spool.
struct SpoolEntry {
  std::string id;       // 32 hexadecimal digits of the message's SHA-256: the same bytes, the same id.
  int attempts = 0;     // Analyses begun so far.
  std::filesystem::path file;
};

// The folder where every fetched reply is kept whole from the moment it is fetched until its analysis
// ended, so that a crash or a failed analysis loses no message and none is answered twice:
//
//   NEW/<id>.eml         fetched and on disk, not analysed yet (only now may the server delete it);
//   TRY/<id>.<n>.eml     analysis number n begun (n = 1, 2);
//   DONE/<id>.eml        analysed (answered, or ignored with a reason);
//   FAILED/<id>.eml      two analyses failed or were cut off: left for a person to look at.
//
// Every move is a rename in one file system followed by a flush of the folder. A message is stored
// once: fetching it again (the server kept it because the process died before the deletion reached
// it) finds its id known. Each file begins with one line naming its mailbox, then the message's bytes.
// Not thread-safe; one Center uses one spool.
class ReplySpool {
 public:
  // Opens (making when missing) the spool in `folder`. Entries in DONE/ older than `keep_days` are
  // removed. An Error when the folders cannot be made.
  static data::Result<ReplySpool> open(const std::filesystem::path& folder, int keep_days = 14);

  // Whether a message with these bytes is in any state of the spool.
  bool knows(std::string_view raw) const;
  // Writes the message whole, flushed to disk, into NEW/. Answers the entry; a message the spool
  // already knows is not written again (its entry is answered with attempts -1). An Error when the
  // file cannot be written; nothing is left behind then.
  data::Result<SpoolEntry> store(const SpoolMailbox& mailbox, std::string_view raw);
  // Drops an entry of NEW/ that was never analysed (its server copy could not be deleted, so the next
  // poll fetches it again).
  void forget(const SpoolEntry& entry);

  // The entries of NEW/ and TRY/, oldest first.
  std::vector<SpoolEntry> pending() const;
  // Begins one more analysis of `entry`: moves it to TRY/ with its attempt number. After two begun
  // analyses the entry goes to FAILED/ instead and none is answered. An Error when the move fails.
  data::Result<std::optional<SpoolEntry>> begin(const SpoolEntry& entry);
  // The mailbox line and the message bytes of an entry.
  data::Result<std::pair<SpoolMailbox, std::string>> read(const SpoolEntry& entry) const;
  // The analysis ended (answered or deliberately ignored): to DONE/.
  data::Result<void> finish(const SpoolEntry& entry);
  // The analysis failed: two failures put the entry in FAILED/, one leaves it for the next pass.
  data::Result<void> failed(const SpoolEntry& entry);

  const std::filesystem::path& folder() const { return m_folder; }
  static std::string id_of(std::string_view raw);

 private:
  explicit ReplySpool(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  data::Result<void> move(const std::filesystem::path& from, const std::filesystem::path& to) const;

  std::filesystem::path m_folder;
};

}  // namespace notify::replies
