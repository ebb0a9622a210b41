// The svc command-line tool as a user runs it against the controller of the test.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "image/emulator.h"
#include "tests/support/command.h"

// Runs the tool off the CPU, so that the controller's tasks go on while the test task waits.
inline support::CommandRun svcTool(const std::string& args, const std::string& environment = "") {
  support::CommandRun r;
  vx::runOffCpu([&] { r = support::runCommand(environment + " '" SVC_TOOL "' " + args + " 2>&1 </dev/null"); });
  return r;
}

// The tool driven line by line over its standard input, as another program drives it over time;
// its standard output and error come back through one pipe. Every wait for the tool is off the
// CPU, so the controller goes on meanwhile.
class SvcSession {
 public:
  SvcSession(const std::string& args, const std::string& environment) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string command = environment + " exec '" SVC_TOOL "' " + args + " 2>&1";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~SvcSession() {
    if (pid_ > 0) finish();
    if (from_ >= 0) ::close(from_);
  }
  SvcSession(const SvcSession&) = delete;
  SvcSession& operator=(const SvcSession&) = delete;

  void send(const std::string& line) {
    const std::string text = line + "\n";
    vx::runOffCpu([&] { (void)!::write(to_, text.data(), text.size()); });
  }
  // The next line the tool prints, without its line feed ("" once it has ended).
  std::string line() {
    std::string text;
    vx::runOffCpu([&] {
      char c;
      while (::read(from_, &c, 1) == 1 && c != '\n') text += c;
    });
    return text;
  }
  // Closes the tool's input and waits for it to end: its exit status (-1 when it did not exit).
  int finish() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
    int status = 0;
    vx::runOffCpu([&] { ::waitpid(pid_, &status, 0); });
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};
