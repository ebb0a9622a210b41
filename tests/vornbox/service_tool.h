// The service tool as a user drives it against vornbox: one connection, a command at a time, and
// a unit's state directory with an account for it.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/accounts.h"
#include "tests/support/command.h"
#include "tests/vornbox/program.h"

namespace vornboxtest {

inline constexpr const char* kPassword = "s3rvice";

// The service tool on one connection, a command at a time: each is followed by a ping, whose "ok"
// marks the end of its answer.
class Tool {
 public:
  explicit Tool(int port)
      : p_(SVC_TOOL, {"--port", std::to_string(port), "--user", "service", "run", "-"},
           {std::string("SVC_PASSWORD=") + kPassword}, true) {}

  // The tool's answer to a command, or "" with `failed` set once the tool has ended.
  std::string ask(const std::string& command) {
    const std::size_t from = p_.length();
    if (failed || !p_.send(command + "\nping\n") || !p_.waitFor("ok\n", from)) {
      failed = true;
      return "";
    }
    const std::string out = p_.out();
    return out.substr(from, out.find("ok\n", from) - from);
  }
  double read(const std::string& name) {
    const std::string answer = ask("read " + name);
    const std::size_t at = answer.find(name + " = ");
    if (at == std::string::npos) {
      failed = true;
      return NAN;
    }
    return std::strtod(answer.c_str() + at + name.size() + 3, nullptr);
  }
  bool flag(const std::string& name) { return read(name) == 1.0; }
  void write(const std::string& name, const std::string& value) { ask("write " + name + " " + value); }
  double seconds() { return read("_CONTROL_TIME"); }

  // Reads until `done` holds, at most `limit` seconds of the controller's time: whether it came.
  template <class Done>
  bool until(double limit, Done done) {
    const double end = seconds() + limit;
    while (!failed) {
      if (done()) return true;
      if (seconds() > end) return false;
    }
    return false;
  }
  std::string console() { return p_.out(); }

  bool failed = false;

 private:
  Process p_;
};

// A service port answers once the protocol has started.
inline bool serving(int port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (support::runCommand("'" SVC_TOOL "' --port " + std::to_string(port) + " ping 2>&1").status == 0) return true;
    ::usleep(100'000);
  }
  return false;
}

// A settings file applied as a configuration tool applies it.
inline support::CommandRun apply(int port, const std::string& file) {
  return support::runCommand("SVC_PASSWORD=" + std::string(kPassword) + " '" SVC_TOOL "' --port " +
                             std::to_string(port) + " --user service apply '" + file + "' 2>&1 </dev/null");
}

// A unit on the simulated turbine in virtual time, its state in a fresh folder with the service
// account, serving the service protocol on `port` and Modbus on the next: the options of its runs.
inline std::vector<std::string> simTurbineUnit(const std::string& state, int port) {
  std::filesystem::remove_all(state);
  std::filesystem::create_directories(state);
  std::ofstream(state + "/accounts") << vx::accountLine("service", 11, kPassword, vx::AccountCost::Least) << "\n";
  return {"--sim-turbine", "--virtual-time", "--app-dir", state + "/Applications",
          "--port-map", "666=" + std::to_string(port) + ",502=" + std::to_string(port + 1),
          "--accounts", state + "/accounts"};
}

// A run that applies a settings file and ends at the restart the application then asks for: the
// settings are in force from the next run on.
inline ::testing::AssertionResult configured(const std::vector<std::string>& options, int port,
                                             const std::string& settingsFile) {
  Program vornbox(options);
  if (!vornbox.waitFor("Application is running") || !serving(port))
    return ::testing::AssertionFailure() << "not serving\n" << vornbox.out();
  const support::CommandRun applied = apply(port, settingsFile);
  if (applied.status != 0) return ::testing::AssertionFailure() << "apply: " << applied.out;
  if (!vornbox.waitFor("the application asked to be restarted"))
    return ::testing::AssertionFailure() << "no restart\n" << vornbox.out();
  if (vornbox.stop() != 0) return ::testing::AssertionFailure() << "stop\n" << vornbox.out();
  return ::testing::AssertionSuccess();
}

}  // namespace vornboxtest
