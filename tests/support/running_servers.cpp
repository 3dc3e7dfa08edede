#include "running_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace test_support {

namespace {

std::map<std::string, std::string> read_env(const std::string& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

bool accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Scripts and folders of the servers this program started itself, stopped at its end.
std::vector<std::pair<std::string, std::string>>& started() {
  static std::vector<std::pair<std::string, std::string>> servers;
  return servers;
}

void stop_started() {
  for (const auto& [script, folder] : started()) {
    const std::string command = "/usr/bin/python3 " + script + " stop " + folder + " >/dev/null 2>&1";
    static_cast<void>(std::system(command.c_str()));
  }
}

}  // namespace

std::map<std::string, std::string> running_servers(const std::string& folder, const std::string& script,
                                                    const std::string& env_file,
                                                    const std::vector<std::string>& probe_keys) {
  const std::string file = folder + "/" + env_file;
  std::map<std::string, std::string> values = read_env(file);
  bool running = true;
  for (const std::string& key : probe_keys) {
    running = running && values.count(key) && accepts(std::stoi(values[key]));
  }
  if (running) return values;
  const std::string command = "/usr/bin/python3 " + script + " start " + folder + " >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot start the servers of " + script + " in " + folder);
  if (started().empty()) std::atexit(stop_started);
  started().emplace_back(script, folder);
  return read_env(file);
}

std::string server_value(const std::map<std::string, std::string>& values, const std::string& env_file,
                         const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end()) throw std::runtime_error(env_file + " has no " + key);
  return found->second;
}

}  // namespace test_support
