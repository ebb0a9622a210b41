// vornbox: stands for the platform that loads the controller module. It creates the emulated
// board and clock, answers the platform's optional services, starts the module with tRGStart,
// shows its state and events, and stops it with tRGEnd on SIGINT or SIGTERM (or after
// --run-for seconds).
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/eefile.h"
#include "data/eetable.h"
#include "executive/appmain.h"
#include "executive/redundancylink.h"
#include "executive/masterclock.h"
#include "executive/taskstats.h"
#include "image/accounts.h"
#include "image/canbus.h"
#include "image/clocks.h"
#include "image/console.h"
#include "image/emulator.h"
#include "image/hostwait.h"
#include "image/iosys.h"
#include "image/kernel.h"
#include "image/pairfile.h"
#include "image/serialport.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornRed_init.h"
#include "vornbox/access_codes.h"
#include "image/boardsim.h"
#include "sim/pairrelay/port.h"
#include "sim/plant/plant.h"
#include "vornbox/actuator_unit_sim.h"
#include "vornbox/battery_clock.h"
#include "vornbox/drx_sim.h"
#include "vornbox/options.h"
#include "vornbox/platform_host.h"
#include "vornbox/remote_io_sim.h"
#include "vornbox/scheduling.h"
#include "vornbox/turbine_status.h"
#include "vornbox/unit_folder_lock.h"

namespace {

// The platform's dual-redundancy hardware query: a board alone can run without a partner, one of a
// pair is redundant hardware.
bool paired = false;
int QMGetVornDR() { return paired ? 0 : 1; }

// The platform's online-change log, on standard output with the rest of the platform's lines.
std::int32_t QMLogOLCMsg(const char* text) {
  vx::consolePrintf("vornbox: online change: %s\n", text);
  return 0;
}

// The platform's tune-change log, on standard output stamped with the controller's clock: a
// controller of a pair logs there the tunables its partner's messages change.
std::int32_t QMLogTuneChangeMsg(const char* line) {
  const vx::Emulator* emu = vx::Emulator::instance();
  vx::consolePrintf("vornbox: tune change at %lld ns: %s", static_cast<long long>(emu ? emu->nowNs() : 0), line);
  return 0;
}

// The run-alone permissives of the pair's two slots, as the pair hardware shows them.
void takeRunAlonePermissives(const vx::pair::FilePairHardware& hardware) {
  _SYS_INFO_VORN_RUN_ALONE_P = hardware.runAlone(0) ? 1 : 0;
  _SYS_INFO_VORN_RUN_ALONE_S = hardware.runAlone(1) ? 1 : 0;
}

// The simulated plant, when attached; it steps with the board's 5 ms clock. The controller's view
// of it for the status line.
sim::GeneratorPlant* plant = nullptr;
const ControllerView* controllerView = nullptr;
// The DRX servo controllers on network A, attached as the configuration comes to use them.
SimulatedDrxs* drxs = nullptr;
// The actuator units on network A, likewise.
SimulatedActuatorUnits* actuatorUnits = nullptr;
// The remote I/O nodes on network B and the KB-7 unit on network C, likewise.
SimulatedRemoteIo* remoteIo = nullptr;

// Where the controller's CAN frames go under --can-log. Flushed line by line: a test reads the file
// while the controller runs.
std::FILE* canLog = nullptr;

void logControllerFrame(int bus, const vx::can::LoggedFrame& f) {
  if (f.from != nullptr) return;  // a simulated node's frame
  std::fprintf(canLog, "%lld %d 0x%03X\n", static_cast<long long>(f.atNs), bus, static_cast<unsigned>(f.frame.cobId));
  std::fflush(canLog);
}

void runPlant() {
  constexpr int kStepsPerDrxCheck = 200;  // once a second
  for (int steps = 0;;) {
    vx::taskDelay(5 * vx::sysClkRateGet() / 1000);
    plant->step(0.005);
    if (++steps < kStepsPerDrxCheck) continue;
    steps = 0;
    drxs->attachUsed();
    actuatorUnits->attachUsed();
    remoteIo->attachUsed(plant->turbine().breakerClosed());
  }
}

// The redundancy's diagnostic status as the platform shows it, each time it changes: the failed
// diagnostics, the standby, the link, the readback, the watchdog, the crisscross and the DIP
// switch faults.
void showPairDiagnostics() {
  static bool first = true;
  static std::uint32_t shown[7] = {};
  std::uint32_t now[7] = {};
  GetDiagnosticStatus(now);
  if (!first && std::equal(now, now + 7, shown)) return;
  first = false;
  std::copy(now, now + 7, shown);
  vx::consolePrintf("vornbox: redundancy diagnostics %u %u %u %u %u %u %u\n", now[0], now[1], now[2], now[3], now[4],
                    now[5], now[6]);
}

void printStatus(int second) {
  std::int32_t load = 0;
  for (int slot = 2; slot <= 6; ++slot) load += GetLoadPercentageForRG(slot);
  char line[200];
  std::snprintf(line, sizeof line, "vornbox: %ds state %u frames %u/%u/%u/%u/%u load %d%% slips %d/%d/%d/%d/%d\n",
                second, CurrentAppState, TaskCounter_R10, TaskCounter_R20, TaskCounter_R40, TaskCounter_R80,
                TaskCounter_R160, load, _R10_slip_count, _R20_slip_count, _R40_slip_count, _R80_slip_count,
                _R160_slip_count);
  std::string status = line;
  if (plant) {
    const sim::Turbine& t = plant->turbine();
    status += turbineStatusLine({t.speedRpm(), 100.0 * t.hpValve(), t.breakerClosed()}, *controllerView);
  }
  vx::consoleWrite(status);
}

// The platform's answer to the application's "Resetting Control" at the end of an I/O lock: it
// stops the application and starts it again, so that it comes up with its outputs released and
// its settings taken anew from the stored configuration.
void restartApplication(PlatformHost& platform) {
  vx::consolePrintf("vornbox: the application asked to be restarted; restarting it\n");
  if (tRGEnd() != 0) {
    vx::consolePrintf("vornbox: the application refused to stop; it goes on without a restart\n");
    return;
  }
  platform.drain();
  if (tRGStart() != 0) vx::consolePrintf("vornbox: the application did not start again\n");
}

const char* signalName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "signal"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kVornboxUsage, stdout);
      return 0;
    }
  }
  std::string error;
  auto opts = parseOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "vornbox: %s\n%s", error.c_str(), kVornboxUsage);
    return 2;
  }
  if (!opts->accessCodesFile.empty() && !readAccessCodes(opts->accessCodesFile, eeDefaultAccessCodes, error)) {
    std::fprintf(stderr, "vornbox: %s\n", error.c_str());
    return 2;
  }

  // As the host scheduled the program's main thread, which runs the emulated CPU.
  const std::string scheduling = currentSchedulingLine();

  // Every thread started from here on leaves the stop signals to the signal thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  vx::EmulatorConfig cfg;
  cfg.mode = opts->virtualTime ? vx::TimeMode::Virtual : vx::TimeMode::Real;
  cfg.appDir = opts->appDir;
  cfg.portMap = opts->portMap;
  cfg.abortOnDeadlock = false;
  // A client outside (a service tool, a Modbus master) is served in its own time: virtual time
  // then runs no faster than the wall clock, so its time-outs and the controller's idle limits
  // mean what they say.
  cfg.pacing = 1.0;
  cfg.listenAddress = opts->listenAddress;
  cfg.peerMap = opts->peerMap;
  cfg.hostNetwork = opts->hostNetwork;
  cfg.hostNotice = [](std::string_view line) {
    std::fprintf(stderr, "vornbox: %.*s\n", static_cast<int>(line.size()), line.data());
  };
  if (!opts->accountsFile.empty()) {
    std::string error;
    if (!vx::loadAccounts(opts->accountsFile, &error)) {
      std::fprintf(stderr, "vornbox: %s\n", error.c_str());
      return 2;
    }
  }
  UnitFolderLock folderLock;
  std::string lockNotice;
  if (!folderLock.take(cfg.appDir, error, lockNotice)) {
    std::fprintf(stderr, "vornbox: %s\n", error.c_str());
    return 2;
  }
  if (!lockNotice.empty()) std::fprintf(stderr, "vornbox: %s\n", lockNotice.c_str());
  // A controller of a pair follows the relay's clock from its boot on, and its start plays the
  // redundant platform.
  // The unit is alive in the pair file before it joins the pair's clock, so that its partner never
  // sees it missing at the start.
  std::optional<vx::pair::FilePairHardware> pairHardware;
  std::optional<sim::pairrelay::RelayPort> relay;
  if (opts->pairUnit >= 0) {
    pairHardware.emplace(opts->pairFile, opts->pairUnit);
    if (!pairHardware->ok()) {
      if (pairHardware->healthNotTaken())
        std::fprintf(stderr, "vornbox: the pair file %s does not take the health of unit %d\n", opts->pairFile.c_str(),
                     opts->pairUnit);
      else
        std::fprintf(stderr, "vornbox: the pair file %s cannot be opened as unit %d\n", opts->pairFile.c_str(),
                     opts->pairUnit);
      return 2;
    }
    relay.emplace(opts->pairRelayPort, opts->pairUnit);
    if (!relay->ok()) {
      std::fprintf(stderr, "vornbox: the pair relay on port %d cannot be reached\n", opts->pairRelayPort);
      return 2;
    }
    cfg.clockMasterIdle = [&relay](std::int64_t now, std::int64_t next) { relay->idle(now, next); };
    paired = true;
    RedundantPlatformHost = 1;
    RedundantCpusExpected = 1;
  }
  if (!opts->canLogFile.empty()) {
    canLog = std::fopen(opts->canLogFile.c_str(), "w");
    if (canLog == nullptr) {
      std::fprintf(stderr, "vornbox: the CAN log %s cannot be written\n", opts->canLogFile.c_str());
      return 2;
    }
    vx::can::watchFrames(logControllerFrame);
  }
  // The board's own files lie in the folder behind "/HD1/Varnholt". The unit boots at the time of
  // its battery-backed clock, when it has one; the runtime writes that clock after every setting,
  // and the end of a run writes the time it ran to.
  const std::filesystem::path boardFolder = vx::diskFolderOf(cfg.appDir);
  const std::string batteryClock = (boardFolder / "battery.clock").string();
  std::string batteryComplaint;
  if (auto now = batteryClockAt(batteryClock, hostTimeOfDayNs(), batteryComplaint)) cfg.bootTimeOfDaySec = *now;
  // What this unit last read from the file or wrote to it.
  std::mutex batteryMu;
  std::string batteryKnown = batteryClockText(batteryClock);
  int rc = 0;
  {
    vx::Emulator emu(cfg);
    emu.setRtcHook([&batteryClock, &batteryMu, &batteryKnown](const std::tm& time) {
      std::tm utc = time;  // the kernel's local time is UTC
      bool stored = false;
      // Flushing to the disk takes milliseconds; in real time the other tasks run meanwhile. A time
      // the file cannot hold (timegm's -1 for one it cannot convert, or one past 2106) is refused
      // like a failed write, and the clock is left as it was.
      vx::blockingHostWork([&] {
        std::lock_guard g(batteryMu);
        stored = setBatteryClock(batteryClock, timegm(&utc), hostTimeOfDayNs());
        if (stored) batteryKnown = batteryClockText(batteryClock);
      });
      if (stored) return 0;
      vx::consolePrintf("vornbox: battery clock %s could not be written\n", batteryClock.c_str());
      return -1;
    });
    emu.addSymbol("QMGetVornDR", reinterpret_cast<void*>(&QMGetVornDR));
    emu.addSymbol("QMLogOLCMsg", reinterpret_cast<void*>(&QMLogOLCMsg));
    emu.addSymbol("QMLogTuneChangeMsg", reinterpret_cast<void*>(&QMLogTuneChangeMsg));
    if (!opts->accountsFile.empty()) vx::publishAccountService();
    vx::consolePrintf("vornbox: simulated platform up (%s time), OS \"%s\", footprint %s, application folder %s\n",
                      opts->virtualTime ? "virtual" : "real", cfg.osVersion.c_str(), cfg.footprintPartNumber.c_str(),
                      cfg.appDir.c_str());
    vx::consoleWrite(scheduling);
    vx::consolePrintf("vornbox: serial port /tyCo/0 is %s\n",
                      *vx::serialPortPath() ? vx::serialPortPath() : "not available");
    vx::board::reset();
    const std::string flash = (boardFolder / "calibration.flash").string();
    if (!vx::board::useCalibrationFile(flash))
      vx::consolePrintf("vornbox: calibration flash %s could not be created\n", flash.c_str());
    if (!batteryComplaint.empty())
      vx::consolePrintf("vornbox: battery clock %s %s; ignored\n", batteryClock.c_str(), batteryComplaint.c_str());
    if (relay) {
      vx::pair::attach(&*relay, &*pairHardware, opts->pairUnit);
      takeRunAlonePermissives(*pairHardware);
      pairHardware->addListener([&pairHardware] { takeRunAlonePermissives(*pairHardware); });
      // The partner's changes to the pair hardware are taken in at the start of each stretch of time.
      relay->start(emu, [&emu, &pairHardware](const std::uint8_t* hardware, int length) {
        vx::pair::FilePairHardware::View seen;
        if (length != static_cast<int>(sizeof seen)) return;
        std::memcpy(&seen, hardware, sizeof seen);
        if (seen == pairHardware->view()) return;
        emu.raiseAt(0, "pair hardware", [&pairHardware, seen] { pairHardware->adopt(seen); });
      });
      vx::consolePrintf("vornbox: unit %d of a redundant pair, pair file %s, relay on 127.0.0.1:%d\n", opts->pairUnit,
                        opts->pairFile.c_str(), opts->pairRelayPort);
    }
    std::optional<sim::GeneratorPlant> simPlant;
    std::optional<ControllerView> view;
    std::optional<SimulatedDrxs> simDrxs;
    std::optional<SimulatedActuatorUnits> simActuatorUnits;
    std::optional<SimulatedRemoteIo> simRemoteIo;
    if (opts->simTurbine) {
      drxs = &simDrxs.emplace();
      actuatorUnits = &simActuatorUnits.emplace();
      remoteIo = &simRemoteIo.emplace();
      plant = &simPlant.emplace();
      controllerView = &view.emplace();
      emu.spawn("simTurbine", 4, runPlant);
      vx::consolePrintf(
          "vornbox: simulated turbine attached to actuator outputs 1 and 2 and speed inputs 1 and 2; emergency-stop "
          "loop on contact input 1 (closed), generator breaker on 2, utility tie on 3 (closed), generator power "
          "on analog input 1 (4-20 mA = 0-%.0f kW)\n",
          plant->turbine().config().ratedKw);
    }
    // A stop signal reaches the module's world as an interrupt that gives the wake semaphore; the
    // application's restart request gives it too.
    vx::SEM_ID wake = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
    PlatformHost platform;
    if (!platform.start(emu, wake)) vx::consolePrintf("vornbox: the platform service block could not be installed\n");
    std::atomic<int> received{0};
    std::thread signals([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      received = sig;
      emu.raiseAt(emu.nowNs(), "stop", [wake] { vx::semGive(wake); });
    });

    if (!opts->buildStamp.empty()) std::snprintf(_uvMOEDATE, sizeof _uvMOEDATE, "%s", opts->buildStamp.c_str());
    if (tRGStart() != 0) {
      vx::consolePrintf("vornbox: the application did not start\n");
      rc = 1;
    }
    const int ticksPerSecond = vx::sysClkRateGet();
    std::uint32_t nextStatus = vx::tickGet() + static_cast<std::uint32_t>(ticksPerSecond);
    // Ticks to the next status line, counted across the tick counter's wrap.
    auto ticksLeft = [&] { return static_cast<std::int32_t>(nextStatus - vx::tickGet()); };
    for (int second = 1; received == 0;) {
      vx::semTake(wake, std::max(0, ticksLeft()));
      if (received != 0) break;
      if (platform.takeRestartRequest()) restartApplication(platform);
      if (ticksLeft() > 0) continue;
      nextStatus += static_cast<std::uint32_t>(ticksPerSecond);
      if (paired) showPairDiagnostics();
      if (!opts->quiet) printStatus(second);
      if (opts->runForSeconds > 0 && second >= opts->runForSeconds) break;
      ++second;
    }
    if (received != 0) vx::consolePrintf("vornbox: %s received, stopping\n", signalName(received));
    if (tRGEnd() != 0)
      vx::consolePrintf("vornbox: the application refused to stop; the platform stops all the same\n");
    platform.drain();
    // The battery keeps the clock running while the unit is off, from the controller's own time at
    // the end of the run: neither a run in virtual time nor a step of the host's clock during the
    // run moves the next boot. A file that holds no clock stays as it is, for its line at the next
    // start, and so does one the partner sharing the folder has written since: its setting holds.
    timespec controlNow{};
    bool kept = true;
    if (vx::clock_gettime(CLOCK_REALTIME, &controlNow) == 0) {
      // The host time of the controller's last whole second, taken with it, so that neither its
      // fraction nor the wait for the file is lost.
      const std::int64_t hostAt = hostTimeOfDayNs() - controlNow.tv_nsec;
      vx::blockingHostWork([&] {
        std::lock_guard g(batteryMu);
        std::string unread;
        if (batteryClockText(batteryClock) != batteryKnown || !batteryClockAt(batteryClock, hostTimeOfDayNs(), unread))
          return;
        kept = setBatteryClock(batteryClock, std::min<std::int64_t>(controlNow.tv_sec, kBatteryClockLatest), hostAt);
      });
    }
    if (!kept) vx::consolePrintf("vornbox: battery clock %s could not be written\n", batteryClock.c_str());
    if (received == 0) pthread_kill(signals.native_handle(), SIGTERM);  // ends the signal thread's wait
    signals.join();
    if (relay) relay->stop();
    vx::pair::detach();
  }
  // A battery clock or calibration write still flushing off the CPU would be cut off by the
  // process's end, leaving its temporary file beside the old one.
  vx::waitOffCpuWork();
  if (canLog) {
    vx::can::watchFrames(nullptr);
    std::fclose(canLog);
  }
  return rc;
}
