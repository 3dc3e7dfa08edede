/*
 * Reads the mail engine's TLS settings from section [Mail] of the program's own INI file and words
 * the start-up notices about them. verify_value is shared by read_mail_tls and mail_tls_notices,
 * so both judge the same trimmed VerifyCertificates text; each call reads the file again.
 */
#include "startup/config_files.h"

#include <fstream>
#include <string>

#include "base/text.h"
#include "data/private_profile.h"
#include "startup/command_line.h"

namespace startup {

namespace {

constexpr std::string_view kMailSection = "Mail";

std::string verify_value(const data::ProgramFolder& folder) {
  // The default "1" covers a missing file, section or key, and trimming lets " 0 " count as 0.
  return data::ALLTRIM(data::read_profile_string(own_ini_file(folder), kMailSection, "VerifyCertificates", "1"));
}

}  // namespace

std::filesystem::path own_ini_file(const data::ProgramFolder& folder) {
  return folder.find(data::UPPER(kProgramName) + ".INI");
}

MailTlsSetting read_mail_tls(const data::ProgramFolder& folder) {
  MailTlsSetting setting;
  // Only the exact text "0" turns verification off; values such as "no" or "2" keep it on, and
  // mail_tls_notices reports them.
  setting.verify_certificates = verify_value(folder) != "0";
  const std::string ca_file =
      data::ALLTRIM(data::read_profile_string(own_ini_file(folder), kMailSection, "CAFile", ""));
  // A CAFile name is resolved through the program folder's find; an empty one leaves ca_file
  // empty.
  if (!ca_file.empty()) setting.ca_file = folder.find(ca_file).string();
  return setting;
}

std::vector<std::string> mail_tls_notices(const data::ProgramFolder& folder, const MailTlsSetting& setting) {
  const std::string file = own_ini_file(folder).filename().string();
  std::vector<std::string> notices;
  const std::string verify = verify_value(folder);
  if (verify != "0" && verify != "1") {
    notices.push_back("MailServer Quarvelt: VerifyCertificates=" + verify + " in [Mail] of " + file +
                      " is neither 0 nor 1; mail servers' certificates are verified");
  }
  if (!setting.verify_certificates) {
    notices.push_back("MailServer Quarvelt: VerifyCertificates=0 in [Mail] of " + file +
                      ": mail servers' certificates are NOT verified (any certificate is accepted)");
  }
  // The CA file is checked only while verification is on, and opening an ifstream is the test of
  // whether it can be read.
  if (setting.verify_certificates && !setting.ca_file.empty() && !std::ifstream(setting.ca_file)) {
    notices.push_back("MailServer Quarvelt: the CAFile of [Mail] in " + file + ", " + setting.ca_file +
                      ", cannot be read; connections to mail servers over TLS will fail");
  }
  return notices;
}

}  // namespace startup
