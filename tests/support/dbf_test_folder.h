#pragma once

#include <filesystem>

#include "support/fixtures.h"
#include "support/temp_folder.h"

namespace data::testing {

using TestFolder = test_support::TempFolder;
using test_support::xbase_fixtures;

// Copies one fixture set's table files into `folder`, so a test may write to them.
inline void copy_fixture_set(const std::filesystem::path& set, const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(set)) {
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
}

}  // namespace data::testing
