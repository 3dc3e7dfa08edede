#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transport/curl_transfer.h"

namespace transport {

// Parameter numbers of fceSetInteger / fceGetInteger / fceSetString.
enum FceParameter : int {
  kFceConnectMillis = 3,    // Connect, TLS handshake, greeting and login time-out (default 15000).
  kFceBlocking = 6,         // 1 (default): fcePutFile returns when done; 0: it starts, fceDriver finishes.
  kFceStallMillis = 13,     // Longest silence of the server inside a transfer or command (default 15000).
  kFceTotalSeconds = 14,    // Longest single transfer in seconds (default 3600).
  kFcePort = 20,            // Server port (0: 21, or the port written in the host as "name:port").
  kFceTlsMode = 21,         // 1 (default): explicit TLS whenever offered; 2: TLS required; 0: never.
  kFceVerifyTls = 22,       // 1 (default): the certificate must be trusted; 0: accept any.
  kFceCaFile = 23,          // String: an extra trusted certificate file (PEM).
  kFcePassive = 24,         // 1 (default): passive data connections; 0: active.
  kFceBytesSent = 30,       // Read only: bytes of the current (or last) upload sent so far.
};

// The FTP engine: one channel (0), one server connection at a time, every call a signed code,
// negative on failure (ftp_codes.h; fceErrorText explains them). Built on libcurl's multi
// interface: an upload started with parameter 6 at 0 moves one step per fceDriver call, so the
// caller can keep the window system's messages flowing in between. Other calls run to the end,
// calling the idle callback (set_idle) between network waits of at most 100 ms; the callback can
// stop them.
//
// Files go up under a temporary name in the server folder and are renamed to their final name
// only after the last byte was accepted, so a reader on the server never sees half a file under
// the name it waits for. The password is kept in memory only; no text the engine gives names it.
class FceEngine {
 public:
  FceEngine();
  ~FceEngine();
  FceEngine(const FceEngine&) = delete;
  FceEngine& operator=(const FceEngine&) = delete;

  // Initialises libcurl. ≥ 0 when ready; kBadChannel unless 1 channel is asked for.
  int fceAttach(int channels, std::int32_t attach_value);
  // The sentence for `code` in `buffer`, at most size - 1 bytes; returns its length. For the
  // code of the last failure it carries the failure's detail (libcurl's message, the file).
  int fceErrorText(int channel, int code, std::string& buffer, int size) const;
  // Closes any connection and releases libcurl; the engine must be attached again to be used.
  int fceRelease();

  // Connects and logs in now, so that a wrong password or a dead server is known at once.
  // `host` is a name or address, optionally "name:port" or "ftp://name:port". The server folder
  // goes back to the login folder.
  int fceConnect(int channel, std::string_view host, std::string_view user, std::string_view password);
  // Ends the session (QUIT) and forgets the server; ≥ 0 also when none was open.
  int fceClose(int channel);
  // Stops a running transfer; its connection is dropped. ≥ 0 also when none was running.
  int fceAbort(int channel);
  // One step of the running upload: > 0 while it runs (after waiting at most 100 ms for the
  // network), 0 once it is complete, a negative code when it failed. 0 when nothing runs.
  int fceDriver(int channel);

  int fceGetInteger(int channel, int parameter) const;
  int fceSetInteger(int channel, int parameter, int value);
  int fceGetString(int channel, int parameter, std::string& buffer, int size) const;
  int fceSetString(int channel, int parameter, std::string_view value);

  // The names in the server folder, one per line (CR LF), in `buffer` (at most size - 1 bytes).
  int fceGetList(int channel, std::string& buffer, int size);
  // The `index`-th line (from 1) of a list fceGetList gave; its length, 0 past the end.
  static int fceExtract(std::string_view list, int index, std::string& buffer, int size);

  int fceGetLocalDir(int channel, std::string& buffer, int size) const;
  // The folder files are read from and written to; kFtpLocalFolderMissing when it is not one.
  int fceSetLocalDir(int channel, std::string_view folder);
  int fceGetServerDir(int channel, std::string& buffer, int size) const;
  // The server folder of the next transfers, relative to the login folder unless it starts with
  // "/"; created when an upload needs it. Backslashes count as "/".
  int fceSetServerDir(int channel, std::string_view folder);
  int fceMakeServerDir(int channel, std::string_view folder);
  int fceDelServerDir(int channel, std::string_view folder);
  int fceDelFile(int channel, std::string_view name);
  // Downloads a file of the server folder into the local folder (through a temporary name).
  int fceGetFile(int channel, std::string_view name);
  // Uploads a file of the local folder into the server folder. With parameter 6 at 1 it returns
  // when done; at 0 it returns 0 once started, and fceDriver runs it.
  int fcePutFile(int channel, std::string_view name);
  // 'B' (binary, the default) or 'A' (text), as a character code.
  int fceSetMode(int channel, int mode);

  // Called between network waits of the calls that run to the end; answering false stops the
  // call with kFtpAborted. Not part of the engine's call contract: the program's hook for its
  // message pump and its stop request.
  void set_idle(std::function<bool()> idle) { m_idle = std::move(idle); }

 private:
  struct Transfer;
  int fail(int code, std::string detail = {});
  int check(int channel, bool need_connection) const;
  std::string url_for(std::string_view name) const;
  CurlEasy new_handle() const;
  int start(std::unique_ptr<Transfer> transfer);
  int finish(CURLcode rc);
  int run_to_end();
  int command(std::vector<std::string> commands);
  int code_for(CURLcode rc, std::string_view detail) const;

  bool m_attached = false;
  bool m_connected = false;
  std::string m_host;
  int m_host_port = 0;  // Written in the host.
  std::string m_user;
  std::string m_password;
  std::string m_local_dir = ".";
  std::string m_server_dir;
  bool m_binary = true;
  int m_connect_millis = 15000;
  int m_stall_millis = 15000;
  int m_total_seconds = 3600;
  int m_port = 0;
  int m_tls_mode = 1;
  bool m_verify_tls = true;
  std::string m_ca_file;
  bool m_passive = true;
  bool m_blocking = true;
  bool m_used_tls = false;
  std::function<bool()> m_idle;

  struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  std::unique_ptr<CURLM, MultiCleanup> m_multi;  // Keeps the server connection between transfers.
  std::unique_ptr<Transfer> m_transfer;          // The running transfer, if any.
  std::int64_t m_bytes_sent = 0;
  int m_last_code = 0;
  std::string m_last_text;
};

}  // namespace transport
