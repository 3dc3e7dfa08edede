/*
 * Implements an FTP client with a single channel, 0, on libcurl's multi interface. Setter calls
 * store the host, login, folders, mode and limits. Each operation builds a Transfer holding a
 * fresh easy handle from new_handle() and its file or command list; start() adds it to the shared
 * multi handle. fceDriver() advances it until finish() removes it and records any failure through
 * fail(). Only one Transfer exists at a time, so an operation started meanwhile fails with
 * kFtpBusy. fceAttach must come first, and fceConnect before any upload, download, listing or
 * server command.
 */
#include "transport/ftp_engine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "transport/engine_codes.h"
#include "transport/ftp_codes.h"
#include "transport/mail_operations.h"
#include "transport/text_encoding.h"

namespace transport {

namespace {

// How long one network wait lasts at most, so that the caller's pump and stop request are
// looked at several times a second.
constexpr int kPollMillis = 100;

// Trims spaces, tabs and line ends from both sides; an all-blank text gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Copies at most size - 1 bytes, cut by utf8_prefix; size 0 or less copies nothing. Returns the
// length kept: "abcdef" with size 4 gives "abc" and 3.
int fill_buffer(std::string& buffer, std::string_view text, int size) {
  buffer.assign(utf8_prefix(text, size > 0 ? static_cast<size_t>(size - 1) : 0));
  return static_cast<int>(buffer.size());
}

// Trims and turns backslashes into slashes, so " \in\box " becomes "/in/box".
std::string slashes(std::string_view text) {
  std::string out(trim(text));
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

}  // namespace

// The one operation in flight. Its kind steers code_for's mapping, and it owns the easy handle,
// the command list and the local file, so dropping it releases all three.
struct FceEngine::Transfer {
  enum class Kind { Connect, Put, Get, Command, List };
  Kind kind = Kind::Connect;
  CurlEasy easy;
  CurlList commands;
  File file;
  std::filesystem::path local_final;  // Get: where the file goes once complete.
  std::filesystem::path local_temp;   // Get: where it is written meanwhile.
  std::int64_t* bytes_sent = nullptr;
  // start() registers this buffer, and libcurl writes its failure message into it.
  char error[CURL_ERROR_SIZE] = {};
};

namespace {

// Feeds an upload from the open file; a read error aborts the transfer, while 0 at end of file
// tells libcurl the upload is complete.
size_t read_file(char* buffer, size_t size, size_t count, void* state) noexcept {
  auto* transfer = static_cast<std::FILE*>(state);
  const size_t got = std::fread(buffer, 1, size * count, transfer);
  if (got == 0 && std::ferror(transfer)) return CURL_READFUNC_ABORT;
  return got;
}

// A short write makes libcurl fail the download with a write error, which code_for reports as
// kFtpLocalWriteFailed.
size_t write_file(char* data, size_t size, size_t count, void* state) noexcept {
  return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(state));
}

// Gathers a listing into a string and refuses more than 16 MiB in total, so a huge listing fails
// instead of filling memory.
size_t collect(char* data, size_t size, size_t count, void* state) noexcept {
  auto* text = static_cast<std::string*>(state);
  constexpr size_t kMaxList = 16u * 1024 * 1024;
  if (text->size() + size * count > kMaxList) return 0;
  text->append(data, size * count);
  return size * count;
}

// Stores the bytes uploaded so far for kFceBytesSent; returning 0 never stops the transfer.
int progress(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) noexcept {
  *static_cast<std::int64_t*>(state) = uploaded;
  return 0;
}

}  // namespace

FceEngine::FceEngine() = default;

// Releasing closes any connection and undoes curl_global_init when the engine is still attached.
FceEngine::~FceEngine() { static_cast<void>(fceRelease()); }

// Keeps the code and its sentence, plus any detail in brackets, for fceErrorText. It returns the
// code so callers can write `return fail(...)`.
int FceEngine::fail(int code, std::string detail) {
  m_last_code = code;
  m_last_text = ftp_error_text(code);
  if (!detail.empty()) m_last_text += " (" + detail + ")";
  return code;
}

// Returns 0 or the first negative code that applies: not attached, a channel other than 0, or no
// connection when one is needed. It records nothing; callers that report pass the code to fail().
int FceEngine::check(int channel, bool need_connection) const {
  if (!m_attached) return kNotAttached;
  if (channel != 0) return kBadChannel;
  if (need_connection && !m_connected) return kNotConnected;
  return 0;
}

// A second attach is accepted and does nothing; only one channel is supported, so any other count
// fails.
int FceEngine::fceAttach(int channels, std::int32_t /*attach_value*/) {
  if (m_attached) return 0;
  if (channels != 1) return fail(kBadChannel);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail(kEngineInitFailed);
  m_attached = true;
  return 0;
}

int FceEngine::fceErrorText(int /*channel*/, int code, std::string& buffer, int size) const {
  // The detailed text is given only for the most recent failure; an older code gets its plain
  // sentence.
  return fill_buffer(buffer, code == m_last_code && !m_last_text.empty() ? m_last_text : ftp_error_text(code), size);
}

int FceEngine::fceRelease() {
  if (!m_attached) return 0;
  // The connection is closed while the engine is still attached, since fceClose refuses to run on
  // a detached engine.
  static_cast<void>(fceClose(0));
  m_attached = false;
  curl_global_cleanup();
  return 0;
}

std::string FceEngine::url_for(std::string_view name) const {
  // Port order: a port set with kFcePort, else one given in the host name, else 21.
  const int port = m_port > 0 ? m_port : (m_host_port > 0 ? m_host_port : 21);
  std::string url = "ftp://" + m_host + ":" + std::to_string(port) + "/";
  std::string path = m_server_dir;
  if (!path.empty() && path.front() == '/') url += "%2F";  // Absolute: from the server's root.
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string piece = path.substr(0, slash);
    path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    // Empty pieces from doubled or trailing slashes are skipped.
    if (piece.empty()) continue;
    char* escaped = curl_easy_escape(nullptr, piece.c_str(), static_cast<int>(piece.size()));
    if (escaped) {
      url += escaped;
      url += '/';
      curl_free(escaped);
    }
  }
  if (!name.empty()) {
    char* escaped = curl_easy_escape(nullptr, name.data(), static_cast<int>(name.size()));
    if (escaped) {
      url += escaped;
      curl_free(escaped);
    }
  }
  return url;
}

// Each transfer gets a fresh handle built from the current settings; an empty result means libcurl
// could not make one.
CurlEasy FceEngine::new_handle() const {
  CurlEasy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERNAME, m_user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, m_password.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, m_connect_millis)));
  // A server that stops answering a command, or stops taking data, ends the call after the
  // stall time; the whole-transfer limit bounds a server that trickles.
  const long stall_seconds = std::max(1L, static_cast<long>((m_stall_millis + 999) / 1000));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall_seconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, m_total_seconds)));
  // TLS mode 0 is plain FTP, 2 requires TLS for the whole session, and 1 uses TLS when the server
  // offers it.
  const long tls = m_tls_mode == 0 ? CURLUSESSL_NONE : (m_tls_mode == 2 ? CURLUSESSL_ALL : CURLUSESSL_TRY);
  curl_easy_setopt(h, CURLOPT_USE_SSL, tls);
  curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, m_verify_tls ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, m_verify_tls ? 2L : 0L);
  if (!m_ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, m_ca_file.c_str());
  // In active mode, "-" lets libcurl pick the local address for the PORT command.
  if (!m_passive) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
  // ASCII mode asks libcurl for text-mode transfers; binary mode turns them off.
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, m_binary ? 0L : 1L);
  return easy;
}

int FceEngine::code_for(CURLcode rc, std::string_view detail) const {
  // With no transfer recorded, the failure is treated as one of the connection.
  const auto kind = m_transfer ? m_transfer->kind : Transfer::Kind::Connect;
  switch (rc) {
    case CURLE_REMOTE_ACCESS_DENIED:
      // A refusal while connecting is the login; later it is a folder the server will not enter.
      return kind == Transfer::Kind::Connect ? kLoginRefused : kFtpServerFolderRefused;
    case CURLE_UPLOAD_FAILED:
      return kFtpStoreRefused;
    case CURLE_QUOTE_ERROR:
      // In an upload the only quoted commands are the rename, so a quote failure there is the
      // rename.
      return kind == Transfer::Kind::Put ? kFtpRenameRefused : kFtpServerCommandRefused;
    case CURLE_READ_ERROR:
      return kFtpLocalFileMissing;
    case CURLE_WRITE_ERROR:
      return kind == Transfer::Kind::Get ? kFtpLocalWriteFailed : kTransferFailed;
    case CURLE_REMOTE_FILE_NOT_FOUND:
      // Not-found in a download is the file name; otherwise it is the server folder.
      return kind == Transfer::Kind::Get ? kFtpServerCommandRefused : kFtpServerFolderRefused;
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return kTimedOut;
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_PRET_FAILED:
      return kProtocolError;
    case CURLE_ABORTED_BY_CALLBACK:
      return kFtpAborted;
    default: {
      long response = 0;
      // Other failures go through the mail engine's mapping, with the server's last reply code
      // when a transfer exists.
      if (m_transfer) curl_easy_getinfo(m_transfer->easy.get(), CURLINFO_RESPONSE_CODE, &response);
      return engine_code_for(rc, response, detail);
    }
  }
}

int FceEngine::start(std::unique_ptr<Transfer> transfer) {
  // The multi handle is made on first use and after every abort or close; a new one means a new
  // connection.
  if (!m_multi) m_multi.reset(curl_multi_init());
  if (!m_multi) return fail(kEngineInitFailed);
  CURL* h = transfer->easy.get();
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer->error);
  // On failure the Transfer is dropped here, which frees its handle and closes any local file.
  if (curl_multi_add_handle(m_multi.get(), h) != CURLM_OK) return fail(kEngineInitFailed);
  m_transfer = std::move(transfer);
  return 0;
}

int FceEngine::finish(CURLcode rc) {
  Transfer& transfer = *m_transfer;
  curl_multi_remove_handle(m_multi.get(), transfer.easy.get());
  // The local file is closed before a download is renamed into place.
  transfer.file.reset();
  int code = 0;
  std::string detail;
  if (rc != CURLE_OK) {
    detail = transfer.error[0] ? transfer.error : curl_easy_strerror(rc);
    code = code_for(rc, detail);
  }
  // A successful download moves from its .part name to the final one. Any failure, including the
  // rename, removes the .part file so no half file is left.
  if (transfer.kind == Transfer::Kind::Get) {
    std::error_code ec;
    if (code == 0) {
      std::filesystem::rename(transfer.local_temp, transfer.local_final, ec);
      if (ec) code = kFtpLocalWriteFailed, detail = ec.message();
    }
    if (code != 0) std::filesystem::remove(transfer.local_temp, ec);
  }
  m_transfer.reset();
  if (code != 0) {
    // A failed connection cannot be trusted for the next transfer; the next call connects anew.
    return fail(code, detail);
  }
  return 0;
}

// Drives the transfer to its end, calling the idle callback between steps. When the callback
// returns false the transfer is aborted and kFtpAborted recorded. Returns 0 or the failure code.
int FceEngine::run_to_end() {
  while (true) {
    const int step = fceDriver(0);
    if (step <= 0) return step;
    if (m_idle && !m_idle()) {
      static_cast<void>(fceAbort(0));
      return fail(kFtpAborted);
    }
  }
}

// One step: returns 1 while the transfer runs, 0 when none runs or it ended well, and otherwise
// the failure code from finish().
int FceEngine::fceDriver(int channel) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  if (!m_transfer) return 0;
  int running = 0;
  curl_multi_perform(m_multi.get(), &running);
  int left = 0;
  // Only the completion message of the current handle ends the step; other messages are read and
  // dropped.
  while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == m_transfer->easy.get()) {
      return finish(message->data.result);
    }
  }
  // Waits at most kPollMillis for network activity, so the caller regains control several times a
  // second.
  curl_multi_poll(m_multi.get(), nullptr, 0, kPollMillis, nullptr);
  return 1;
}

int FceEngine::fceAbort(int channel) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  if (!m_transfer) return 0;
  // m_connected is left unchanged. The next transfer builds its handle from the stored host and
  // login on a new multi handle, so it logs in again.
  curl_multi_remove_handle(m_multi.get(), m_transfer->easy.get());
  m_transfer.reset();
  // The connection was dropped in the middle of a transfer: the next call opens a new one.
  m_multi.reset();
  return 0;
}

int FceEngine::fceConnect(int channel, std::string_view host, std::string_view user, std::string_view password) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  if (m_transfer) return fail(kFtpBusy);
  std::string name = slashes(host);
  if (name.starts_with("ftp://")) name.erase(0, 6);
  while (!name.empty() && name.back() == '/') name.pop_back();
  m_host_port = 0;
  // Only a single colon is read as a port: "srv:2121" gives host "srv" and port 2121, while a name
  // with several colons is kept whole.
  if (const auto colon = name.rfind(':'); colon != std::string::npos && name.find(':') == colon) {
    m_host_port = std::atoi(name.c_str() + colon + 1);
    name.erase(colon);
  }
  // A name with a space or a slash cannot be a host, so "srv/in" is refused.
  if (name.empty() || name.find_first_of(" /") != std::string::npos) {
    return fail(kBadArgument, "no usable FTP server name");
  }
  // Any previous connection and transfer end before the new login details are stored.
  static_cast<void>(fceClose(0));
  m_host = name;
  m_user = trim(user);
  m_password = password;
  // A new server starts in its login folder; a folder of the previous server means nothing here.
  m_server_dir.clear();
  auto transfer = std::make_unique<Transfer>();
  transfer->kind = Transfer::Kind::Connect;
  transfer->easy = new_handle();
  if (!transfer->easy) return fail(kEngineInitFailed);
  const std::string url = url_for("");
  curl_easy_setopt(transfer->easy.get(), CURLOPT_URL, url.c_str());
  // Without a body the request connects, greets, starts TLS when offered, logs in and stops; the
  // connection stays open in the engine for the transfers that follow.
  curl_easy_setopt(transfer->easy.get(), CURLOPT_NOBODY, 1L);
  // Connecting always waits for the login to finish, whatever kFceBlocking says.
  if (const int started = start(std::move(transfer)); started < 0) return started;
  const int result = run_to_end();
  // A failed login also drops the multi handle, so no half-open session is reused; m_connected
  // stays false from the close above.
  if (result < 0) {
    m_multi.reset();
    return result;
  }
  m_connected = true;
  return 0;
}

int FceEngine::fceClose(int channel) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  static_cast<void>(fceAbort(0));
  // Cleaning up the multi handle ends the cached session with QUIT.
  m_multi.reset();
  m_connected = false;
  return 0;
}

int FceEngine::fceGetInteger(int channel, int parameter) const {
  // Getters return the check code without recording it, since they are const; an unknown parameter
  // reads as 0.
  if (const int bad = check(channel, false); bad < 0) return bad;
  switch (parameter) {
    case kFceConnectMillis: return m_connect_millis;
    case kFceBlocking: return m_blocking ? 1 : 0;
    case kFceStallMillis: return m_stall_millis;
    case kFceTotalSeconds: return m_total_seconds;
    case kFcePort: return m_port;
    case kFceTlsMode: return m_tls_mode;
    case kFceVerifyTls: return m_verify_tls ? 1 : 0;
    case kFcePassive: return m_passive ? 1 : 0;
    // The byte count is clamped, so a transfer past 2 GiB reads as INT32_MAX instead of wrapping.
    case kFceBytesSent: return static_cast<int>(std::min<std::int64_t>(m_bytes_sent, INT32_MAX));
    default: return 0;
  }
}

int FceEngine::fceSetInteger(int channel, int parameter, int value) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  switch (parameter) {
    // Times are kept at 1 or more, the port at 0 or more with 0 meaning none set, and the TLS mode
    // within 0 to 2.
    case kFceConnectMillis: m_connect_millis = std::max(1, value); break;
    case kFceBlocking: m_blocking = value != 0; break;
    case kFceStallMillis: m_stall_millis = std::max(1, value); break;
    case kFceTotalSeconds: m_total_seconds = std::max(1, value); break;
    case kFcePort: m_port = std::max(0, value); break;
    case kFceTlsMode: m_tls_mode = std::clamp(value, 0, 2); break;
    case kFceVerifyTls: m_verify_tls = value != 0; break;
    case kFcePassive: m_passive = value != 0; break;
    default: break;  // Numbers this engine does not use are accepted and ignored.
  }
  return 0;
}

int FceEngine::fceGetString(int channel, int parameter, std::string& buffer, int size) const {
  if (const int bad = check(channel, false); bad < 0) return bad;
  // Only kFceCaFile has a string value; any other parameter reads as empty.
  return fill_buffer(buffer, parameter == kFceCaFile ? m_ca_file : std::string(), size);
}

int FceEngine::fceSetString(int channel, int parameter, std::string_view value) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  if (parameter == kFceCaFile) m_ca_file = trim(value);
  return 0;
}

int FceEngine::fceGetLocalDir(int channel, std::string& buffer, int size) const {
  if (const int bad = check(channel, false); bad < 0) return bad;
  return fill_buffer(buffer, m_local_dir, size);
}

int FceEngine::fceSetLocalDir(int channel, std::string_view folder) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  const std::string path = slashes(folder);
  std::error_code ec;
  // The folder must exist locally now; a missing one leaves the previous folder in place.
  if (path.empty() || !std::filesystem::is_directory(path, ec)) return fail(kFtpLocalFolderMissing, path);
  m_local_dir = path;
  return 0;
}

int FceEngine::fceGetServerDir(int channel, std::string& buffer, int size) const {
  if (const int bad = check(channel, false); bad < 0) return bad;
  return fill_buffer(buffer, m_server_dir, size);
}

int FceEngine::fceSetServerDir(int channel, std::string_view folder) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  // Not checked against the server; it only shapes the URLs of the following transfers.
  m_server_dir = slashes(folder);
  return 0;
}

int FceEngine::fceSetMode(int channel, int mode) {
  if (const int bad = check(channel, false); bad < 0) return fail(bad);
  if (mode == 'B' || mode == 'b' || mode == 'I' || mode == 'i') {
    m_binary = true;
  } else if (mode == 'A' || mode == 'a') {
    m_binary = false;
  } else {
    return fail(kBadArgument, "transfer mode must be B or A");
  }
  return 0;
}

int FceEngine::fcePutFile(int channel, std::string_view name) {
  if (const int bad = check(channel, true); bad < 0) return fail(bad);
  if (m_transfer) return fail(kFtpBusy);
  // "reports\a.txt" becomes "reports/a.txt"; it is uploaded as ".a.txt.part" and renamed to
  // "a.txt" inside the server folder.
  const std::string local_name = slashes(name);
  if (local_name.empty()) return fail(kBadArgument, "no file name");
  const std::filesystem::path path = find_in_folder(m_local_dir, local_name);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The file is opened only when its size could be read, so a missing file fails here with
  // kFtpLocalFileMissing.
  File file(ec ? nullptr : std::fopen(path.c_str(), "rb"));
  if (!file) return fail(kFtpLocalFileMissing, path.string());

  const std::string final_name = std::filesystem::path(local_name).filename().string();
  const std::string temp_name = "." + final_name + ".part";
  auto transfer = std::make_unique<Transfer>();
  transfer->kind = Transfer::Kind::Put;
  transfer->easy = new_handle();
  if (!transfer->easy) return fail(kEngineInitFailed);
  // curl_slist_append returns the list's head, which is the same pointer after the first line.
  // Releasing first keeps reset() from freeing the list it is handed.
  for (const std::string& line : {"RNFR " + temp_name, "RNTO " + final_name}) {
    curl_slist* grown = curl_slist_append(transfer->commands.get(), line.c_str());
    if (!grown) return fail(kEngineInitFailed);
    static_cast<void>(transfer->commands.release());
    transfer->commands.reset(grown);
  }
  CURL* h = transfer->easy.get();
  const std::string url = url_for(temp_name);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // Missing server folders are created on the way, with libcurl's retry when making one fails.
  curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &read_file);
  curl_easy_setopt(h, CURLOPT_READDATA, file.get());
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  // Renamed only after the server confirmed the whole file: readers never see a half file.
  curl_easy_setopt(h, CURLOPT_POSTQUOTE, transfer->commands.get());
  // The counter restarts for kFceBytesSent, and the progress callback then fills it.
  m_bytes_sent = 0;
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &m_bytes_sent);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  transfer->file = std::move(file);
  if (const int started = start(std::move(transfer)); started < 0) return started;
  // Without blocking the call returns 0 at once, and the caller calls fceDriver until it returns 0
  // or a failure.
  return m_blocking ? run_to_end() : 0;
}

int FceEngine::fceGetFile(int channel, std::string_view name) {
  if (const int bad = check(channel, true); bad < 0) return fail(bad);
  if (m_transfer) return fail(kFtpBusy);
  const std::string remote = std::string(trim(name));
  // Only a bare file name in the server folder can be fetched; a path with '/' is refused.
  if (remote.empty() || remote.find('/') != std::string::npos) return fail(kBadArgument, "no usable file name");
  auto transfer = std::make_unique<Transfer>();
  transfer->kind = Transfer::Kind::Get;
  transfer->local_final = std::filesystem::path(m_local_dir) / remote;
  transfer->local_temp = std::filesystem::path(m_local_dir) / ("." + remote + ".part");
  // The download goes to ".name.part" in the local folder and finish() renames it, so an existing
  // file of that name stays intact until the whole file has arrived.
  transfer->file.reset(std::fopen(transfer->local_temp.c_str(), "wb"));
  if (!transfer->file) return fail(kFtpLocalWriteFailed, transfer->local_temp.string());
  transfer->easy = new_handle();
  if (!transfer->easy) return fail(kEngineInitFailed);
  const std::string url = url_for(remote);
  curl_easy_setopt(transfer->easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(transfer->easy.get(), CURLOPT_WRITEFUNCTION, &write_file);
  curl_easy_setopt(transfer->easy.get(), CURLOPT_WRITEDATA, transfer->file.get());
  if (const int started = start(std::move(transfer)); started < 0) return started;
  // Downloads always wait for their end, whatever kFceBlocking says.
  return run_to_end();
}

// Sends raw FTP commands in the current server folder ahead of a request without body, and waits
// for the end; a refused command gives kFtpServerCommandRefused.
int FceEngine::command(std::vector<std::string> commands) {
  if (m_transfer) return fail(kFtpBusy);
  auto transfer = std::make_unique<Transfer>();
  transfer->kind = Transfer::Kind::Command;
  for (const std::string& line : commands) {
    curl_slist* grown = curl_slist_append(transfer->commands.get(), line.c_str());
    if (!grown) return fail(kEngineInitFailed);
    static_cast<void>(transfer->commands.release());
    transfer->commands.reset(grown);
  }
  transfer->easy = new_handle();
  if (!transfer->easy) return fail(kEngineInitFailed);
  const std::string url = url_for("");
  curl_easy_setopt(transfer->easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(transfer->easy.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(transfer->easy.get(), CURLOPT_QUOTE, transfer->commands.get());
  if (const int started = start(std::move(transfer)); started < 0) return started;
  return run_to_end();
}

int FceEngine::fceMakeServerDir(int channel, std::string_view folder) {
  if (const int bad = check(channel, true); bad < 0) return fail(bad);
  return command({"MKD " + slashes(folder)});
}

int FceEngine::fceDelServerDir(int channel, std::string_view folder) {
  if (const int bad = check(channel, true); bad < 0) return fail(bad);
  return command({"RMD " + slashes(folder)});
}

int FceEngine::fceDelFile(int channel, std::string_view name) {
  if (const int bad = check(channel, true); bad < 0) return fail(bad);
  return command({"DELE " + std::string(trim(name))});
}

int FceEngine::fceGetList(int channel, std::string& buffer, int size) {
  // The buffer is cleared first, so a failed call never leaves an old list behind.
  buffer.clear();
  if (const int bad = check(channel, true); bad < 0) return fail(bad);
  if (m_transfer) return fail(kFtpBusy);
  auto transfer = std::make_unique<Transfer>();
  transfer->kind = Transfer::Kind::List;
  transfer->easy = new_handle();
  if (!transfer->easy) return fail(kEngineInitFailed);
  const std::string url = url_for("");
  curl_easy_setopt(transfer->easy.get(), CURLOPT_URL, url.c_str());
  // Asks for names only, one per line, such as "a.txt\r\nb.txt\r\n".
  curl_easy_setopt(transfer->easy.get(), CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(transfer->easy.get(), CURLOPT_WRITEFUNCTION, &collect);
  // The list outlives the transfer record, which finish() drops.
  std::string list;
  curl_easy_setopt(transfer->easy.get(), CURLOPT_WRITEDATA, &list);
  if (const int started = start(std::move(transfer)); started < 0) return started;
  if (const int done = run_to_end(); done < 0) return done;
  // A listing longer than size - 1 bytes is cut; the return is the length kept.
  return fill_buffer(buffer, list, size);
}

// Returns the index-th line of a listing, counted from 1, without its line end. "a.txt\r\nb.txt"
// with index 2 gives "b.txt" and 5 when size allows. An index of 0, below 0 or past the last line
// leaves the buffer empty and returns 0.
int FceEngine::fceExtract(std::string_view list, int index, std::string& buffer, int size) {
  buffer.clear();
  int line = 0;
  while (!list.empty()) {
    const auto end = list.find('\n');
    std::string_view piece = list.substr(0, end);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (++line == index) return fill_buffer(buffer, piece, size);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return 0;
}

}  // namespace transport
