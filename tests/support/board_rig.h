// The application of app/ on the emulated board in virtual time, for board-level tests: the groups
// run as the master clock releases them, with the 10 and 20 ms I/O gathers and the speed-input
// filter served at each release as the clock serves them, the board model behind the drivers, the
// simulated turbine on the actuator currents when asked for, and values read and written by full
// name both directly and through the service tool's protocol.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/supervisor.h"
#include "blocks/deviceblocks.h"
#include "canopen/canlayer.h"
#include "drivers/OpenWireTest.h"
#include "drivers/VornActuator.h"
#include "drivers/VornTurbineSpeed.h"
#include "drivers/driverlayer.h"
#include "executive/appmain.h"
#include "executive/boardregs.h"
#include "executive/iohooks.h"
#include "executive/layerhooks.h"
#include "executive/startplan.h"
#include "image/boardsim.h"
#include "image/canbus.h"
#include "image/sockets.h"
#include "modbus/MODBUS.h"
#include "modbus/MODMSTR.h"
#include "modbus/masterlinkblock.h"
#include "modbus/modbuslayer.h"
#include "modbus/slavemapblock.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "sim/plant/plant.h"
#include "sim/turbine/turbine.h"
#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"

namespace board {

using appclock::kR10;
using appclock::kR160;
using appclock::kR20;
using appclock::kR40;
using appclock::kR80;
using vx::board::LoopFault;

inline constexpr int kTickNs = 5'000'000;
inline constexpr double kTickSeconds = kTickNs * 1e-9;

// Called right after each 10 ms gather, before the group runs: what the board drives from then on
// is what the group's previous pass computed.
inline std::function<void()> afterGather10;
inline std::int32_t runAfterGather10() {
  if (afterGather10) afterGather10();
  return 0;
}

// The passes a 10 ms pulse or delay of `seconds` lasts, its elapsed time summed in float32 as the
// blocks do.
inline int pulsePasses(float seconds) {
  int n = 0;
  for (float elapsed = 0.0f; elapsed < seconds; elapsed = elapsed + 0.01f) ++n;
  return n;
}

struct RigOptions {
  bool turbine = false;  // the simulated turbine on actuator 1 (HP) and the speed probes
  sim::TurbineConfig plant = {};
  bool installation = false;  // the turbine in vornbox's installation: its contacts and transducer wired
  bool simulatorLink = false;  // the UDP device 7 open and the Modbus slave of the simulator link on it
  double pacing = 0.0;         // at most this many simulated seconds per real one while a host peer is connected
  bool peerLinks = false;      // the TCP devices and the master links to the peer units on them
  bool canNetworks = false;    // the CAN stack on the simulated buses, served with the 10 and 20 ms
                               // frames, and the chassis supervisor task that opens the networks
};

class BoardRig {
 public:
  explicit BoardRig(const RigOptions& options = {})
      : c_(options.pacing, [options](vx::Emulator&) { prepareHost(options); }, "", kHostBoard, false),
        link_(options.simulatorLink),
        peers_(options.peerLinks),
        can_(options.canNetworks) {
    if (options.installation) installation_.emplace(options.plant);
    else if (options.turbine) turbine_.emplace(options.plant);
    // A start: the protocol serves, and limiters clamp, once every group has run twice (tick()).
    AllRgExecutedwMMM = 0;
    static_cast<void>(BindOpenWireTestWords());
    // What start-up gives the links' port blocks: their status words.
    if (link_ || peers_) static_cast<void>(BindPortStatusWords());
    IoLockOutputs(kIoLockRelease);  // running alone: the executive frees the outputs
    // A healthy installation: the emergency-stop contact closed (vornbox's wires its others as well).
    setContacts(installation_ ? installation_->closedContacts() : kInput1);
    rig::installAccounts();
    _SYS_INFO_A_STEP_PER = 1;
  }
  ~BoardRig() {
    tool_.reset();
    afterGather10 = nullptr;
    if (can_) {
      RunLayerHooks(LayerStage::StopFreeRun);
      RunLayerHooks(LayerStage::StopNetworks);
      vx::can::resetAll();
    }
    IoLockOutputs(kIoLockAssert);
    RunLayerHooks(LayerStage::StopTasks);
    ApplicationRunning = 0;
    VmeMasterController = 0;
    AllRgExecutedwMMM = 1;
    _SYS_INFO_A_STEP_PER = 0;
    ClearDeviceBlocks();
    vx::clearAccounts();
    if (link_ || peers_) {
      for (vx::TASK_ID& t : _modSPid) {
        if (t > 0) static_cast<void>(QMOS_KillProcess(t));
        t = -1;
      }
      for (vx::TASK_ID& t : _modMPid) {
        if (t > 0) static_cast<void>(QMOS_KillProcess(t));
        t = -1;
      }
      DeleteDevs();
      QMIO_devRegisterDriver(DevFamily::Udp, DevDriver{});
      QMIO_devRegisterDriver(DevFamily::Tcp, DevDriver{});
      for (int d = 0; d < ndevs; ++d) {
        static_cast<void>(QMIO_devBindStatus(d, nullptr, nullptr));
        RodeEthPortIP[d] = 0;
        RodeEthPortNum[d] = 0;
      }
    }
  }
  BoardRig(const BoardRig&) = delete;
  BoardRig& operator=(const BoardRig&) = delete;

  AppHarness& app() { return c_.app; }
  sim::Turbine* turbine() { return installation_ ? &installation_->turbine() : turbine_ ? &*turbine_ : nullptr; }

  // ---- virtual time ----------------------------------------------------------------------------
  // One 5 ms tick: time passes on the plant (or the bare probes), the clock releases the groups
  // due with the board served, the groups run; the controller's tasks have their turn.
  void tick() {
    if (installation_)
      installation_->step(kTickSeconds);
    else if (turbine_)
      turbine_->step(kTickSeconds);
    else
      vx::board::advanceProbes(kTickNs);
    c_.app.runTicks(1);
    if (AllRgExecutedwMMM == 0 && c_.app.passes(kR160) > 1) AllRgExecutedwMMM = 1;
    QMOS_SleepMillisec(5);
    ++ticks_;
  }
  void passes(int group, int n) {
    const int target = c_.app.passes(group) + n;
    while (c_.app.passes(group) < target) tick();
  }
  void passes10(int n) { passes(kR10, n); }
  // Whole passes of `group` until `done` holds, at most `limit`; the passes it took, or -1.
  template <class Done>
  int passesUntil(int group, int limit, Done done) {
    for (int n = 0; n <= limit; ++n) {
      if (done()) return n;
      if (n < limit) passes(group, 1);
    }
    return -1;
  }
  double seconds() const { return ticks_ * kTickSeconds; }

  // ---- by full name, directly --------------------------------------------------------------------
  bool getBool(const std::string& name) { return c_.app.getBool(name); }
  float getReal(const std::string& name) { return c_.app.getReal(name); }
  std::int32_t getInt(const std::string& name) { return c_.app.getInt(name); }
  void setBool(const std::string& name, bool v) { c_.app.setBool(name, v); }
  void setReal(const std::string& name, float v) { c_.app.setReal(name, v); }
  void setInt(const std::string& name, std::int32_t v) { c_.app.setInt(name, v); }

  // ---- by full name, through the service tool ---------------------------------------------------
  // The tool connects once the start-up passes are over (the protocol serves only from then on)
  // and the listener is up, and again after a long run without requests, which the controller ends
  // as idle.
  svc::Client& client() {
    while (AllRgExecutedwMMM == 0 || listenerSocket < 0) tick();
    if (c_.app.passes(kR10) - lastRequest_ > 1000) tool_.reset();
    lastRequest_ = c_.app.passes(kR10);
    if (!tool_) {
      tool_ = c_.tool();
      std::uint8_t level = 0;
      EXPECT_EQ(tool_->client.login("service", "s3rvice", &level), 0);
    }
    return tool_->client;
  }
  svc::Value read(const std::string& name) {
    svc::Value v;
    EXPECT_EQ(client().readByName(name, &v), 0) << name;
    return v;
  }
  float svcReal(const std::string& name) { return read(name).asReal(); }
  bool svcFlag(const std::string& name) { return read(name).word != 0; }
  std::int32_t svcInt(const std::string& name) { return static_cast<std::int32_t>(read(name).word); }
  void write(const std::string& name, const svc::Value& v) { EXPECT_EQ(client().writeByName(name, v), 0) << name; }
  void write(const std::string& name, float v) { write(name, svc::Value::real(v)); }
  void write(const std::string& name, bool v) { write(name, svc::Value::boolean(v)); }
  void writeInt(const std::string& name, std::int32_t v) { write(name, svc::Value::integer(v)); }

  // ---- the board ---------------------------------------------------------------------------------
  // Actuator 1 (HP) or 2, analog output 1..6: the current the board drives now.
  static double actuatorMa(int actuator) { return vx::board::drivenMa(5 + actuator); }
  static double analogOutMa(int output) { return vx::board::drivenMa(output - 1); }
  // Analog input 1..8.
  static void setAnalogInMa(int input, double ma) { vx::board::setAnalogInMa(input - 1, ma); }
  static void setActuatorLoopFault(int actuator, LoopFault f, double stuckMa = 0.0) {
    vx::board::setLoopFault(5 + actuator, f, stuckMa);
  }
  static void setAnalogOutLoopFault(int output, LoopFault f, double stuckMa = 0.0) {
    vx::board::setLoopFault(output - 1, f, stuckMa);
  }

  // The host port behind the simulator link's UDP port 5005 (-1 while it is not open).
  static int simulatorLinkPort() {
    auto* r = static_cast<SockPortRecord*>(*devtab[7].pram);
    return r != nullptr && r->socket >= 0 ? boundPort(r->socket) : -1;
  }

  // ---- the board's contact inputs ----------------------------------------------------------------
  // Bit n-1 is input n; a set bit is a closed contact.
  static constexpr std::uint32_t kInput1 = 1u;
  static void setContacts(std::uint32_t closed) { vx::board::setInputs(closed); }
  // The inputs over the last 4 ms, oldest first, as the driver's next tick sees them.
  static void setContactHistory(const std::array<std::uint32_t, 5>& oldestFirst) {
    vx::board::setInputHistory(oldestFirst);
  }

 private:
  // The host the application starts on: the board with its drivers, the board's records as they
  // load, and the device drivers and tables of the links asked for; the controller in charge.
  static void prepareHost(const RigOptions& options) {
    vx::board::reset();
    ClearDeviceBlocks();
    InstallDriverLayer();
    // The 10 ms gather's observers come right after the drivers' gather.
    EXPECT_TRUE(InstallLayerHook(LayerStage::Gather10, runAfterGather10));
    ResetVornTssState();
    ResetVornActState();
    for (VornActData& d : stVornActData) d = {};
    if (options.simulatorLink) {
      RegisterSlaveMapBlock();
      QMIO_devRegisterDriver(DevFamily::Udp, QMIO_udpDriver());
    }
    if (options.peerLinks) {
      RegisterMasterLinkBlocks();
      QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
    }
    if (options.simulatorLink || options.peerLinks) init_devs();
    if (options.canNetworks) {
      vx::can::resetAll();
      EXPECT_TRUE(InstallCanLayer());
      EXPECT_TRUE(InstallSupervisorTasks());
      // The 10 and 20 ms tasks serve their networks before their pieces; the supervisor starts
      // with the communications, waiting for the start barrier as it does under the 10 ms task.
      EXPECT_TRUE(InstallLayerHook(LayerStage::Gather10, [] { return RunLayerHooks(LayerStage::Serve10); }));
      EXPECT_TRUE(InstallLayerHook(LayerStage::Gather20, [] { return RunLayerHooks(LayerStage::Serve20); }));
      EXPECT_TRUE(InstallLayerHook(LayerStage::StartComms, [] { return RunLayerHooks(LayerStage::FreeRun); }));
    }
    ApplicationRunning = 1;
    VmeMasterController = 1;  // the controller in charge: its lags advance
  }

  rig::Controller c_;
  std::optional<sim::Turbine> turbine_;
  std::optional<sim::GeneratorPlant> installation_;
  std::unique_ptr<rig::Tool> tool_;
  int lastRequest_ = 0;
  long ticks_ = 0;
  bool link_;
  bool peers_;
  bool can_;
};

}  // namespace board
