#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_support {

// The KEY=VALUE lines a server script of this folder wrote into `folder`/`env_file`, once its
// servers run. Under CTest a fixture test started them; when they are not running (a test program
// started by hand) `script` starts them here and they are stopped when the program ends. The
// servers count as running when every port named by `probe_keys` accepts a connection. Throws
// std::runtime_error when they cannot be started.
std::map<std::string, std::string> running_servers(const std::string& folder, const std::string& script,
                                                    const std::string& env_file,
                                                    const std::vector<std::string>& probe_keys);

// The value of `key` in `values`; throws std::runtime_error naming `env_file` when it is missing.
std::string server_value(const std::map<std::string, std::string>& values, const std::string& env_file,
                         const std::string& key);

}  // namespace test_support
