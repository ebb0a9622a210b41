#include <gtest/gtest.h>

#include "vornbox/options.h"

namespace {

TEST(VornboxOptions, AcceptsTheDocumentedOptions) {
  std::string error;
  auto opts = parseOptions(
      {"--app-dir", "/tmp/apps", "--virtual-time", "--port-map", "502=1502,666=1666", "--run-for", "60", "--quiet"}, error);
  ASSERT_TRUE(opts) << error;
  EXPECT_EQ(opts->appDir, "/tmp/apps");
  EXPECT_TRUE(opts->virtualTime);
  EXPECT_EQ(opts->portMap, (std::map<int, int>{{502, 1502}, {666, 1666}}));
  EXPECT_EQ(opts->runForSeconds, 60);
  EXPECT_TRUE(opts->quiet);
  auto defaults = parseOptions({}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->appDir, "./var/Applications");
  EXPECT_FALSE(defaults->virtualTime);
  // Servers listen on the host alone unless told otherwise; no service accounts by default.
  EXPECT_EQ(defaults->listenAddress, "127.0.0.1");
  EXPECT_TRUE(defaults->accountsFile.empty());
  auto open = parseOptions({"--listen", "0.0.0.0", "--accounts", "/etc/vornbox/accounts"}, error);
  ASSERT_TRUE(open) << error;
  EXPECT_EQ(open->listenAddress, "0.0.0.0");
  EXPECT_EQ(open->accountsFile, "/etc/vornbox/accounts");
}

TEST(VornboxOptions, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> bad = {
      {"--app-dir"},         {"--app-dir", ""},          {"--port-map", "502"},       {"--port-map", "502=0"},
      {"--port-map", "x=1"}, {"--port-map", "70000=1"},  {"--port-map", ""},          {"--bogus"},
      {"--port-map", ","},   {"--port-map", "502=15o2"}, {"--run-for", "0"}, {"--run-for", "1.5"}, {"--run-for"},
      {"--listen", "localhost"}, {"--listen", "1.2.3"},    {"--listen"},  {"--accounts", ""}};
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(parseOptions(args, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
