/*
 * Checks how command lines become an options value, and how the access code file is read.
 * parseOptions yields either a filled result or nothing plus a message in `error`, so the tests
 * assert the result before looking inside it. One test covers accepted lines and the defaults, one
 * the refused lines and the wording of some refusals. The last separates the two steps for access
 * codes: the option gives a path, and readAccessCodes then opens that file and fills an array the
 * caller owns.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "vornbox/access_codes.h"
#include "vornbox/options.h"
#include "tests/support/tempname.h"

namespace {

TEST(VornboxOptions, AcceptsTheDocumentedOptions) {
  std::string error;
  auto opts = parseOptions(
      {"--app-dir", "/tmp/apps", "--virtual-time", "--port-map", "502=1502,666=1666", "--run-for", "60", "--quiet", "--sim-turbine"},
      error);
  ASSERT_TRUE(opts) << error;
  EXPECT_EQ(opts->appDir, "/tmp/apps");
  EXPECT_TRUE(opts->virtualTime);
  // Each pair reads controller port = host port, so 502=1502 is stored under the key 502.
  EXPECT_EQ(opts->portMap, (std::map<int, int>{{502, 1502}, {666, 1666}}));
  EXPECT_EQ(opts->runForSeconds, 60);
  EXPECT_TRUE(opts->quiet);
  EXPECT_TRUE(opts->simTurbine);
  // An empty command line is valid. Its result is kept for the default checks further down, which
  // stand beside the options that change them.
  auto defaults = parseOptions({}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->appDir, "./var/Applications");
  EXPECT_FALSE(defaults->virtualTime);
  EXPECT_FALSE(defaults->simTurbine);
  // Servers listen on the host alone unless told otherwise; no service accounts by default.
  EXPECT_EQ(defaults->listenAddress, "127.0.0.1");
  EXPECT_TRUE(defaults->accountsFile.empty());
  auto open = parseOptions({"--listen", "0.0.0.0", "--accounts", "/etc/vornbox/accounts"}, error);
  ASSERT_TRUE(open) << error;
  EXPECT_EQ(open->listenAddress, "0.0.0.0");
  EXPECT_EQ(open->accountsFile, "/etc/vornbox/accounts");
  // The plant: silent but for the peers mapped, unless the host's network is asked for.
  EXPECT_TRUE(defaults->peerMap.empty());
  EXPECT_FALSE(defaults->hostNetwork);
  auto plant = parseOptions({"--peer-map", "192.168.1.20:502=127.0.0.1:1502,192.168.1.21:502=10.0.0.7:502", "--host-network"}, error);
  ASSERT_TRUE(plant) << error;
  EXPECT_EQ(plant->peerMap, (std::map<vx::NetEndpoint, vx::NetEndpoint>{{{0xC0A80114, 502}, {0x7F000001, 1502}},
                                                                       {{0xC0A80115, 502}, {0x0A000007, 502}}}));
  EXPECT_TRUE(plant->hostNetwork);
}

TEST(VornboxOptions, RefusesBadCommandLines) {
  // Each inner list is one whole command line. Among the port rows, 70000 is past 65535, the
  // highest port number, and 15o2 has a letter among its digits.
  const std::vector<std::vector<std::string>> bad = {
      {"--app-dir"},         {"--app-dir", ""},          {"--port-map", "502"},       {"--port-map", "502=0"},
      {"--port-map", "x=1"}, {"--port-map", "70000=1"},  {"--port-map", ""},          {"--bogus"},
      {"--port-map", ","},   {"--port-map", "502=15o2"}, {"--run-for", "0"}, {"--run-for", "1.5"}, {"--run-for"},
      {"--listen", "localhost"}, {"--listen", "1.2.3"},    {"--listen"},  {"--accounts", ""},
      // Addresses no server could bind: a part past 255, a fifth part.
      {"--listen", "300.1.2.3"}, {"--listen", "0.0.0.01502"}, {"--listen", "1.2.3.4.5"},
      {"--peer-map", ""}, {"--peer-map", "192.168.1.20:502"}, {"--peer-map", "192.168.1.20=127.0.0.1:1502"},
      {"--peer-map", "192.168.1.20:502=127.0.0.1"}, {"--peer-map", "192.168.1.256:502=127.0.0.1:1502"},
      {"--peer-map", "192.168.1.20:0=127.0.0.1:1502"}, {"--peer-map", "host:502=127.0.0.1:1502"}, {"--peer-map"},
      // A port or address mapped twice: one of its two places would be dropped.
      {"--port-map", "666=1666,666=1777"}, {"--port-map", "666=1666", "--port-map", "502=1502,666=1666"},
      {"--peer-map", "192.168.1.20:502=127.0.0.1:1502,192.168.1.20:502=127.0.0.1:1503"},
      {"--can-log"}, {"--can-log", ""}, {"--build-stamp", ""}, {"--build-stamp", std::string(40, 'x')},
      // Past the characters a pair compares: two such stamps would pair as one application.
      {"--build-stamp", "Thu Mar 28 15:19:14 2024 build B"},
      // A pair's controller needs its unit, its pair file and its relay, in virtual time.
      {"--virtual-time", "--pair", "2", "--pair-file", "p", "--pair-relay", "4000"},
      {"--virtual-time", "--pair", "0", "--pair-relay", "4000"},
      {"--virtual-time", "--pair", "1", "--pair-file", "p"},
      {"--pair", "0", "--pair-file", "p", "--pair-relay", "4000"},
      {"--virtual-time", "--pair", "0", "--pair-file", "p", "--pair-relay", "0"}};
  for (const auto& args : bad) {
    // A fresh string for each line, so a message found below must come from this call. The failure
    // text uses args.back(), which needs every row to have at least one element.
    std::string error;
    EXPECT_FALSE(parseOptions(args, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // The repeated 666 is split by 502, so the repeat must be found across the whole list and not
  // just between neighbours.
  EXPECT_FALSE(parseOptions({"--port-map", "666=1666,502=1502,666=1777"}, error));
  EXPECT_EQ(error, "port 666 mapped twice");
  // 25 characters is one past the limit; the date text accepted below is exactly 24.
  EXPECT_FALSE(parseOptions({"--build-stamp", std::string(25, 'x')}, error));
  EXPECT_EQ(error, "--build-stamp needs a text of 1 to 24 characters");
  EXPECT_TRUE(parseOptions({"--build-stamp", "Thu Mar 28 15:19:14 2024"}, error)) << error;
}

TEST(VornboxOptions, AccessCodesComeFromTheirFile) {
  std::string error;
  auto opts = parseOptions({"--access-codes", "/etc/codes"}, error);
  ASSERT_TRUE(opts) << error;
  EXPECT_EQ(opts->accessCodesFile, "/etc/codes");
  EXPECT_FALSE(parseOptions({"--access-codes"}, error));

  const std::string path = support::ownTempPath("vornbox_access_codes");
  struct Case {
    const char* contents;
    bool good;
  };
  // A good file has six numbers parted by spaces or line ends, and 0009 reads as 9. The value
  // 12345 would fit in 16 bits, so its refusal shows a tighter bound than the array's type.
  const Case cases[] = {
      {"1234 2345 3456\n4567 5678 0009\n", true}, {"1 2 3 4 5", false},  {"1 2 3 4 5 6 7", false},
      {"1 2 3 4 5 12345", false},                  {"1 2 3 4 5 -6", false}, {"1 2 3 4 5 x", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.contents);
    // The unnamed stream closes at the end of this statement, so the text is on file before
    // readAccessCodes opens it. Each case overwrites the one before.
    std::ofstream(path) << k.contents;
    std::uint16_t codes[kAccessCodeCount] = {};
    EXPECT_EQ(readAccessCodes(path, codes, error), k.good);
    if (k.good) {
      EXPECT_EQ(codes[0], 1234);
      EXPECT_EQ(codes[5], 9);
    } else {
      EXPECT_EQ(error.find("12345"), std::string::npos) << "the file's contents are never repeated";
    }
  }
  std::uint16_t codes[kAccessCodeCount];
  EXPECT_FALSE(readAccessCodes(path + ".missing", codes, error));
}

}  // namespace
