#include "startup/config_files.h"

#include <gtest/gtest.h>
#include <fstream>

#include "support/temp_folder.h"

namespace startup {
namespace {

namespace fs = std::filesystem;

TEST(ConfigFiles, OwnIniLivesInTheProgramFolder) {
  const test_support::TempFolder folder_made("qv_own");
  const fs::path& root = folder_made.path();
  const data::ProgramFolder folder(root);
  EXPECT_EQ(own_ini_file(folder), root / "QUARVELT-MAILSERVER.INI");
  std::ofstream(root / "Quarvelt-MailServer.ini") << "[FRAME]\n";
  EXPECT_EQ(own_ini_file(folder), root / "Quarvelt-MailServer.ini");  // An existing file keeps its spelling.
}

}  // namespace
}  // namespace startup
