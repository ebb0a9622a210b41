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
    out << "# name level hash\n";
    out << vx::accountLine("viewer", 1, "look", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("tech", 2, "tune-it", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("engineer", 7, "save-it", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("service", 11, "s3rvice", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("boss", 15, "take-over", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("gone", -1, "old", vx::AccountCost::Least) << "\n";
  }
  std::string error;
  ASSERT_TRUE(vx::loadAccounts(path, &error)) << error;
  vx::publishAccountService();
}

}  // namespace rig
