#include "executive/startplan.h"

#include <cstdio>
#include <cstring>

#include "data/appcode.h"
#include "data/apphooks.h"
#include "data/varlookup.h"
#include "executive/appinit.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/blockstart.h"
#include "executive/boardregs.h"
#include "executive/eesave.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"
#include "executive/rategroups.h"
#include "executive/redundancylink.h"
#include "executive/releaseschedule.h"
#include "executive/runwords.h"
#include "executive/startbindings.h"
#include "executive/taskstats.h"
#include "executive/ttytask.h"
#include "image/accounts.h"
#include "image/board.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "platform/ttydevice.h"

namespace {

constexpr std::uint16_t kRedundantOperationBit = 0x0002;

// --- the platform, before the application's names exist -------------------------------------------

std::int32_t clearStore(int) {
  ForgetMissingWords();
  init_blk_ram();
  // The diagram's written values, before the EE file puts the saved tunables over them.
  _app_load_initial_values();
  return 0;
}

std::int32_t loadTunables(int) {
  init_eeram();
  init_stest();
  InitEthPorts();
  if (QMGetAccountManagement() != 0) SendAppEvent(3, "Cyber Security Enabled");
  return 0;
}

std::int32_t openDevices(int) {
  QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
  QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
  QMIO_devRegisterDriver(DevFamily::Udp, QMIO_udpDriver());
  init_devs();
  return 0;
}

// Both error events when the hardware is redundant; the initialisation goes on either way.
std::int32_t checkHardware(int) {
  std::int32_t result = 0;
  _CpuHWType = static_cast<std::uint32_t>(QMOS_FindCpuType());
  // Only a test host playing the redundant platform lifts the refusal of redundant hardware.
  const bool redundantHost = _CpuHWType == 2 && RedundantPlatformHost != 0;
  // The switches name a slot of a pair, so the platform expects the partner.
  if (redundantHost) RedundantCpusExpected = 1;
  if (_CpuHWType == 2 && !redundantHost) {
    SendAppEvent(6, "To run Vornbox the hardware must be configured for non-Redundant.");
    result = -1;
  }
  if (_CpuHWType != 1 && !redundantHost) {
    SendAppEvent(6, "Switch settings are not correct for simplex Vornbox.");
    result = -1;
  }
  QMIO_fpgaWrUint16(kFpgaCpuDisable, 0);
  QMIO_fpgaWrUint16(kFpgaRedundancyControl,
                    static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kFpgaRedundancyControl) & ~kRedundantOperationBit));
  return result;
}

std::int32_t startHousekeeping(int) {
  TTYTaskPid = QMOS_CreateProcess(ttytask, 8192, 40, "ttytask", 0);
  FRTimeTaskPid = QMOS_CreateProcess(FRTimeTask, 4096, 251, "FRTimeTask", 0);
  // The display lines are for whoever watches the controller; the start goes on without them.
  static_cast<void>(QMIO_devPuts(0, "System Initializing"));
  static_cast<void>(QMIO_devPutc(0, 12));
  return TTYTaskPid == 0 || FRTimeTaskPid == 0 ? -1 : 0;
}

std::int32_t startOwnIo(int) {
  // The own I/O reports its own faults; the start goes on to the blocks that show them.
  static_cast<void>(init_io());
  return 0;
}

std::int32_t markInitialised(int) {
  SendAppEvent(12, "");
  return 0;
}

// --- block start-up --------------------------------------------------------------------------------

// The clock's time of day and the copies of it that the slower groups read. Unbound (an application
// of some of the sheets) they are words of this file's own.
struct ClockCopies {
  TimeValue own[4];
  TimeValue* tod;
  TimeValue* held[3];  // 40, 80 and 160 ms
};
ClockCopies clockCopies = {};

const WordBinding kStartPlanBindings[] = {
    // Optional here: the master clock's table already requires the clock and names it when missing.
    {"VORNTARN_IO.RTC.TOD", kTypeTime, WordLookup::FullName, SlotOf(clockCopies.tod), WordNeed::Optional},
    {"VORNTARN_IO.RTC.TOD", kTypeTime, WordLookup::HeldFor40ms, SlotOf(clockCopies.held[0]), WordNeed::Required},
    {"VORNTARN_IO.RTC.TOD", kTypeTime, WordLookup::HeldFor80ms, SlotOf(clockCopies.held[1]), WordNeed::Required},
    {"VORNTARN_IO.RTC.TOD", kTypeTime, WordLookup::HeldFor160ms, SlotOf(clockCopies.held[2]), WordNeed::Required},
};
const WordTable kStartPlanWords = {"executive", kStartPlanBindings};

std::int32_t bindClockCopies() {
  clockCopies.tod = &clockCopies.own[0];
  for (int i = 0; i < 3; ++i) clockCopies.held[i] = &clockCopies.own[i + 1];
  return BindWordsForStart(kStartPlanWords);
}

std::int32_t bindNames(int) {
  // Every table is bound, so that a refused start names every word missing, not only the first;
  // the words bound earlier in the start count too.
  const std::int32_t master = BindMasterClockWords();
  const std::int32_t copies = bindClockCopies();
  const std::int32_t layers = RunLayerHooks(LayerStage::BindWords);
  return master != 0 || copies != 0 || layers != 0 || MissingRequiredWords() != 0 ? -1 : 0;
}

std::int32_t setFrameCounters(int) {
  SetFirstFrameCounts();
  for (const RateGroupWords& w : kRateGroupWords) *w.slipCount = 0;
  return 0;
}

std::int32_t startGroupTasks(int) {
  CreateAllRgTasks();
  for (const RateGroupWords& w : kRateGroupWords)
    if (vx::taskNameToId(w.taskName) == vx::ERROR) return -1;
  return 0;
}

// The statistics are a view of the controller, not a part of its control: without their table it
// runs untimed, every load at 0 (the allocation says so on the console).
std::int32_t startTaskTimes(int) {
  static_cast<void>(InitTaskTimes(kTaskTimeSlots, _CPUAffinity));
  return 0;
}

std::int32_t wireRecords(int phase) {
  _app_wire_pid_records(phase);
  return 0;
}

std::int32_t takeMemory(int) { return RunLayerHooks(LayerStage::AllocateMemory); }

std::int32_t setRuntimeFlags(int) {
  has_expansion = 0;
  AllRgExecuted = 0;
  AllRgExecutedwMMM = 0;
  conf_enable = 1;
  ServPort0Sel = 1;
  debug_tunable_enable = 1;
  using_quick_serv = 0;
  using_quick_conf = 0;
  return 0;
}

std::int32_t startBlocks(int group) {
  _app_start_blocks(group);
  return 0;
}

// A device block whose type has no code would run as nothing: the application must not run.
std::int32_t checkBlockCode(int) {
  std::int32_t result = 0;
  while (const char* type = _app_unregistered_device_type()) {
    char line[120];
    std::snprintf(line, sizeof line, "FATAL ERROR: no code registered for block type %s", type);
    SendAppEvent(6, line);
    result = -1;
  }
  return result;
}

std::int32_t startDeviceTasks(int) { return RunLayerHooks(LayerStage::StartTasks); }

// Each group section ends with its releases counted as its frames, so that the first release
// check finds the group idle.
std::int32_t idleReleases(int group) {
  const RateGroupWords& w = kRateGroupWords[group];
  *w.releases = *w.framesDone;
  return 0;
}

// The first frames of the slower groups run before any move has reached them, and their latched
// lists stamp with their copy of the time of day: the copies get the clock's start reading, not
// the cleared store's 1970.
std::int32_t holdStartTime(int) {
  for (TimeValue* copy : clockCopies.held) *copy = *clockCopies.tod;
  return 0;
}

std::int32_t numberPortsBeforeSerial(int) {
  NumberPortBlocks(PortNumbering::BeforeSerial);
  return 0;
}

std::int32_t applySerialSettings(int) {
  sio_control(1);
  return 0;
}

std::int32_t numberPortsAfterSerial(int) {
  NumberPortBlocks(PortNumbering::AfterSerial);
  _FIRST_SERV_HDR_INDEX = -1;
  _FIRST_CONF_HDR_INDEX = -1;
  _load_conf_values();
  ll_expected = 0;
  FieldBusUsed = 0;
  HasEgdBlock = 0;
  _UseKeyPad = 0;
  num_of_act_corrs = 0;
  TotalNumEGDConsumers = 0;
  TotalNumEGDProducers = 0;
  return 0;
}

std::int32_t startCommunications(int) { return RunLayerHooks(LayerStage::StartComms); }

// --- after block start-up ---------------------------------------------------------------------------

std::int32_t startService(int) {
  init_service();
  return 0;
}

std::int32_t saveChangedTunables(int) {
  update_ee();
  return 0;
}

// How a stage's failure counts.
enum class OnFailure : std::uint8_t {
  FailsStart,      // the start fails; everything else goes on
  HoldsFrames,     // block start-up failed: the rate-group tasks must not run a frame
  EndsBlockStart,  // as HoldsFrames, and the rest of block start-up is left out
};

struct Stage {
  std::uint32_t needs;  // host parts the stage needs (0: any host)
  bool blockStartUp;    // left out once a folder's memory is missing
  OnFailure onFailure;
  std::int32_t (*run)(int arg);
  int arg;
};

constexpr std::uint32_t kAny = 0;
constexpr OnFailure kFails = OnFailure::FailsStart;
constexpr OnFailure kHolds = OnFailure::HoldsFrames;

// The plan. Block start-up runs its group sections in the order 10, 20, 40, 80, 160 ms.
const Stage kStartPlan[] = {
    {kAny, false, kFails, clearStore, 0},
    {kHostController, false, kFails, loadTunables, 0},
    {kHostController, false, kFails, openDevices, 0},
    {kHostController, false, kFails, checkHardware, 0},
    {kHostController, false, kFails, startHousekeeping, 0},
    {kHostBoard, false, kFails, startOwnIo, 0},
    {kHostController, false, kFails, markInitialised, 0},
    {kAny, true, kHolds, bindNames, 0},
    {kAny, true, kHolds, setFrameCounters, 0},
    {kHostGroupTasks, true, kHolds, startGroupTasks, 0},
    {kHostGroupTasks, true, kHolds, startTaskTimes, 0},
    {kAny, true, kHolds, wireRecords, 0},
    {kHostPlatform, true, OnFailure::EndsBlockStart, takeMemory, 0},
    {kAny, true, kHolds, wireRecords, 1},
    {kAny, true, kHolds, setRuntimeFlags, 0},
    {kAny, true, kHolds, startBlocks, 0},
    {kHostController, true, kHolds, checkBlockCode, 0},
    {kHostPlatform, true, kHolds, startDeviceTasks, 0},
    {kAny, true, kHolds, idleReleases, 0},
    {kAny, true, kHolds, startBlocks, 1},
    {kHostController, true, kHolds, checkBlockCode, 1},
    {kAny, true, kHolds, idleReleases, 1},
    {kAny, true, kHolds, startBlocks, 2},
    {kHostController, true, kHolds, checkBlockCode, 2},
    {kAny, true, kHolds, idleReleases, 2},
    {kAny, true, kHolds, startBlocks, 3},
    {kHostController, true, kHolds, checkBlockCode, 3},
    {kAny, true, kHolds, idleReleases, 3},
    {kAny, true, kHolds, startBlocks, 4},
    {kHostController, true, kHolds, checkBlockCode, 4},
    {kAny, true, kHolds, idleReleases, 4},
    {kAny, true, kHolds, holdStartTime, 0},
    {kAny, true, kHolds, numberPortsBeforeSerial, 0},
    {kHostController, true, kHolds, applySerialSettings, 0},
    {kAny, true, kHolds, numberPortsAfterSerial, 0},
    {kHostPlatform, true, kHolds, startCommunications, 0},
    {kHostController, false, kFails, startService, 0},
    {kHostController, false, kFails, saveChangedTunables, 0},
};

}  // namespace

std::int32_t RunStartPlan(std::uint32_t hostParts) {
  bool failed = false;
  bool blockStartEnded = false;
  RgFramesHeld = 0;
  for (const Stage& stage : kStartPlan) {
    if ((stage.needs & hostParts) != stage.needs) continue;
    if (blockStartEnded && stage.blockStartUp) continue;
    if (stage.run(stage.arg) == 0) continue;
    failed = true;
    if (stage.onFailure == OnFailure::FailsStart) continue;
    RgFramesHeld = 1;
    if (stage.onFailure == OnFailure::EndsBlockStart) blockStartEnded = true;
  }
  return failed ? -1 : 0;
}
