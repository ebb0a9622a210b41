// Accounts of the platform's account service for the tests: one per level that matters.
#pragma once
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "image/accounts.h"

namespace rig {

inline void installAccounts() {
  const std::string path = ::testing::TempDir() + "service_accounts.cfg";
  {
    std::ofstream out(path);
    out << "# name level salt hash\n";
    out << vx::accountLine("viewer", 1, "look", "0123456789abcdef") << "\n";
    out << vx::accountLine("tech", 2, "tune-it", "1123456789abcdef") << "\n";
    out << vx::accountLine("engineer", 7, "save-it", "2123456789abcdef") << "\n";
    out << vx::accountLine("service", 11, "s3rvice", "3123456789abcdef") << "\n";
    out << vx::accountLine("boss", 15, "take-over", "4123456789abcdef") << "\n";
    out << vx::accountLine("gone", -1, "old", "5123456789abcdef") << "\n";
  }
  std::string error;
  ASSERT_TRUE(vx::loadAccounts(path, &error)) << error;
  vx::publishAccountService();
}

}  // namespace rig
