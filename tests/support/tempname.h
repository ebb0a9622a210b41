// A path in a folder of the test temporary folder that belongs to this process: tests run side by
// side in processes of their own, must never read or replace each other's files, and must leave
// nothing behind (a run wrote a hundred megabytes there, and every run adds its own).
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace support {

// Made at the first path asked for and removed, with all in it, when the process ends. A child
// forked without exec ends without removing its parent's folder.
class OwnTempFolder {
 public:
  OwnTempFolder() : owner_(::getpid()), path_(::testing::TempDir() + "vorn_tests." + std::to_string(owner_) + "/") {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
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
