// A shell command as a user runs it: its exit status and what it printed on standard output.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace support {

struct CommandRun {
  int status = -1;  // the exit status; -1 when the command did not exit by itself
  std::string out;
};

inline CommandRun runCommand(const std::string& command) {
  CommandRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace support
