#include "executive/masterclock.h"

#include <cstdio>

#include "data/varlookup.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/boardregs.h"
#include "executive/iohooks.h"
#include "executive/layerhooks.h"
#include "executive/runwords.h"
#include "executive/startbindings.h"
#include "executive/taskstats.h"
#include "executive/redundancylink.h"
#include "executive/releaseschedule.h"
#include "image/board.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

vx::TASK_ID _R10_pid = 0, _R20_pid = 0, _R40_pid = 0, _R80_pid = 0, _R160_pid = 0;
std::int32_t _R10_frame_count = 0, _R20_frame_count = 0, _R40_frame_count = 0, _R80_frame_count = 0,
             _R160_frame_count = 0;
std::int32_t _R10_slip_count = 0, _R20_slip_count = 0, _R40_slip_count = 0, _R80_slip_count = 0,
             _R160_slip_count = 0;
std::uint32_t TaskCounter_R10 = 0, TaskCounter_R20 = 0, TaskCounter_R40 = 0, TaskCounter_R80 = 0,
              TaskCounter_R160 = 0;
std::uint32_t TaskCounter_R10Z = 0, TaskCounter_R20Z = 0, TaskCounter_R40Z = 0, TaskCounter_R80Z = 0,
              TaskCounter_R160Z = 0;
std::uint8_t zn_R10_watchdog = 0, zn_R20_watchdog = 0, zn_R40_watchdog = 0, zn_R80_watchdog = 0,
             zn_R160_watchdog = 0;
std::uint32_t _RGSlipCounter[9] = {};

std::uint32_t sched_move_R10_R20 = 0, sched_move_R10_R40 = 0, sched_move_R20_R40 = 0, sched_move_R10_R80 = 0,
              sched_move_R20_R80 = 0, sched_move_R40_R80 = 0, sched_move_R10_R160 = 0, sched_move_R20_R160 = 0,
              sched_move_R40_R160 = 0, sched_move_R80_R160 = 0;

const RateGroupWords kRateGroupWords[kGroupCount] = {
    {10, "_R10", &_R10_pid, &_R10_frame_count, 4, 2, &_R10_slip_count, &TaskCounter_R10, &TaskCounter_R10Z,
     &zn_R10_watchdog, 2, 7},
    {20, "_R20", &_R20_pid, &_R20_frame_count, 6, 4, &_R20_slip_count, &TaskCounter_R20, &TaskCounter_R20Z,
     &zn_R20_watchdog, 3, 6},
    {40, "_R40", &_R40_pid, &_R40_frame_count, 10, 8, &_R40_slip_count, &TaskCounter_R40, &TaskCounter_R40Z,
     &zn_R40_watchdog, 4, 5},
    {80, "_R80", &_R80_pid, &_R80_frame_count, 18, 16, &_R80_slip_count, &TaskCounter_R80, &TaskCounter_R80Z,
     &zn_R80_watchdog, 5, 4},
    {160, "_R160", &_R160_pid, &_R160_frame_count, 34, 32, &_R160_slip_count, &TaskCounter_R160,
     &TaskCounter_R160Z, &zn_R160_watchdog, 6, 3},
};

std::uint32_t* const kMoveFlags[kGroupCount][kGroupCount] = {
    {nullptr, &sched_move_R10_R20, &sched_move_R10_R40, &sched_move_R10_R80, &sched_move_R10_R160},
    {nullptr, nullptr, &sched_move_R20_R40, &sched_move_R20_R80, &sched_move_R20_R160},
    {nullptr, nullptr, nullptr, &sched_move_R40_R80, &sched_move_R40_R160},
    {nullptr, nullptr, nullptr, nullptr, &sched_move_R80_R160},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

std::uint32_t ll_tick_count = 0;
std::uint32_t sysclock_ticks = 0;
std::uint32_t qmspl_sysclock_ticks = 0;
std::uint32_t _MajorTickComming = 0;

std::int32_t _SYS_INFO_FAULT = 0, _SYS_INFO_S_PWD = 0, _SYS_INFO_EE_BUSY = 0, _SYS_INFO_RG_SLIP = 0,
             _SYS_INFO_STOP_PER = 0, _SYS_INFO_LOCK_PER = 0, _SYS_INFO_UPDATE_EE = 0, _SYS_INFO_LOCK_IO = 0,
             _SYS_INFO_ENABLE_TUNELOG = 0, _SYS_INFO_ALARM = 0, _SYS_INFO_ALM_RST = 0, _SYS_INFO_A_FAULT = 0,
             _SYS_INFO_B_FAULT = 0, _SYS_INFO_C_FAULT = 0, _SYS_INFO_PS1_FLT = 0, _SYS_INFO_PS2_FLT = 0,
             _SYS_INFO_FAN_FLT = 0;
TimeValue _SYS_INFO_TS_CLOCK = {}, _SYS_INFO_TS_CLOCK_3 = {}, _SYS_INFO_TS_CLOCK_4 = {}, _SYS_INFO_TS_CLOCK_5 = {},
          _SYS_INFO_TS_CLOCK_6 = {}, _SYS_INFO_TS_CLOCK_7 = {};
std::uint16_t _SYS_INFO_TS_SEC_HI = 0, _SYS_INFO_TS_SEC_LO = 0;

std::int32_t AvgSysload_5200 = 0;

std::uint32_t _BackupQuenportStopDelay = 0;
std::uint32_t QMDB_tNet0TimeoutError = 0;
std::uint32_t SlipMonitorOneShot = 0;

namespace {

constexpr std::uint32_t kWatchdogService = kFpgaWatchdog + 2;
constexpr std::uint32_t kLoadIntervalPasses = 402;
constexpr std::int32_t kLateRelease = 64;
constexpr std::int32_t kSlipLimit = 128;

// The period of the group whose slip the monitor has not reported yet; 0 when none.
std::uint32_t slipRecord = 0;
std::uint32_t loadIntervalPasses = 0;
std::uint32_t keyBroadcastCount = 0;

// The application's side of the exchange, bound by name. Words the application lacks point into
// `unbound` instead, so that a pass writes and reads them without a test.
struct AppWords {
  std::int32_t* sysFlt;
  std::int32_t* sPwd;
  std::int32_t* cPwd;
  std::int32_t* eeBusy;
  std::int32_t* rgSlip;
  std::int32_t* aStepEn;
  std::int32_t* tunelogOn;
  std::int32_t* sysAlm;
  std::int32_t* almRst;
  std::int32_t* calPerm;
  std::int32_t* eeUpdate;
  std::int32_t* ioLockCmd;
  std::int32_t* rg160Load;
  std::int32_t* rg80Load;
  std::int32_t* rg40Load;
  std::int32_t* rg20Load;
  std::int32_t* rg10Load;
  std::int32_t* rg5Load;
  std::int32_t* rg1Load;
  std::int32_t* sysLoad;
  std::int32_t* idleTime;
  std::int32_t* totLoad;
  std::int32_t* totLoadC2;
  TimeValue* rtcTod;
};

struct UnboundWords {
  std::int32_t words[23];
  // Without the calibration-mode sheet the stop and I/O-lock permissives stay given, as the
  // platform words start.
  std::int32_t permissive;
  TimeValue time;
};
UnboundWords unbound = {};

AppWords unboundWords() {
  std::int32_t* w = unbound.words;
  unbound.permissive = 1;
  return {w + 0,  w + 1,  w + 2,  w + 3,  w + 4,  w + 5,  w + 6,  w + 7,  w + 8,  &unbound.permissive, w + 10,
          w + 11, w + 12, w + 13, w + 14, w + 15, w + 16, w + 17, w + 18, w + 19, w + 20, w + 21,
          w + 22, &unbound.time};
}

AppWords app = unboundWords();

void exchangeSystemInformation() {
  *app.sysFlt = _SYS_INFO_FAULT;
  *app.sPwd = _SYS_INFO_S_PWD;
  *app.cPwd = _SYS_INFO_C_PWD;
  *app.eeBusy = _SYS_INFO_EE_BUSY;
  *app.rgSlip = _SYS_INFO_RG_SLIP;
  if (AllRgExecutedwMMM == 1) _SYS_INFO_STOP_PER = *app.calPerm;
  _SYS_INFO_LOCK_PER = *app.calPerm;
  _SYS_INFO_UPDATE_EE = *app.eeUpdate;
  _SYS_INFO_LOCK_IO = *app.ioLockCmd;
  *app.aStepEn = 0;
  *app.tunelogOn = 1;
  _SYS_INFO_ENABLE_TUNELOG = 1;
  *app.sysAlm = _SYS_INFO_ALARM;
  _SYS_INFO_ALM_RST = *app.almRst;
}

bool inPercentRange(std::int64_t value) { return value >= 0 && value <= 100; }

void updateLoads() {
  if (++loadIntervalPasses >= kLoadIntervalPasses) {
    // Signed 32-bit arithmetic as on the controller: the product wraps, the quotient truncates.
    std::int32_t idleShare =
        static_cast<std::int32_t>(FR_LooperCount * 100u) / static_cast<std::int32_t>(kLoadIntervalPasses);
    FR_LooperCount = 0;
    loadIntervalPasses = 0;
    UpdateTaskTimesLoadPercentages();
    *app.rg160Load = GetLoadPercentageForRG(6);
    *app.rg80Load = GetLoadPercentageForRG(5);
    *app.rg40Load = GetLoadPercentageForRG(4);
    *app.rg20Load = GetLoadPercentageForRG(3);
    *app.rg10Load = GetLoadPercentageForRG(2);
    *app.rg5Load = GetLoadPercentageForRG(1);
    *app.totLoadC2 = 0;
    *app.rg1Load = 0;
    *app.sysLoad = 0;
    std::int64_t idle = (100LL - *app.totLoad - AvgSysload_5200) * idleShare / 100;
    if (inPercentRange(idle)) *app.idleTime = static_cast<std::int32_t>(idle);
  }
  std::int64_t total = static_cast<std::int64_t>(*app.rg10Load) + *app.rg5Load + *app.rg20Load + *app.rg40Load +
                       *app.rg80Load + *app.rg160Load + AvgSysload_5200;
  if (inPercentRange(total)) *app.totLoad = static_cast<std::int32_t>(total);
  *app.sysLoad = AvgSysload_5200;
  *app.totLoadC2 = 0;
}

void phaseActions160(std::int32_t count) {
  switch (count) {
    case 30: _SYS_INFO_TS_CLOCK_7 = _SYS_INFO_TS_CLOCK; break;
    case 28: _SYS_INFO_TS_CLOCK_6 = _SYS_INFO_TS_CLOCK; break;
    case 24: _SYS_INFO_TS_CLOCK_5 = _SYS_INFO_TS_CLOCK; break;
    case 16: _SYS_INFO_TS_CLOCK_4 = _SYS_INFO_TS_CLOCK; break;
    case 1:
      QMIO_fpgaWrUint16(kFpgaFrameSync160, 1);
      _MajorTickComming = 1;
      break;
    default: break;
  }
}

// The master clock's part of each release: the group's task resumed and the release judged; after
// a 160 ms release the time stamps; before it, the 160 ms phase actions.
class ClockReleases final : public ReleaseHost {
 public:
  void release(int g) override {
    const RateGroupWords& w = kRateGroupWords[g];
    bool onTime = false;
    if (QMOS_ResumeProcess(*w.pid) == 1) {
      ++*w.releases;
      onTime = *w.releases == *w.framesDone;
    }
    if (onTime) {
      *w.slipCount = *w.slipCount > 0 ? *w.slipCount - 1 : 0;
      StartTaskTimeForRG(w.statsSlot);
    } else {
      *w.slipCount += kLateRelease;
      if (*w.slipCount > kSlipLimit) {
        int key = vx::intLock();
        _Slip_Error(w.periodMs);
        *app.rgSlip = 1;
        vx::intUnlock(key);
      } else {
        *w.releases = *w.framesDone;
      }
    }
    if (*w.slipCount > 0) ++_RGSlipCounter[w.slipCounterEntry];
    if (g == kGroupCount - 1) {
      _MajorTickComming = 0;
      ReleaseTimeStamps();
    }
  }
  void countedDown(int g, std::int32_t ticksLeft) override {
    if (g == kGroupCount - 1) phaseActions160(ticksLeft);
  }
};

}  // namespace

namespace {

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kRequired = WordNeed::Required;

// An application of some of the sheets (a test's) leaves the exchange on the master clock's own
// words.
const WordBinding kMasterClockBindings[] = {
    {"_MASTER._SYS_INFO.SYS_FLT", kTypeBool, kFull, SlotOf(app.sysFlt), kRequired},
    {"_MASTER._SYS_INFO.S_PWD", kTypeBool, kFull, SlotOf(app.sPwd), kRequired},
    {"_MASTER._SYS_INFO.C_PWD", kTypeBool, kFull, SlotOf(app.cPwd), kRequired},
    {"_MASTER._SYS_INFO.EE_BUSY", kTypeBool, kFull, SlotOf(app.eeBusy), kRequired},
    {"_MASTER._SYS_INFO.RG_SLIP", kTypeBool, kFull, SlotOf(app.rgSlip), kRequired},
    {"_MASTER._SYS_INFO.A_STEP_EN", kTypeBool, kFull, SlotOf(app.aStepEn), kRequired},
    {"_MASTER._SYS_INFO.TUNELOG_ON", kTypeBool, kFull, SlotOf(app.tunelogOn), kRequired},
    {"_MASTER._SYS_INFO.SYS_ALM", kTypeBool, kFull, SlotOf(app.sysAlm), kRequired},
    {"_MASTER._SYS_INFO.ALM_RST", kTypeBool, kFull, SlotOf(app.almRst), kRequired},
    {"CALMODE.CALPERM.B_NAME", kTypeBool, kFull, SlotOf(app.calPerm), kRequired},
    {"MASTER.EE_UPDATE.B_NAME", kTypeBool, kFull, SlotOf(app.eeUpdate), kRequired},
    {"MASTER.IOLOCK_CMD.B_NAME", kTypeBool, kFull, SlotOf(app.ioLockCmd), kRequired},
    {"_MASTER._SYS_INFO.RG160_LOAD", kTypeInt, kFull, SlotOf(app.rg160Load), kRequired},
    {"_MASTER._SYS_INFO.RG80_LOAD", kTypeInt, kFull, SlotOf(app.rg80Load), kRequired},
    {"_MASTER._SYS_INFO.RG40_LOAD", kTypeInt, kFull, SlotOf(app.rg40Load), kRequired},
    {"_MASTER._SYS_INFO.RG20_LOAD", kTypeInt, kFull, SlotOf(app.rg20Load), kRequired},
    {"_MASTER._SYS_INFO.RG10_LOAD", kTypeInt, kFull, SlotOf(app.rg10Load), kRequired},
    {"_MASTER._SYS_INFO.RG5_LOAD", kTypeInt, kFull, SlotOf(app.rg5Load), kRequired},
    {"_MASTER._SYS_INFO.RG1_LOAD", kTypeInt, kFull, SlotOf(app.rg1Load), kRequired},
    {"_MASTER._SYS_INFO.SYS_LOAD", kTypeInt, kFull, SlotOf(app.sysLoad), kRequired},
    {"_MASTER._SYS_INFO.IDLE_TIME", kTypeInt, kFull, SlotOf(app.idleTime), kRequired},
    {"_MASTER._SYS_INFO.M_TOT_LOAD", kTypeInt, kFull, SlotOf(app.totLoad), kRequired},
    {"_MASTER._SYS_INFO.M_TOT_LOAD_C2", kTypeInt, kFull, SlotOf(app.totLoadC2), kRequired},
    {"VORNTARN_IO.RTC.TOD", kTypeTime, kFull, SlotOf(app.rtcTod), kRequired},
};

}  // namespace

const WordTable kMasterClockWords = {"executive", kMasterClockBindings};

std::int32_t BindMasterClockWords() {
  app = unboundWords();
  return BindWordsForStart(kMasterClockWords);
}

void RgSchedDoNotRun(int) {
  ServiceWatchdog();
  UpdateClockTime();
  QMIO_fpgaWrUint16(kFpgaMasterFrameTimerAdjust, 0);
  ++sysclock_ticks;
  // The redundant platform's status send goes on while the application does not run: its records
  // tell the partner that this controller lives but offers no usable pairing.
  if (RedundantPlatformHost != 0) RedundancySendStatus();
}

void RgSchedDoRun(int) {
  IoTick();
  // A process still busy with the previous pass is not suspended: the resume does nothing and
  // this tick is lost rather than queued.
  static_cast<void>(QMOS_ResumeProcess(RunMasterClockSched));
}

void RunMasterClockProcess(std::intptr_t) {
  for (;;) {
    ServiceWatchdog();
    RedundancyClockStart();
    MasterClockSched();
    // The redundant platform's status send, once per tick.
    if (RedundantPlatformHost != 0) RedundancySendStatus();
    suspendSelf();
  }
}

void MasterClockSched() {
  exchangeSystemInformation();
  UpdateTaskTimes();
  updateLoads();
  ClockReleases releases;
  ReleaseTick(releases);
  broadcast_io();
}

void broadcast_io() {
  ++ll_tick_count;
  ++sysclock_ticks;
  ++qmspl_sysclock_ticks;
}

void ServiceWatchdog() {
  for (std::uint16_t word : kWatchdogServiceSequence) QMIO_fpgaWrUint16(kWatchdogService, word);
}

void _Slip_Error(std::int32_t periodMs) {
  if (slipRecord != 0) return;
  slipRecord = static_cast<std::uint32_t>(periodMs);
  ApplicationRunning = 0;
  // The board refuses only a missing hook, and this one is named.
  static_cast<void>(vx::QMClkConnect(RgSchedDoNotRun, 0));
  QMIO_fpgaWrUint16(kFpgaCpuDisable, 2);
  VmeMasterController = 0;
  SendAppState(kStateNotRunning, "Application is NOT running");
}

void SlipMonitor(std::intptr_t) {
  // A slip of the previous run whose stop came before this report must not hold off a slip of this
  // run, which only the first unreported slip may act on; it was reported as state 18 when it came.
  slipRecord = 0;
  QMOS_SleepMillisec(1000);
  _SYS_INFO_RG_SLIP = 0;
  for (;;) {
    if (std::uint32_t period = slipRecord; period != 0) {
      char text[80];
      std::snprintf(text, sizeof text, "RateGroup%d Slip detected, all I/O is disabled", static_cast<int>(period));
      SendAppEvent(6, text);
      vx::printf("\n\n");
      vx::printf("RateGroup Slip #%d\n", static_cast<int>(period));
      vx::printf("\n\n");
      slipRecord = 0;
      _SYS_INFO_RG_SLIP = 1;
      AllRgExecutedwMMM = 0;
    }
    // Once a stop has begun the platform must go on seeing the stopped marker that the stop
    // writes, although this task lives until near the stop's end.
    if (CurrentAppState != kStateStopping && CurrentAppState != kStateStopped)
      ApplicationIsRunning = kApplicationRunningMarker;
    if (VmeMasterController == 0) {
      if (BackupCpuStatus != -1) {
        _BackupQuenportStopDelay = 0;
      } else if (!RedundancyPairStarting()) {
        // A backup learns that it is in service only from its syscon's records, which follow the
        // election and the checks, longer than this delay: the count starts once the pairing is
        // decided, or every backup would lose its service protocol at each pair start.
        // Acts from the 12th loop without charge (about 1.2 s), and at once in a later run: the
        // count survives a stop and a new start.
        if (_BackupQuenportStopDelay > 10) {
          RunLayerHooks(LayerStage::MasterLost);
          IoLockOutputs(kIoLockAssert);
          if (SlipMonitorOneShot == 0) {
            SlipMonitorOneShot = 1;
            CurrentAppState = kStateNotRunning;
            SendAppState(kStateNotRunning, "Application is NOT running");
          }
        }
        ++_BackupQuenportStopDelay;
      }
    }
    QMOS_SleepMillisec(100);
  }
}

void Manage_tNet0Process(std::intptr_t) {
  for (;;) {
    RedundancyNetworkIdle();
    ++QMDB_tNet0TimeoutError;
    suspendSelf();
  }
}

void _ResumeRateGroups() {}
void SetRGFrameCounts() {}
void GorseComStartDPRam() {}
void mft_broadcast() {}
void key_broadcast() { keyBroadcastCount = keyBroadcastCount >= 200 ? 0 : keyBroadcastCount + 1; }
void SignalIOPflags() {}
void StartRTNs() {}
void StopRTNs() {}
void _RTN1SignalMFT() {}
void disableComm() {}
void restoreComm() {}
void StopAllSpiSequences() {}

void ReleaseTimeStamps() {
  _SYS_INFO_TS_CLOCK = *app.rtcTod;
  // The clock block's time of day is the last 10 ms pass's, one period before this release, while
  // the driver counts its milliseconds from this release: its base is that time one period on, or
  // every edge would be stamped a period early, before the frames that still read the contact.
  const TimeValue period{0, static_cast<std::uint32_t>(kRateGroupWords[0].periodMs) * 1000u};
  IoTimeBase(timer_add(&_SYS_INFO_TS_CLOCK, &period));
  _SYS_INFO_TS_SEC_HI = static_cast<std::uint16_t>(_SYS_INFO_TS_CLOCK.sec >> 16);
  _SYS_INFO_TS_SEC_LO = static_cast<std::uint16_t>(_SYS_INFO_TS_CLOCK.sec & 0xFFFFu);
}
