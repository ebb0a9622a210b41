// The account service stand-in: salted hashes from a settings file, the result texts the service
// protocol reads, and files it refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "image/accounts.h"
#include "image/sha256.h"

namespace {

std::string write(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

TEST(Sha256, MatchesTheStandardVectors) {
  auto hex = [](const vx::Sha256Digest& d) {
    std::string out;
    char two[3];
    for (auto b : d) {
      std::snprintf(two, sizeof two, "%02x", b);
      out += two;
    }
    return out;
  };
  vx::Sha256 empty;
  EXPECT_EQ(hex(empty.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  vx::Sha256 abc;
  abc.update("abc");
  EXPECT_EQ(hex(abc.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  vx::Sha256 two;
  two.update("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  EXPECT_EQ(hex(two.finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Accounts, SettingsHoldHashesAndTheServiceAnswersByThem) {
  const std::string line = vx::accountLine("op", 11, "secret", "00112233445566778899");
  EXPECT_EQ(line.find("secret"), std::string::npos);
  ASSERT_TRUE(vx::loadAccounts(write("accounts_ok", "# service accounts\n" + line + "\n" +
                                                        vx::accountLine("old", -1, "x", "aabbccddeeff0011") + "\n\n"),
                               nullptr));
  EXPECT_EQ(QMGetAccountManagement(), 1);
  std::int32_t level = 0;
  EXPECT_EQ(QMPMGetAccountLevel("op", "secret", &level)[0], '0');
  EXPECT_EQ(level, 11);
  EXPECT_EQ(QMPMGetAccountLevel("op", "Secret", &level)[0], '7');
  EXPECT_EQ(QMPMGetAccountLevel("nobody", "secret", &level)[0], '7');
  EXPECT_EQ(QMPMGetAccountLevel("old", "x", &level)[0], '8');
  vx::clearAccounts();
  EXPECT_EQ(QMGetAccountManagement(), 0);
  EXPECT_EQ(QMPMGetAccountLevel("op", "secret", &level)[0], '7');
}

TEST(Accounts, MalformedSettingsLoadNothing) {
  const std::string good = vx::accountLine("op", 11, "secret", "00112233445566778899");
  const std::string bad[] = {"op 11\n", "op x salt0123456789ab " + std::string(64, '0') + "\n",
                             "op 11 short " + std::string(64, '0') + "\n", "op 11 0011223344556677 abcd\n",
                             good + " extra\n"};
  for (const std::string& text : bad) {
    std::string error;
    EXPECT_FALSE(vx::loadAccounts(write("accounts_bad", good + "\n" + text), &error)) << text;
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
  }
  EXPECT_FALSE(vx::loadAccounts(::testing::TempDir() + "no_such_accounts", nullptr));
}

}  // namespace
