#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

inline const std::string kProgram = std::string(QV_BINARY_DIR) + "/src/startup/quarvelt-mailserver";

// The program started with `arguments`, its standard error read line by line through a pipe.
class RunningProgram {
 public:
  // `extra_environment` holds further "NAME=value" entries.
  explicit RunningProgram(std::vector<std::string> arguments, const std::string& home,
                          std::vector<std::string> extra_environment = {}) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    arguments.insert(arguments.begin(), kProgram);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"HOMESHARE=" + home, "QV_RESOURCE_DIR=" + std::string(QV_SOURCE_DIR) + "/resources",
                                         "PATH=/usr/bin:/bin"};
    // The sanitizer build's settings (leak suppressions for system libraries) reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (posix_spawn(&m_pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    m_stderr = pipe_fds[0];
  }
  ~RunningProgram() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_stderr >= 0) ::close(m_stderr);
  }

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }

  // Reads standard error until a line contains `text`; false at the end of the output.
  bool wait_for_line(const std::string& text) {
    std::string line;
    char c;
    while (::read(m_stderr, &c, 1) == 1) {
      output += c;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.find(text) != std::string::npos) return true;
      line.clear();
    }
    return false;
  }

  // Collects standard error until it holds `text` or `limit` passes; whether it holds it.
  bool wait_for_text(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd readable{m_stderr, POLLIN, 0};
      if (::poll(&readable, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(m_stderr, buffer, sizeof buffer);
        if (got <= 0) return output.find(text) != std::string::npos;
        output.append(buffer, static_cast<std::size_t>(got));
      }
    }
    return true;
  }

  // Collects standard error until the program ends or `limit` passes: its wait status, or nothing
  // when it was still running (the destructor then kills it).
  std::optional<int> wait_at_most(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd readable{m_stderr, POLLIN, 0};
      if (::poll(&readable, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(m_stderr, buffer, sizeof buffer);
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
      }
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_stderr, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
        return status;
      }
    }
    return std::nullopt;
  }

  // Waits for the program to end; its wait status.
  int wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }

  std::string output;

 private:
  pid_t m_pid = -1;
  int m_stderr = -1;
};

}  // namespace test_support
