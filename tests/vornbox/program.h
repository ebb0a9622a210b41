// The host programs as a user runs them, from a test: a child process whose console is read as it
// comes (so that it never waits on a full pipe), a free loopback port to move the controller's
// servers to, and the service tool on one connection, driven a command at a time.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command.h"

extern char** environ;

namespace vornboxtest {

class Process {
 public:
  // `environment` adds NAME=VALUE entries to the test's own; with `input` the child reads a pipe
  // the test writes (send), else /dev/null.
  Process(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& environment = {}, bool input = false) {
    int out[2], in[2] = {-1, -1};
    if (::pipe(out) != 0 || (input && ::pipe(in) != 0)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (input) {
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
      posix_spawn_file_actions_addclose(&actions, in[1]);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(environment);
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (input) {
      ::close(in[0]);
      input_ = in[1];
    }
    reader_ = std::thread([this, fd = out[0]] {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(m_);
        out_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
      }
      ::close(fd);
      std::lock_guard<std::mutex> lock(m_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~Process() { stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits until the console shows the text after its first `from` bytes; false when the program
  // ended without it.
  bool waitFor(const std::string& text, std::size_t from = 0) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return ended_ || out_.find(text, from) != std::string::npos; });
    return out_.find(text, from) != std::string::npos;
  }
  std::string out() {
    std::lock_guard<std::mutex> lock(m_);
    return out_;
  }
  std::size_t length() {
    std::lock_guard<std::mutex> lock(m_);
    return out_.size();
  }
  // Writes to the child's standard input; false when it no longer reads.
  bool send(const std::string& text) {
    if (input_ < 0) return false;
    std::size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(input_, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Ends it at once, as a power failure would.
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    stop();
  }
  // Stops it as an operator does; its exit status (-1 when it did not exit by itself).
  int stop() {
    if (input_ >= 0) {
      ::close(input_);
      input_ = -1;
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  int input_ = -1;
  std::thread reader_;
  std::mutex m_;
  std::condition_variable changed_;
  std::string out_;
  bool ended_ = false;
};

// The host program.
class Program : public Process {
 public:
  explicit Program(const std::vector<std::string>& args) : Process(VORNBOX_BIN, args) {}
};

inline int freePort() {
  const support::CommandRun r = support::runCommand("bash '" FREE_PORT_SCRIPT "'");
  return r.status == 0 ? std::stoi(r.out) : -1;
}

}  // namespace vornboxtest
