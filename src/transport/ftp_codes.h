#pragma once

#include <string>

namespace transport {

// The FTP engine's negative result codes. Codes that mean the same as the e-mail engine's
// (host not found, time-out, TLS, login, a dropped connection, …) keep the e-mail engine's
// numbers, so a code in E_FTP->ERROR reads like one in E_MSGS->ERR_TEXT; the FTP-only codes
// start at -50. New codes get new numbers: stored codes never change meaning.
inline constexpr int kFtpLocalFileMissing = -50;   // The file to upload cannot be opened for reading.
inline constexpr int kFtpLocalFolderMissing = -51; // The local folder does not exist or cannot be read.
inline constexpr int kFtpServerFolderRefused = -52;// The server folder cannot be entered or created.
inline constexpr int kFtpStoreRefused = -53;       // The server refused to store the file (rights, disk).
inline constexpr int kFtpRenameRefused = -54;      // The upload arrived, the rename to its final name was refused.
inline constexpr int kFtpAborted = -55;            // The transfer was stopped (fceAbort, a stop request).
inline constexpr int kFtpBusy = -56;               // A transfer is already running on the channel.
inline constexpr int kFtpServerCommandRefused = -57; // A folder or delete command was refused.
inline constexpr int kFtpLocalWriteFailed = -58;   // A downloaded file cannot be written locally.

// One clear sentence for an FTP engine code; the codes shared with the e-mail engine get the
// e-mail engine's sentences, and an unknown code "Unknown FTP engine error N". Never a password.
std::string ftp_error_text(int code);

}  // namespace transport
