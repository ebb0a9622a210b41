// A path in a folder of the test temporary folder that belongs to this process: tests run side by
// side in processes of their own, must never read or replace each other's files, and must leave
// nothing behind (a run wrote a hundred megabytes there, and every run adds its own).
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace support {

// Made at the first path asked for, under a name no other process has had (a process id is used
// again, and a crashed or killed process leaves its folder behind), and removed with all in it
// when the process exits normally. A child forked without exec runs the same exit, while its
// parent may still be using the folder, so only the process that made it removes it.
class OwnTempFolder {
 public:
  OwnTempFolder() : owner_(::getpid()) {
    std::string pattern = ::testing::TempDir() + "vorn_tests.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      // Nothing a test writes could be kept: say why here, not in every test's own failure.
      std::fprintf(stderr, "cannot make a test folder %s: %s\n", pattern.c_str(), std::strerror(errno));
      std::abort();
    }
    path_ = std::string(name.data()) + "/";
  }
  OwnTempFolder(const OwnTempFolder&) = delete;
  OwnTempFolder& operator=(const OwnTempFolder&) = delete;
  ~OwnTempFolder() {
    if (::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t owner_;
  std::string path_;
};

inline std::string ownTempPath(const std::string& name) {
  static const OwnTempFolder folder;
  return folder.path() + name;
}

}  // namespace support
