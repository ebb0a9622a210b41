// A path in the test temporary folder that belongs to this process: tests run side by side in
// processes of their own, and must never read or replace each other's files.
#pragma once
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace support {

inline std::string ownTempPath(const std::string& name) {
  return ::testing::TempDir() + name + "." + std::to_string(::getpid());
}

}  // namespace support
