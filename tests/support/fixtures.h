#pragma once

#include <cstdlib>
#include <filesystem>

namespace test_support {

// The folder of the sample files written by other programs (tables of an independent xBase
// runtime in xbase/, …) beside the checkout, or an empty path when this machine has none.
// $QV_FIXTURES names the folder instead.
inline std::filesystem::path fixtures_folder() {
  namespace fs = std::filesystem;
  if (const char* configured = std::getenv("QV_FIXTURES")) return configured;
  for (const fs::path& candidate : {fs::path(QV_SOURCE_DIR) / ".." / "shared" / "fixtures",
                                    fs::path(QV_SOURCE_DIR) / ".." / ".." / "shared" / "fixtures",
                                    fs::path("/work/shared/fixtures")}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate;
  }
  return {};
}

// The sample tables of the independent xBase runtime, or an empty path.
inline std::filesystem::path xbase_fixtures() {
  const std::filesystem::path root = fixtures_folder();
  std::error_code ec;
  if (root.empty() || !std::filesystem::exists(root / "xbase" / "README.md", ec)) return {};
  return root / "xbase";
}

}  // namespace test_support
