// The host program as a user runs it: what it says at start, how it shows the application's
// reports and its stop, where it keeps the board's files, and the account files it refuses.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/accounts.h"
#include "tests/support/command.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/program.h"

namespace {

using support::CommandRun;

CommandRun vornbox(const std::string& args) {
  const std::string appDir = support::ownTempPath("vornbox_program_apps");
  return support::runCommand("'" VORNBOX_BIN "' --virtual-time --run-for 1 --app-dir '" + appDir + "' " + args +
                             " 2>&1 </dev/null");
}

bool has(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

TEST(VornboxProgram, StartsReportsAndStopsInPlainText) {
  const CommandRun r = vornbox("--quiet");
  ASSERT_EQ(r.status, 0) << r.out;
  // The host's scheduling of the program, right after the platform is up.
  const std::size_t up = r.out.find("vornbox: simulated platform up");
  ASSERT_NE(up, std::string::npos) << r.out;
  const std::string next = r.out.substr(r.out.find('\n', up) + 1, 30);
  EXPECT_TRUE(next.rfind("vornbox: no real-time priority", 0) == 0 || next.rfind("vornbox: real-time priority: ", 0) == 0)
      << r.out;
  EXPECT_TRUE(has(r.out, "vornbox: application event 12 (end of initialisation)\n")) << r.out;
  EXPECT_TRUE(has(r.out, " Closed.\n")) << r.out;
  EXPECT_EQ(r.out.find('\0'), std::string::npos) << "a NUL on the console";
}

TEST(VornboxProgram, TakesAccountFilesOfTheArgon2FormOnly) {
  const std::string current = support::ownTempPath("vornbox_accounts_current");
  std::ofstream(current) << vx::accountLine("service", 11, "s3rvice", vx::AccountCost::Least) << "\n";
  CommandRun r = vornbox("--quiet --accounts '" + current + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "vornbox: application event 3 Cyber Security Enabled\n")) << r.out;

  const std::string old = support::ownTempPath("vornbox_accounts_old");
  std::ofstream(old) << "# made before Argon2id\nservice 11 0123456789abcdef " << std::string(64, 'e') << "\n";
  r = vornbox("--quiet --accounts '" + old + "'");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(has(r.out, "vornbox: " + old + ":2: an account in the old form")) << r.out;
  EXPECT_FALSE(has(r.out, "simulated platform up")) << r.out;

  // A folder reads as an empty file: it would start with every sign-in refused.
  const std::string folder = support::ownTempPath("vornbox_accounts_folder");
  std::filesystem::create_directories(folder);
  for (const std::string& path : {support::ownTempPath("vornbox_accounts_none"), folder}) {
    r = vornbox("--quiet --accounts '" + path + "'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "vornbox: cannot read " + path + "\n")) << r.out;
    EXPECT_FALSE(has(r.out, "simulated platform up")) << r.out;
  }
  // A file without an account line, as svc account leaves when it made none.
  const std::string empty = support::ownTempPath("vornbox_accounts_empty");
  const std::string comments = support::ownTempPath("vornbox_accounts_comments");
  std::ofstream(empty) << "";
  std::ofstream(comments) << "# service accounts\n\n   # none yet\n";
  for (const std::string& path : {empty, comments}) {
    r = vornbox("--quiet --accounts '" + path + "'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "vornbox: " + path + ": no account line (NAME LEVEL HASH, made with svc account)\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "simulated platform up")) << r.out;
  }
}

// A second unit on the same ports: the controller's server gives up without a word, so vornbox
// names the port on the host, and the unit runs on as it would.
TEST(VornboxProgram, NamesAServicePortTheHostHasGivenToAnother) {
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  const CommandRun r =
      vornbox("--quiet --port-map 666=" + std::to_string(port) + ",502=" + std::to_string(port + 1));
  ::close(holder);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string line = "vornbox: cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
  EXPECT_TRUE(has(r.out, line + std::strerror(EADDRINUSE) + "\n")) << r.out;
  EXPECT_EQ(r.out.find(line), r.out.rfind(line)) << "told once\n" << r.out;
}

// Two controllers on one folder would overwrite each other's saved configuration and logs.
TEST(VornboxProgram, RefusesAnApplicationFolderAnotherUnitRunsOn) {
  const std::string appDir = support::ownTempPath("vornbox_folder_in_use") + "/Applications";
  const std::string second =
      "'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --app-dir '" + appDir + "' 2>&1 </dev/null";
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  {
    vornboxtest::Program first({"--virtual-time", "--quiet", "--app-dir", appDir, "--port-map",
                                "666=" + std::to_string(port) + ",502=" + std::to_string(port + 1)});
    ASSERT_TRUE(first.waitFor("vornbox: simulated platform up")) << first.out();
    const CommandRun r = support::runCommand(second);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "vornbox: the application folder " + appDir + " is in use by another vornbox\n")) << r.out;
    EXPECT_FALSE(has(r.out, "simulated platform up")) << r.out;
    EXPECT_EQ(first.stop(), 0) << first.out();
  }
  // The folder is free again once the unit that held it has stopped.
  const CommandRun r = support::runCommand(second);
  EXPECT_EQ(r.status, 0) << r.out;
}

// A folder the controller could keep no file in: every configuration file and log would fail to
// open while the unit ran on as if all were well.
TEST(VornboxProgram, RefusesAnApplicationFolderItCannotMakeOrOpen) {
  const std::string file = support::ownTempPath("vornbox_folder_a_file");
  std::ofstream(file) << "not a folder\n";
  const struct {
    std::string appDir;
    std::string cause;
  } cases[] = {
      {file + "/Applications", "cannot be made: " + std::string(std::strerror(ENOTDIR))},
      {file, "cannot be made: " + std::string(std::strerror(ENOTDIR))},
      {"/proc/no_such_process/Applications", "cannot be made: "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.appDir);
    const CommandRun r = support::runCommand("'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --app-dir '" +
                                             k.appDir + "' 2>&1 </dev/null");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "vornbox: the application folder " + k.appDir + " " + k.cause)) << r.out;
    EXPECT_FALSE(has(r.out, "simulated platform up")) << r.out;
  }
}

// The board's calibration flash lies beside the application folder, never in it.
TEST(VornboxProgram, KeepsTheBoardsFilesBesideTheApplicationFolderHoweverItIsSpelt) {
  const std::filesystem::path unit = support::ownTempPath("vornbox_board_files");
  for (const char* ending : {"", "/", "//"}) {
    std::filesystem::remove_all(unit);
    const CommandRun r = support::runCommand("'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --app-dir '" +
                                             (unit / "Applications").string() + ending + "' 2>&1 </dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(unit / "calibration.flash")) << '"' << ending << '"';
    EXPECT_FALSE(std::filesystem::exists(unit / "Applications" / "calibration.flash")) << '"' << ending << '"';
  }
}

TEST(VornboxProgram, WithTheSimulatedTurbineTheStatusShowsTheControllersViewOfIt) {
  const CommandRun r = vornbox("--sim-turbine");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "emergency-stop loop on contact input 1 (closed), generator breaker on 2, utility tie on 3 "
                         "(closed), generator power on analog input 1 (4-20 mA = 0-5000 kW)\n"))
      << r.out;
  // Standing, in the shutdown step, with the power-up trip latched until an operator's reset.
  EXPECT_TRUE(has(r.out, "vornbox: turbine 0 rpm, HP valve 0.0 %, breaker open; controller speed 0 rpm, reference ")) << r.out;
  EXPECT_TRUE(has(r.out, " rpm, step Z00_STEP, trip latched\n")) << r.out;
}

}  // namespace
