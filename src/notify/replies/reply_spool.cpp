/*
 * Keeps each fetched reply as one file that moves through four subfolders (NEW, TRY, DONE, FAILED)
 * by rename, so the folder a file sits in records how far its analysis got. A caller stores a
 * message into NEW, then for each entry from pending calls begin, read, and finally finish or
 * failed. The file's name carries the content hash and, in TRY, the attempt number. Every rename
 * is followed by a flush of the folder it entered. The only state is the root folder.
 */
#include "notify/replies/reply_spool.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "data/program_folder.h"

namespace notify::replies {

namespace fs = std::filesystem;

namespace {

// Attempt numbers run 1 to this value in TRY names; begin sends an entry that has reached it to
// FAILED instead.
constexpr int kMaxAttempts = 2;
constexpr std::string_view kHeader = "QVSPOOL1 ";

data::Error spool_error(std::string_view what, const fs::path& file, int error_number) {
  return data::Error{-1, std::string(what) + " " + file.string() + ": " + std::strerror(error_number)};
}

// Errors are ignored here: a folder that cannot be opened is simply not flushed.
void flush_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// "<id>.eml" or "<id>.<n>.eml": the id and the attempt number (0 without one).
std::optional<std::pair<std::string, int>> parse_name(const std::string& name) {
  // The shortest valid name is 32 hex digits plus ".eml", 36 characters. Names starting with "."
  // (temporary files) fail the hex check and are skipped.
  if (name.size() < 36 || name.substr(name.size() - 4) != ".eml") return std::nullopt;
  const std::string id = name.substr(0, 32);
  if (id.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  // The text between the id and ".eml": for "<id>.2.eml" (38 characters) it is ".2", which atoi
  // reads as 2; for "<id>.eml" it is empty, giving attempt 0.
  const std::string rest = name.substr(32, name.size() - 36);
  if (rest.empty()) return std::pair{id, 0};
  if (rest.size() < 2 || rest[0] != '.') return std::nullopt;
  return std::pair{id, std::atoi(rest.c_str() + 1)};
}

}  // namespace

// Keeps the first 16 digest bytes, two lowercase hex digits each, so a byte 0xAB adds "ab" and the
// id is always 32 characters.
std::string ReplySpool::id_of(std::string_view raw) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 15]);
  }
  return id;
}

data::Result<ReplySpool> ReplySpool::open(const fs::path& folder, int keep_days) {
  for (const char* sub : {"NEW", "TRY", "DONE", "FAILED"}) {
    std::error_code ec;
    fs::create_directories(folder / sub, ec);
    if (ec) return data::Error{-1, "cannot make " + (folder / sub).string() + ": " + ec.message()};
  }
  // Whatever an interrupted store left under a temporary name was never deleted on the server.
  std::error_code ec;
  // If a directory cannot be listed the loop runs zero times and open still succeeds.
  for (const auto& entry : fs::directory_iterator(folder / "NEW", ec))
    if (entry.path().filename().string().starts_with(".")) fs::remove(entry.path(), ec);
  // With the default 14 days the cutoff is 336 hours before now.
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(24 * keep_days);
  for (const auto& entry : fs::directory_iterator(folder / "DONE", ec)) {
    std::error_code time_ec;
    // An entry whose time cannot be read is kept.
    if (entry.last_write_time(time_ec) < cutoff && !time_ec) fs::remove(entry.path(), time_ec);
  }
  return ReplySpool(folder);
}

bool ReplySpool::knows(std::string_view raw) const {
  const std::string id = id_of(raw);
  std::error_code ec;
  // Must check every name store, begin, finish and failed can give a file, or a refetched message
  // would be stored again.
  for (const char* sub : {"NEW", "DONE", "FAILED"})
    if (fs::exists(m_folder / sub / (id + ".eml"), ec)) return true;
  for (int n = 1; n <= kMaxAttempts; ++n)
    if (fs::exists(m_folder / "TRY" / (id + "." + std::to_string(n) + ".eml"), ec)) return true;
  return false;
}

data::Result<SpoolEntry> ReplySpool::store(const SpoolMailbox& mailbox, std::string_view raw) {
  const std::string id = id_of(raw);
  // A known message gets attempts -1 and an empty path, which forget ignores.
  if (knows(raw)) return SpoolEntry{id, -1, {}};
  std::string bytes;
  bytes.reserve(raw.size() + 100);
  // The first line is "QVSPOOL1 " then negocio, a tab and casillero; read splits it back the same
  // way.
  bytes.append(kHeader).append(mailbox.negocio).append("\t").append(mailbox.casillero).append("\n").append(raw);
  const fs::path file = m_folder / "NEW" / (id + ".eml");
  if (auto written = data::replace_file_contents(file, bytes); !written) return written.error();
  return SpoolEntry{id, 0, file};
}

void ReplySpool::forget(const SpoolEntry& entry) {
  // Only an entry just stored (attempts 0 with a path) is removed; a duplicate's -1 entry or a
  // begun one is left alone.
  if (entry.attempts != 0 || entry.file.empty()) return;
  std::error_code ec;
  fs::remove(entry.file, ec);
  flush_folder(entry.file.parent_path());
}

std::vector<SpoolEntry> ReplySpool::pending() const {
  std::vector<std::pair<fs::file_time_type, SpoolEntry>> found;
  // TRY is listed before NEW, and the stable sort keeps that order for equal times.
  for (const char* sub : {"TRY", "NEW"}) {
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(m_folder / sub, ec)) {
      const auto parsed = parse_name(file.path().filename().string());
      if (!parsed) continue;
      std::error_code time_ec;
      // A failed time read is not checked; the entry is still listed.
      found.push_back({file.last_write_time(time_ec), SpoolEntry{parsed->first, parsed->second, file.path()}});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SpoolEntry> entries;
  for (auto& [time, entry] : found) entries.push_back(std::move(entry));
  return entries;
}

data::Result<void> ReplySpool::move(const fs::path& from, const fs::path& to) const {
  if (::rename(from.c_str(), to.c_str()) != 0) return spool_error("cannot move", from, errno);
  // A rename is one journal transaction: flushing the folder it entered makes the whole move durable,
  // the name's removal from the other folder included. Each flush costs milliseconds on a real disk,
  // and there are several per message.
  flush_folder(to.parent_path());
  return {};
}

data::Result<std::optional<SpoolEntry>> ReplySpool::begin(const SpoolEntry& entry) {
  if (entry.attempts >= kMaxAttempts) {
    // Past the limit the entry leaves TRY without a new attempt; the empty optional tells the
    // caller not to analyse it.
    if (auto moved = move(entry.file, m_folder / "FAILED" / (entry.id + ".eml")); !moved) return moved.error();
    return std::optional<SpoolEntry>();
  }
  // attempts 0 gives TRY/<id>.1.eml, attempts 1 gives TRY/<id>.2.eml.
  SpoolEntry next{entry.id, entry.attempts + 1,
                  m_folder / "TRY" / (entry.id + "." + std::to_string(entry.attempts + 1) + ".eml")};
  if (auto moved = move(entry.file, next.file); !moved) return moved.error();
  return std::optional<SpoolEntry>(next);
}

data::Result<std::pair<SpoolMailbox, std::string>> ReplySpool::read(const SpoolEntry& entry) const {
  std::ifstream in(entry.file, std::ios::binary);
  if (!in) return spool_error("cannot read", entry.file, errno);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string all = bytes.str();
  const std::size_t end = all.find('\n');
  if (!all.starts_with(kHeader) || end == std::string::npos)
    return data::Error{-1, "not a spooled reply: " + entry.file.string()};
  const std::string line = all.substr(kHeader.size(), end - kHeader.size());
  const std::size_t tab = line.find('\t');
  // Without a tab the whole line is negocio and casillero is empty.
  SpoolMailbox mailbox{line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)};
  // What remains is exactly the raw bytes store appended.
  all.erase(0, end + 1);
  return std::pair{std::move(mailbox), std::move(all)};
}

data::Result<void> ReplySpool::finish(const SpoolEntry& entry) {
  return move(entry.file, m_folder / "DONE" / (entry.id + ".eml"));
}

data::Result<void> ReplySpool::failed(const SpoolEntry& entry) {
  // Below the limit the file stays in TRY, so pending lists it again and the next begin raises its
  // number.
  if (entry.attempts < kMaxAttempts) return {};
  return move(entry.file, m_folder / "FAILED" / (entry.id + ".eml"));
}

}  // namespace notify::replies
