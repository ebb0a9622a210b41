// scripts/run.sh as a user runs it, from a folder of their own: the script itself, in a copy of the
// repository's layout whose build and package steps do nothing and whose programs are the built ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/command.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/program.h"

namespace {

namespace fs = std::filesystem;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void writeScript(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all);
}

// The line of the console that follows `after`, without its leading blanks; "" when there is none.
std::string lineAfter(const std::string& console, const std::string& after) {
  std::size_t at = console.find(after);
  if (at == std::string::npos) return "";
  at = console.find_first_not_of(' ', at + after.size());
  return console.substr(at, console.find('\n', at) - at);
}

struct RunScriptLayout {
  fs::path root = support::ownTempPath("run_script");
  fs::path repo = root / "repo";
  fs::path caller = root / "caller";
  fs::path elsewhere = root / "elsewhere";

  RunScriptLayout() {
    fs::remove_all(root);  // a run before in the same process left its layout
    for (const fs::path& d : {repo / "scripts", repo / "build/release/vornbox", repo / "build/release/tools/svc",
                              repo / "vornbox", root / "bin", caller, elsewhere})
      fs::create_directories(d);
    fs::copy_file(RUN_SCRIPT, repo / "scripts/run.sh");
    fs::permissions(repo / "scripts/run.sh", fs::perms::owner_all);
    writeScript(repo / "scripts/deps.sh", "#!/bin/sh\nexit 0\n");
    writeScript(root / "bin/cmake", "#!/bin/sh\nexit 0\n");
    fs::create_symlink(VORNBOX_BIN, repo / "build/release/vornbox/vornbox");
    fs::create_symlink(SVC_TOOL, repo / "build/release/tools/svc/svc");
    fs::create_symlink(EXAMPLE_UNIT, repo / "vornbox/example_unit.settings");
  }
};

// A port map moving all five of the unit's ports to free ones; "" when there are none.
std::string freePorts() {
  const int service = vornboxtest::freePort();
  const int more = vornboxtest::freePort();
  if (service <= 0 || more <= 0) return "";
  return "666=" + std::to_string(service) + ",502=" + std::to_string(service + 1) + ",5001=" + std::to_string(more) +
         ",5002=" + std::to_string(more + 1) + ",5005=" + std::to_string(more + 2);
}

// run.sh started from the caller's folder with `options`, in virtual time.
vornboxtest::Process runScript(const RunScriptLayout& l, const std::string& options) {
  return vornboxtest::Process("/bin/bash", {"-c", "cd " + shellQuoted(l.caller) + " && PATH=" +
                                                      shellQuoted(l.root / "bin") + ":$PATH exec " +
                                                      shellQuoted(l.repo / "scripts/run.sh") + " " + options +
                                                      " --virtual-time --quiet"});
}

// A relative --app-dir is the caller's folder, and the commands printed for starting and tripping
// the turbine work pasted in any folder, with a blank in the state folder's name.
TEST(RunScript, TakesPathsFromTheCallersFolderAndPrintsCommandsThatWorkAnywhere) {
  const RunScriptLayout l;
  const std::string ports = freePorts();
  ASSERT_FALSE(ports.empty());
  vornboxtest::Process run = runScript(l, "--app-dir 'my unit/Applications' --port-map " + ports);
  ASSERT_TRUE(run.waitFor("run.sh: trip it:\n")) << run.out();
  ASSERT_TRUE(run.waitFor(" write SHUTDOWNS.TUNABLE_TRIP.IN 1\n")) << run.out();
  EXPECT_TRUE(fs::exists(l.caller / "my unit/Applications")) << run.out();
  EXPECT_TRUE(fs::exists(l.caller / "my unit/service.password")) << run.out();
  EXPECT_FALSE(fs::exists(l.repo / "my unit"));

  // The start command's login, as printed, with a read in place of its writes and pauses.
  const std::string start = lineAfter(run.out(), "Start the turbine (reset, then start):\n");
  const std::size_t writes = start.find(" write ");
  ASSERT_NE(writes, std::string::npos) << run.out();
  const std::string login = start.substr(0, writes) + " read SHUTDOWNS.TUNABLE_TRIP.IN";
  const std::string trip = lineAfter(run.out(), "run.sh: trip it:\n");
  for (const std::string& command : {login, trip}) {
    const support::CommandRun r =
        support::runCommand("cd " + shellQuoted(l.elsewhere) + " && bash -c " + shellQuoted(command) + " 2>&1");
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
  }
  EXPECT_EQ(run.stop(), 143) << run.out();
}

// A first run stopped before the example was applied leaves a folder with the factory values
// stored, which fail the configuration checks: run.sh on it again applies nothing (the folder has
// stored settings), but says why the unit trips and prints the apply command, which works pasted.
TEST(RunScript, SaysWhenTheStoredSettingsFailTheConfigurationChecks) {
  const RunScriptLayout l;
  const fs::path appDir = l.caller / "unit/Applications";
  fs::create_directories(appDir);
  const std::string ports = freePorts();
  ASSERT_FALSE(ports.empty());
  const support::CommandRun first =
      support::runCommand("'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --port-map " + ports + " --app-dir " +
                          shellQuoted(appDir) + " 2>&1 </dev/null");
  ASSERT_EQ(first.status, 0) << first.out;
  vornboxtest::Process run = runScript(l, "--app-dir unit/Applications --port-map " + ports);
  ASSERT_TRUE(run.waitFor("run.sh: trip it:\n")) << run.out();
  EXPECT_EQ(run.out().find("applying the commissioned example"), std::string::npos) << run.out();
  EXPECT_NE(run.out().find("run.sh: the stored settings in " + appDir.string() + " fail the configuration checks"),
            std::string::npos)
      << run.out();
  const std::string apply = lineAfter(run.out(), "example_unit.settings with:\n");
  ASSERT_NE(apply.find(" apply "), std::string::npos) << run.out();
  const support::CommandRun applied =
      support::runCommand("cd " + shellQuoted(l.elsewhere) + " && bash -c " + shellQuoted(apply) + " 2>&1");
  EXPECT_EQ(applied.status, 0) << apply << "\n" << applied.out;
  EXPECT_EQ(run.stop(), 143) << run.out();
}

}  // namespace
