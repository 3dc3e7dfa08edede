#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "data/program_folder.h"

namespace data {

// The suite's Windows programs store folders in the shared tables as they see them: with a drive
// letter ("F:\QUARVELT\TEMP\") or a share ("\\SERVER\QUARVELT\TEMP\"). This table says where each
// such prefix is mounted here. It is read from the program's settings file, section [WindowsPaths],
// as numbered pairs, the longest matching prefix winning:
//
//   [WindowsPaths]
//   Windows1=F:\QUARVELT\      (a drive letter)
//   Linux1=/srv/quarvelt/
//   Windows2=\\SERVER\QUARVELT\  (a share)
//   Linux2=/srv/quarvelt/
//
// Prefixes match without regard to case or to the kind of slash; the rest of the stored folder is
// looked up below the Linux folder regardless of case, as a share mounted from Windows keeps its
// own spelling.
class WindowsPathMap {
 public:
  WindowsPathMap() = default;
  // The pairs of [WindowsPaths] in `ini`; none when the file or the section is missing. A pair
  // missing either half ends the list there.
  static WindowsPathMap read(const std::filesystem::path& ini);

  void add(std::string windows_prefix, std::filesystem::path linux_folder);

  // Where a folder or file stored in a table is: a relative one below `folder` (never the process's
  // current folder), regardless of case; a Linux absolute one as it is; a drive-letter or share one through the table.
  // An Error (kFolderNotMapped) naming the stored text when no prefix of the table matches it.
  [[nodiscard]] Result<std::filesystem::path> resolve(const ProgramFolder& folder, std::string_view stored) const;

 private:
  struct Prefix {
    std::string windows;  // Upper case, backslashes, ending in one.
    std::filesystem::path linux_folder;
  };
  std::vector<Prefix> m_prefixes;
};

// The section of the program's settings file that holds the table.
inline constexpr std::string_view kWindowsPathsSection = "WindowsPaths";
// The error code of a drive-letter or share folder that no prefix maps.
inline constexpr int kFolderNotMapped = -35;

// Whether `stored` is a Windows absolute name: "X:" followed by anything, or "\\" / "//" (a share).
bool is_windows_absolute(std::string_view stored);

}  // namespace data
