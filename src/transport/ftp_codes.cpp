/*
 * Gives the sentence for an FTP engine code. The FTP-only codes and the channel states come from
 * the local table, and every other code from the e-mail engine's texts. Wording that would name
 * the e-mail engine is replaced.
 */
#include "transport/ftp_codes.h"

#include <array>
#include <utility>

#include "transport/engine_codes.h"

namespace transport {

namespace {

constexpr std::array<std::pair<int, const char*>, 12> kTexts{{
    {kNotAttached, "The FTP engine is not attached"},
    {kBadChannel, "Only channel 0 exists in the FTP engine"},
    {kNotConnected, "No FTP connection is open"},
    {kFtpLocalFileMissing, "The file to upload cannot be read"},
    {kFtpLocalFolderMissing, "The local folder does not exist"},
    {kFtpServerFolderRefused, "The FTP server folder cannot be entered or created"},
    {kFtpStoreRefused, "The FTP server refused to store the file"},
    {kFtpRenameRefused, "The FTP server refused to give the uploaded file its final name"},
    {kFtpAborted, "The transfer was stopped"},
    {kFtpBusy, "A transfer is already running"},
    {kFtpServerCommandRefused, "The FTP server refused the command"},
    {kFtpLocalWriteFailed, "The downloaded file cannot be written"},
}};

}  // namespace

std::string ftp_error_text(int code) {
  for (const auto& [known, text] : kTexts) {
    if (known == code) return text;
  }
  std::string text = engine_error_text(code);
  // A code neither table knows, such as -99, reads "Unknown FTP engine error -99".
  if (text.starts_with("Unknown e-mail engine error")) return "Unknown FTP engine error " + std::to_string(code);
  // This code gets its own sentence, so the text names the FTP engine.
  if (code == kEngineNotLoaded) return "The FTP engine could not be loaded";
  return text;
}

}  // namespace transport
