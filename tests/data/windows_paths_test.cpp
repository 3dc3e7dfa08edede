#include "data/windows_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace data {
namespace {

TEST(WindowsPathMap, ReadsItsNumberedPairsFromTheSettingsFileAndTheLongestPrefixWins) {
  test_support::TempFolder folder{"paths"};
  std::filesystem::create_directories(folder / "q" / "Mail");
  std::ofstream(folder / "QUARVELT-MAILSERVER.INI")
      << "[WindowsPaths]\r\nWindows1=F:\\QUARVELT\\\r\nLinux1=" << (folder / "q").string()
      << "\r\nWindows2=F:\\QUARVELT\\TEMP\r\nLinux2=/srv/temp\r\n"
      << "Windows4=H:\\\r\nLinux4=/srv/h\r\n";  // After a gap: not read.
  const WindowsPathMap map = WindowsPathMap::read(folder / "QUARVELT-MAILSERVER.INI");
  const ProgramFolder site(folder.path());
  struct Case {
    const char* stored;
    std::string expected;  // "" for an error.
  };
  const Case kCases[] = {
      {"F:\\QUARVELT\\MAIL\\", (folder / "q" / "Mail").string()},  // The rest takes the spelling found.
      {"f:/quarvelt/temp/x.pdf", "/srv/temp/x.pdf"},              // Longest prefix; any case, any slash.
      {"F:\\QUARVELTX\\", ""},                                    // A prefix ends at a separator.
      {"H:\\DATOS\\", ""},                                        // Pairs after a gap are not read.
      {"HTML\\", (folder / "HTML").string()},                     // Relative: the program folder.
      {"/srv/otro/", "/srv/otro/"},                               // A Linux path as it is.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    const Result<std::filesystem::path> resolved = map.resolve(site, c.stored);
    if (c.expected.empty()) {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().code, kFolderNotMapped);
      EXPECT_NE(resolved.error().text.find(c.stored), std::string::npos) << resolved.error().text;
      EXPECT_NE(resolved.error().text.find("[WindowsPaths]"), std::string::npos);
    } else {
      ASSERT_TRUE(resolved) << resolved.error().text;
      EXPECT_EQ(resolved->string(), c.expected);
    }
  }
}

}  // namespace
}  // namespace data
