/*
 * Translates folder names stored by Windows programs into paths on this machine. add() stores each
 * Windows prefix in upper case with backslashes and a closing backslash. resolve() puts the stored
 * text into the same form, takes the longest prefix it starts with, and looks the rest up below
 * that prefix's Linux folder.
 */
#include "data/windows_paths.h"

#include <cctype>

#include "data/private_profile.h"

namespace data {

namespace {

// Upper case with backslashes: the form prefixes are compared in.
std::string comparable(std::string_view text) {
  std::string result;
  // Only '/' is replaced, so a prefix and a stored name compare equal whatever the case or slash
  // kind: "f:/Quarvelt" becomes "F:\QUARVELT".
  for (const unsigned char c : text) result.push_back(c == '/' ? '\\' : static_cast<char>(std::toupper(c)));
  return result;
}

}  // namespace

bool is_windows_absolute(std::string_view stored) {
  if (stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) && stored[1] == ':') return true;
  // Two leading slashes of either kind count as a share, so "//SERVER" is Windows while "/srv" is
  // not.
  return stored.size() >= 2 && (stored[0] == '\\' || stored[0] == '/') && (stored[1] == '\\' || stored[1] == '/');
}

WindowsPathMap WindowsPathMap::read(const std::filesystem::path& ini) {
  WindowsPathMap map;
  for (int n = 1;; ++n) {
    const std::string windows = read_profile_string(ini, kWindowsPathsSection, "Windows" + std::to_string(n), "");
    const std::string linux_folder = read_profile_string(ini, kWindowsPathsSection, "Linux" + std::to_string(n), "");
    if (windows.empty() || linux_folder.empty()) break;
    map.add(windows, linux_folder);
  }
  return map;
}

void WindowsPathMap::add(std::string windows_prefix, std::filesystem::path linux_folder) {
  std::string prefix = comparable(windows_prefix);
  if (prefix.empty() || prefix.back() != '\\') prefix.push_back('\\');
  m_prefixes.push_back(Prefix{std::move(prefix), std::move(linux_folder)});
}

Result<std::filesystem::path> WindowsPathMap::resolve(const ProgramFolder& folder, std::string_view stored) const {
  if (stored.empty()) return folder.root();
  if (stored.front() == '/' && !is_windows_absolute(stored)) return std::filesystem::path(stored);
  if (!is_windows_absolute(stored)) return folder.find(stored);
  std::string wanted = comparable(stored);
  // The appended backslash lets a stored folder match its own prefix and keeps "F:\QUARVELT\" from
  // matching "F:\QUARVELTX".
  if (wanted.back() != '\\') wanted.push_back('\\');
  const Prefix* best = nullptr;
  for (const Prefix& prefix : m_prefixes) {
    if (wanted.starts_with(prefix.windows) && (!best || prefix.windows.size() > best->windows.size())) best = &prefix;
  }
  if (!best) {
    return unexpected(kFolderNotMapped, "The folder " + std::string(stored) +
                                            " is not mapped to a folder of this machine: add it to [" +
                                            std::string(kWindowsPathsSection) +
                                            "] of the program's settings file QUARVELT-MAILSERVER.INI");
  }
  // The rest is cut from the original text by the prefix length, clamped to the text's size.
  // "F:\QUARVELT" (11 bytes) against the prefix "F:\QUARVELT\" (12 bytes) leaves an empty rest, so
  // the Linux folder itself is returned.
  const std::string rest(stored.substr(std::min(stored.size(), best->windows.size())));
  if (rest.empty()) return best->linux_folder;
  return find_case_insensitive(best->linux_folder, rest);
}

}  // namespace data
