// The svc command-line tool as a user runs it, against the controller, in paced time.
#include <cstdio>
#include <fstream>

#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"
#include "tests/support/command.h"
#include "tests/support/tempname.h"

namespace {

using ToolRun = support::CommandRun;

TEST(SvcTool, ReadsWritesAndFetchesTheDefinitionAsAUserDoes) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string port = "--port " + std::to_string(c.port());
  const std::string login = port + " --user service";
  const std::string password = "SVC_PASSWORD=s3rvice";

  ToolRun r = svcTool(port + " ping");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok\n");

  r = svcTool(login + " read SVC.GAIN.IN SVC.LABEL.IN SVC.COUNT.IN", password);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "svc: logged in at level 11\nSVC.GAIN.IN = 100\nSVC.LABEL.IN = abc\nSVC.COUNT.IN = 5\n");

  r = svcTool(login + " write SVC.COUNT.IN 7", password);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 7);
  r = svcTool(login + " write SVC.COUNT.IN 70", password);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("outside its limits"), std::string::npos) << r.out;
  r = svcTool(login + " write SVC.COUNT.IN seven", password);
  EXPECT_EQ(r.status, 1);

  r = svcTool(login + " read SVC.GAIN.IN", "SVC_PASSWORD=guess");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("login: security level too low (254)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("guess"), std::string::npos);

  const std::string file = support::ownTempPath("svc_definition.xml");
  r = svcTool(port + " sid '" + file + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  r = svcTool("");  // usage
  EXPECT_EQ(r.status, 2);
  int status = std::system(("xmllint --noout '" + file + "'").c_str());
  EXPECT_EQ(status, 0);
  vx::clearAccounts();
}

TEST(SvcTool, MakesAccountLinesWithoutThePassword) {
  const std::string out = support::ownTempPath("svc_account");
  ASSERT_EQ(std::system(("echo 'pass word' | '" SVC_TOOL "' account bob 3 > '" + out + "'").c_str()), 0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  // The hash names its algorithm and the interactive cost a person's account gets.
  EXPECT_EQ(line.rfind("bob 3 $argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << line;
  EXPECT_EQ(line.find("pass"), std::string::npos);
  ASSERT_TRUE(vx::loadAccounts(out, nullptr));
  std::int32_t level = 0;
  EXPECT_EQ(QMPMGetAccountLevel("bob", "pass word", &level)[0], '0');
  EXPECT_EQ(level, 3);
  vx::clearAccounts();
}

}  // namespace
