/*
 * Locates the resource-script folder and reads its .rc files into a window system. The caller asks
 * default_resource_folder first and calls load_resources only when it returns a path. Read errors
 * are collected on a stream instead of stopping the load.
 */
#include "shell/main_resources.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "ui/platform/resource_script.h"

namespace shell {

namespace fs = std::filesystem;

fs::path default_resource_folder() {
  if (const char* env = std::getenv("QV_RESOURCE_DIR"); env && *env) return env;
  std::error_code ec;
  // When reading the link fails, ec stays set and the loop below never runs, so the result is
  // empty.
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  // A build tree finds the checkout's resources/ above it; an installed program (bin/) the
  // share/quarvelt/resources/ of its prefix, wherever the prefix was put.
  for (; !ec && !dir.empty(); dir = dir.parent_path()) {
    for (const fs::path& candidate : {dir / "resources", dir / "share" / "quarvelt" / "resources"}) {
      if (fs::exists(candidate / "frame.rc", ec)) return candidate;
    }
    // The root is its own parent, so without this stop the walk would never end.
    if (dir == dir.root_path()) break;
  }
  return {};
}

int load_resources(ui::platform::WindowSystem& windows, const fs::path& folder, std::ostream& err) {
  std::vector<fs::path> scripts;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".rc") scripts.push_back(entry.path());
  }
  // Directory order is unspecified; sorting fixes the load order by name.
  std::sort(scripts.begin(), scripts.end());
  int loaded = 0;
  for (const fs::path& script : scripts) {
    data::Result<ui::platform::ResourceScript> resources = ui::platform::ResourceScript::load(script);
    if (!resources) {
      err << resources.error().text << '\n';
      continue;
    }
    windows.add_resources(*resources);
    ++loaded;
  }
  return loaded;
}

}  // namespace shell
