// The account service stand-in: Argon2id hashes from a settings file, the result texts the service
// protocol reads, files it refuses, and checks made from tasks of a running emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "image/accounts.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "tests/support/tempname.h"

namespace {

using vx::AccountCost;

std::string write(const std::string& name, const std::string& text) {
  const std::string path = support::ownTempPath(name);
  std::ofstream(path) << text;
  return path;
}

TEST(Accounts, SettingsHoldHashesAndTheServiceAnswersByThem) {
  const std::string line = vx::accountLine("op", 11, "secret", AccountCost::Least);
  EXPECT_EQ(line.rfind("op 11 $argon2id$", 0), 0u) << line;
  EXPECT_EQ(line.find("secret"), std::string::npos);
  EXPECT_EQ(line.find(' ', 6), std::string::npos) << "the hash holds no blank";
  // Each line has a salt of its own.
  EXPECT_NE(vx::accountLine("op", 11, "secret", AccountCost::Least), line);
  ASSERT_TRUE(vx::loadAccounts(write("accounts_ok", "# service accounts\n" + line + "  # the operator\n" +
                                                        vx::accountLine("old", -1, "x", AccountCost::Least) + "\n\n"),
                               nullptr));
  EXPECT_EQ(QMGetAccountManagement(), 1);
  std::int32_t level = 0;
  EXPECT_EQ(QMPMGetAccountLevel("op", "secret", &level)[0], '0');
  EXPECT_EQ(level, 11);
  level = 0;
  EXPECT_EQ(QMPMGetAccountLevel("op", "Secret", &level)[0], '7');
  EXPECT_EQ(QMPMGetAccountLevel("op", "", &level)[0], '7');
  EXPECT_EQ(QMPMGetAccountLevel("nobody", "secret", &level)[0], '7');
  EXPECT_EQ(QMPMGetAccountLevel("old", "y", &level)[0], '7');
  EXPECT_EQ(QMPMGetAccountLevel("old", "x", &level)[0], '8');
  EXPECT_EQ(level, 0);
  vx::clearAccounts();
  EXPECT_EQ(QMGetAccountManagement(), 0);
  EXPECT_EQ(QMPMGetAccountLevel("op", "secret", &level)[0], '7');
}

// The hash with its memory and passes replaced ("m=..,t=..").
std::string withCost(const std::string& hash, const std::string& cost) {
  const std::size_t from = hash.find("m="), to = hash.find(",p=");
  return hash.substr(0, from) + cost + hash.substr(to);
}

TEST(Accounts, MalformedSettingsLoadNothing) {
  const std::string good = vx::accountLine("op", 11, "secret", AccountCost::Least);
  const std::string hash = good.substr(6);
  struct Case {
    std::string line;
    const char* says;
  };
  const Case cases[] = {
      {"op 11", "expected NAME LEVEL HASH"},
      {"op x " + hash, "expected NAME LEVEL HASH"},
      {"op 11x " + hash, "expected NAME LEVEL HASH"},
      {good + " extra", "expected NAME LEVEL HASH"},
      {std::string(41, 'n') + " 1 " + hash, "expected NAME LEVEL HASH"},
      {"op 11 " + hash.substr(0, hash.size() - 10), "expected NAME LEVEL HASH"},
      {"op 11 $argon2i" + hash.substr(9), "expected NAME LEVEL HASH"},
      {"op 11 " + std::string(64, 'a'), "expected NAME LEVEL HASH"},
      // The salted SHA-256 form of earlier settings files.
      {"op 11 00112233445566778899 " + std::string(64, 'a'), "old form NAME LEVEL SALT HASH"},
      // Costs every sign-in would pay: 3 GB, 512 MiB once, 2,000,000 passes, 256 MiB four times.
      {"op 11 " + withCost(hash, "m=3000000,t=1"), "more memory or passes than a sign-in may take"},
      {"op 11 " + withCost(hash, "m=524288,t=1"), "more memory or passes than a sign-in may take"},
      {"op 11 " + withCost(hash, "m=8,t=2000000"), "more memory or passes than a sign-in may take"},
      {"op 11 " + withCost(hash, "m=262144,t=4"), "more memory or passes than a sign-in may take"},
      // A second line of a name: the first would stay in force, the account never disabled nor its
      // password changed.
      {"op -1 " + hash, "account op already has line 1; an account has one line"},
      {vx::accountLine("op", 11, "changed", AccountCost::Least), "account op already has line 1"},
  };
  // svc account's cost, libsodium's moderate one, the argon2 program's and PHP's defaults.
  for (const char* cost : {"m=65536,t=2", "m=262144,t=3", "m=4096,t=3", "m=65536,t=4"})
    ASSERT_TRUE(vx::loadAccounts(write("accounts_cost", "op 11 " + withCost(hash, cost) + "\n"), nullptr)) << cost;
  // Names differ by case as at a sign-in.
  ASSERT_TRUE(vx::loadAccounts(write("accounts_case", good + "\nOP 3 " + hash + "\n"), nullptr));
  // A refused file leaves the accounts as they were: none of its own is taken.
  ASSERT_TRUE(vx::loadAccounts(write("accounts_before", vx::accountLine("was", 1, "w", AccountCost::Least) + "\n"),
                               nullptr));
  for (const Case& c : cases) {
    const std::string path = write("accounts_bad", good + "\n" + c.line + "\n");
    std::string error;
    EXPECT_FALSE(vx::loadAccounts(path, &error)) << c.line;
    EXPECT_EQ(error.rfind(path + ":2: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    std::int32_t level = 0;
    EXPECT_EQ(QMPMGetAccountLevel("op", "secret", &level)[0], '7') << c.line;
    EXPECT_EQ(QMPMGetAccountLevel("was", "w", &level)[0], '0') << c.line;
  }
  // A path with no file to read, or a folder, which opens as a file and reads as an empty one: no
  // accounts at all would refuse every sign-in without a word.
  const std::string folder = support::ownTempPath("accounts_folder");
  std::filesystem::create_directories(folder);
  for (const std::string& path : {support::ownTempPath("no_such_accounts"), folder}) {
    std::string error;
    EXPECT_FALSE(vx::loadAccounts(path, &error)) << path;
    EXPECT_EQ(error, "cannot read " + path);
    std::int32_t level = 0;
    EXPECT_EQ(QMPMGetAccountLevel("was", "w", &level)[0], '0') << path;
  }
  vx::clearAccounts();
}

// The service protocol knows levels 0 to 15, and a negative level disables an account. A higher
// level reached the session cut to its low byte: 271 as 15, 256 as 0.
TEST(Accounts, LevelsAboveFifteenAreRefused) {
  const std::string hash = vx::accountLine("op", 0, "secret", AccountCost::Least).substr(5);
  for (const int level : {-1, 0, 15, 16, 256, 271}) {
    SCOPED_TRACE(level);
    vx::clearAccounts();
    const std::string path = write("accounts_level", "op " + std::to_string(level) + " " + hash + "\n");
    std::string error;
    const bool loaded = vx::loadAccounts(path, &error);
    std::int32_t got = 0;
    const char answer = QMPMGetAccountLevel("op", "secret", &got)[0];
    if (level > 15) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(error, path + ":1: level " + std::to_string(level) +
                           " is above 15, the highest service level; a negative level disables the account");
      EXPECT_EQ(answer, '7');
    } else {
      EXPECT_TRUE(loaded) << error;
      EXPECT_EQ(answer, level < 0 ? '8' : '0');
      EXPECT_EQ(got, std::max(level, 0));
    }
  }
  vx::clearAccounts();
}

// Two tasks check passwords at once: each check gives the CPU up while it runs, and the other task
// must then get through the account table, not wait for it with the CPU in hand.
TEST(Accounts, TasksCheckPasswordsSideBySide) {
  ASSERT_TRUE(vx::loadAccounts(write("accounts_tasks", vx::accountLine("a", 3, "pa") + "\n" +
                                                           vx::accountLine("b", 5, "pb") + "\n"),
                               nullptr));
  vx::Emulator emu;
  struct Check {
    const char* user;
    const char* password;
    std::atomic<char> result{0};
    std::int32_t level = 0;
  } checks[] = {{"a", "pa"}, {"b", "pb"}, {"a", "pb"}};
  for (Check& c : checks)
    emu.spawn("tCheck", 10, [&c] { c.result = QMPMGetAccountLevel(c.user, c.password, &c.level)[0]; });
  auto done = [&] {
    for (const Check& c : checks)
      if (c.result == 0) return false;
    return true;
  };
  // How long the checks take is up to the host: the root waits on the wall clock, bounded.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < giveUp) vx::taskDelay(1);
  EXPECT_EQ(checks[0].result, '0');
  EXPECT_EQ(checks[0].level, 3);
  EXPECT_EQ(checks[1].result, '0');
  EXPECT_EQ(checks[1].level, 5);
  EXPECT_EQ(checks[2].result, '7');
  vx::clearAccounts();
}

}  // namespace
