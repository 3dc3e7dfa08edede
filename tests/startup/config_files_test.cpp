/*
 * Tests where the program's settings file is found and how its Mail section sets certificate
 * verification and a CA file. read_mail_tls parses the file into a MailTlsSetting, and
 * mail_tls_notices turns that setting into the log lines shown about it; each case rewrites the
 * file before both run.
 */
#include "startup/config_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace startup {
namespace {

namespace fs = std::filesystem;

TEST(ConfigFiles, OwnIniLivesInTheProgramFolder) {
  const test_support::TempFolder folder_made("qv_own");
  const fs::path& root = folder_made.path();
  const data::ProgramFolder folder(root);
  // With no file present, the upper-case name in the program folder is returned.
  EXPECT_EQ(own_ini_file(folder), root / "QUARVELT-MAILSERVER.INI");
  std::ofstream(root / "Quarvelt-MailServer.ini") << "[FRAME]\n";
  EXPECT_EQ(own_ini_file(folder), root / "Quarvelt-MailServer.ini");  // An existing file keeps its spelling.
}

TEST(ConfigFiles, MailCertificateSettingsAndWhatTheLogSaysOfThem) {
  const test_support::TempFolder folder_made("qv_mail_tls");
  const fs::path& root = folder_made.path();
  const data::ProgramFolder folder(root);
  fs::create_directories(root / "certs");
  // The only certificate on disk, in mixed case, so a differently cased path in the settings must
  // still resolve to it.
  std::ofstream(root / "certs" / "Hotel.pem") << "-----BEGIN CERTIFICATE-----\n";
  struct Case {
    const char* what;
    std::string ini;  // Empty: no settings file at all.
    bool verify;
    std::string ca_file;
    std::vector<std::string> notices;  // A piece of each line, in order.
  };
  // Section and key names match regardless of case, and a relative CA path is joined to the
  // program folder. A path to a file that does not exist is still returned and only reported in a
  // notice.
  const Case cases[] = {
      {"no settings file: the system's store, verified", "", true, "", {}},
      {"another section only", "[FRAME]\r\nCAFile=x.pem\r\n", true, "", {}},
      {"CA file relative to the program folder, found regardless of case",
       "[Mail]\r\nCAFile = certs/hotel.PEM\r\n", true, (root / "certs/Hotel.pem").string(), {}},
      {"absolute CA file, section and key in other cases", "[MAIL]\ncafile=" + (root / "certs/Hotel.pem").string() + "\n",
       true, (root / "certs/Hotel.pem").string(), {}},
      {"verification off is said", "[Mail]\r\nVerifyCertificates=0\r\n", false, "", {"NOT verified"}},
      {"verification on explicitly", "[Mail]\r\nVerifyCertificates=1\r\n", true, "", {}},
      {"a value other than 0 or 1 keeps verification on and is said", "[Mail]\r\nVerifyCertificates=no\r\n", true,
       "", {"VerifyCertificates=no", "neither 0 nor 1"}},
      {"a CA file that is not there is said", "[Mail]\r\nCAFile=certs/missing.pem\r\n", true,
       (root / "certs/missing.pem").string(), {"missing.pem", "cannot be read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a settings file; the file is written in binary so the \r\n line
    // ends reach the parser as written.
    fs::remove(root / "QUARVELT-MAILSERVER.INI");
    if (!c.ini.empty()) std::ofstream(root / "QUARVELT-MAILSERVER.INI", std::ios::binary) << c.ini;
    const MailTlsSetting setting = read_mail_tls(folder);
    EXPECT_EQ(setting.verify_certificates, c.verify);
    EXPECT_EQ(setting.ca_file, c.ca_file);
    const std::vector<std::string> notices = mail_tls_notices(folder, setting);
    std::string all;
    for (const std::string& line : notices) all += line + "\n";
    // Each expected piece must occur at or after where the previous one was found, so the order of
    // the notices is checked as well as their text.
    size_t at = 0;
    for (const std::string& piece : c.notices) {
      const size_t found = all.find(piece, at);
      EXPECT_NE(found, std::string::npos) << piece << "\nin: " << all;
      if (found != std::string::npos) at = found;
    }
    // A case that expects no notices demands an empty list, not just the absence of some text.
    if (c.notices.empty()) EXPECT_TRUE(notices.empty()) << all;
  }
}

}  // namespace
}  // namespace startup
