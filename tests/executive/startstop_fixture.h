// A controller as the platform starts and stops the module: the emulated board with its identity,
// the platform's service block emptied by a platform task, and the optional dual-redundancy query.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "drivers/driverlink.h"
#include "executive/masterclock.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/serviceblock.h"
#include "platform/qmosproc.h"
#include "tests/support/tempname.h"

namespace startstop {

struct Report {
  std::uint32_t level;
  std::uint32_t state;
  std::string text;
  bool operator==(const Report&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{" << r.level << ", " << r.state << ", \"" << r.text << "\"}";
}
inline Report state(std::uint32_t code, std::string text) { return {2, code, std::move(text)}; }
inline Report event(std::uint32_t code, std::string text) { return {code, 2, std::move(text)}; }
// What a start reports when it finds no EE file (every controller here starts on an empty disk).
inline Report noEEFile() { return event(3, "Initializing EE: No existing save-file: FIXTURE.ee"); }

inline std::int32_t dualRedundantAnswer = 1;
inline std::int32_t QMGetVornDR() { return dualRedundantAnswer; }

struct Board {
  std::string partNumber = "6402-1146";
  std::string version = "A";
  std::string osVersion = "VxWorks 6.9.4.12";
  unsigned latchedDipSwitches = 0;
  bool dualRedundantQuery = true;
  std::int32_t dualRedundantAnswer = 1;
};

inline vx::EmulatorConfig configOf(const Board& board) {
  vx::EmulatorConfig cfg;
  cfg.footprintPartNumber = board.partNumber;
  cfg.footprintVersion = board.version;
  cfg.osVersion = board.osVersion;
  cfg.latchedDipSwitches = board.latchedDipSwitches;
  // A folder of its own: every start finds no EE file, and parallel test programs never share one.
  static int controllers = 0;
  cfg.appDir = support::ownTempPath("startstop_app_" + std::to_string(++controllers));
  cfg.portMap = {{502, 0}, {666, 0}, {5001, 0}, {5002, 0}, {5005, 0}};
  return cfg;
}

class Controller {
 public:
  explicit Controller(const Board& board = {}) : emu(configOf(board)) {
    emu.setConsole([this](std::string_view text) { console += text; });
    // A calibrated board: slopes 1, intercepts 0, and the checksum that makes the sum 0.
    std::uint32_t sum = 0;
    for (VornCalPair& p : VornCalData.pair) {
      p = {1.0f, 0.0f};
      std::uint32_t word;
      std::memcpy(&word, &p.slope, 4);
      sum += word;
    }
    VornCalData.checksum = 0u - sum;
    vx::board::setCalibrationReadFault(false);
    host.install(emu);
    service_ = vx::taskSpawn("platformService", 30, 0, 8192, reinterpret_cast<vx::FUNCPTR>(&serviceEntry),
                             reinterpret_cast<std::intptr_t>(this));
    dualRedundantAnswer = board.dualRedundantAnswer;
    if (board.dualRedundantQuery) emu.addSymbol("QMGetVornDR", reinterpret_cast<void*>(&QMGetVornDR));
  }
  ~Controller() {
    // Leave the module stopped for the next test, whatever this one did.
    if (ApplicationIsNotStopped != 0) {
      _SYS_INFO_STOP_PER = 1;
      static_cast<void>(tRGEnd());
    }
    // The forwarder's wake-up semaphore belongs to this emulator; the next one must not inherit it.
    if (hAppEvent != 0) static_cast<void>(AppEventCleanup());
    // Reports no forwarder took (one could not be created) are not the next test's.
    HeadEvent = TailEvent = 0;
    std::error_code ec;
    std::filesystem::remove_all(emu.config().appDir, ec);
  }

  // Lets the tasks run and the forwarder hand every report to the platform (virtual time).
  void settle(std::uint32_t ms = 1000) { QMOS_SleepMillisec(ms); }
  std::vector<Report> takeReports() {
    settle();
    std::vector<Report> out;
    out.swap(reports);
    return out;
  }
  bool taskExists(const char* name) { return vx::taskNameToId(name) != vx::ERROR; }

  vx::Emulator emu;
  vx::ServiceBlockHost host;
  std::string console;
  std::vector<Report> reports;

 private:
  static int serviceEntry(std::intptr_t self, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                          std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
    auto* c = reinterpret_cast<Controller*>(self);
    for (;;) {
      if (!c->host.waitChange(vx::WAIT_FOREVER)) return 0;  // the platform withdrew its block
      vx::ServiceRecord r;
      while (c->host.take(&r)) c->reports.push_back({r.level, r.state, std::string(r.text, strnlen(r.text, 80))});
    }
  }
  vx::TASK_ID service_ = 0;
};

}  // namespace startstop
