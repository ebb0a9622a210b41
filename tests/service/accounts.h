// Accounts of the platform's account service for the tests: one per level that matters.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "image/accounts.h"
#include "tests/support/tempname.h"

namespace rig {

inline void installAccounts() {
  // A file of this process's own: tests running side by side must not read each other's half-written
  // file (a correct login was then refused).
  const std::string path = support::ownTempPath("service_accounts.cfg");
  {
    std::ofstream out(path);
    out << "# name level hash\n";
    out << vx::accountLine("viewer", 1, "look", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("tech", 2, "tune-it", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("setter", 3, "set-it", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("engineer", 7, "save-it", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("service", 11, "s3rvice", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("boss", 15, "take-over", vx::AccountCost::Least) << "\n";
    out << vx::accountLine("gone", -1, "old", vx::AccountCost::Least) << "\n";
  }
  std::string error;
  const bool loaded = vx::loadAccounts(path, &error);
  std::remove(path.c_str());
  ASSERT_TRUE(loaded) << error;
  vx::publishAccountService();
}

}  // namespace rig
