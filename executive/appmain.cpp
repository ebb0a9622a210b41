#include "executive/appmain.h"

#include <cstdio>
#include <cstring>

#include "executive/appinit.h"
#include "executive/appreports.h"
#include "executive/blockstart.h"
#include "executive/eesave.h"
#include "executive/layerhooks.h"
#include "executive/boardregs.h"
#include "executive/iohooks.h"
#include "executive/masterclock.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "executive/taskstats.h"
#include "executive/rategroups.h"
#include "executive/startplan.h"
#include "executive/ttytask.h"
#include "data/appcode.h"
#include "data/apphooks.h"
#include "image/accounts.h"
#include "image/board.h"
#include "image/fpga.h"
#include "image/identity.h"
#include "image/imagecalls.h"
#include "image/kernel.h"
#include "image/mscan.h"
#include "platform/devprintf.h"
#include "platform/qmiodev.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "platform/ttydevice.h"

std::uint32_t ApplicationIsNotStopped = 0;
std::uint32_t ApplicationRunning = 0;
std::int32_t ApplicationInitedOK = 0;
std::uint32_t CurrentAppState = 0;
std::uint32_t tRGStartLocation = 0;
std::uint32_t tRGEndLocation = 0;
std::uint32_t _CpuHWType = 0;
std::uint32_t ApplicationIsRunning = 0;

vx::SEM_ID app_inited = 0;
vx::SEM_ID update_ee_Mutex = 0;

vx::TASK_ID AppEventMonitorPID = 0;
vx::TASK_ID MThread = 0;
vx::TASK_ID RunMasterClockSched = 0;
vx::TASK_ID Manage_tNet0Priority = 0;
vx::TASK_ID TTYTaskPid = 0;
vx::TASK_ID FRTimeTaskPid = 0;

namespace {

constexpr std::uint32_t kNetTaskPriority = 20;

void copyText(StoreString& to, const char* from) {
  std::strncpy(to, from, sizeof to - 1);
  to[sizeof to - 1] = '\0';
}

// A task that has already ended needs no kill; the stop goes on.
void killTask(vx::TASK_ID& id) {
  if (id != 0) static_cast<void>(QMOS_KillProcess(id));
  id = 0;
}

// The operating image must be the one the module was built for. Reports either way; true when it
// is.
bool footprintMatches() {
  char partNumber[80] = {};
  char version[40] = {};
  vx::QMGetFootprintPartNumber(partNumber);
  vx::QMGetFootprintVersion(version);
  partNumber[sizeof partNumber - 1] = '\0';
  version[sizeof version - 1] = '\0';
  const char* osVersion = vx::vxWorksVersion();
  if (osVersion == nullptr) osVersion = "";
  if (std::strncmp(osVersion, "VxWorks 6.9", 11) == 0 && std::strncmp(partNumber, "6402-1146", 9) == 0) {
    char joined[sizeof partNumber + sizeof version] = {};
    std::snprintf(joined, sizeof joined, "%s%s", partNumber, version);
    char line[200];
    std::snprintf(line, sizeof line, "CPU footprint %s (%s)", joined, osVersion);
    SendAppState(kStateInfo, line);
    return true;
  }
  SendAppEvent(6, "ERROR: Wrong footprint version installed.");
  char line[120];
  std::snprintf(line, sizeof line, "  The footprint is %s, expected 6402-1146", partNumber);
  SendAppEvent(3, line);
  return false;
}

}  // namespace

std::uint32_t tRGStart() {
  if (ApplicationIsNotStopped == 1) return kStartStopRefused;
  // The folders above the executive join in at its points of start and stop.
  _app_install_layers();

  copyText(OSReleaseDate, "5/15/2022");
  copyText(OSVersionNumber, "1.04-2");
  CurrentAppState = kStateStarting;
  ApplicationIsNotStopped = 1;
  QMOS_SleepMillisec(200);
  ApplicationRunning = 0;

  ConnectAppReportSenders();
  // A task that cannot be created fails the start: the application must not report itself
  // running with part of it missing.
  bool failed = false;
  AppEventMonitorPID = QMOS_CreateProcess(AppEventMonitor, 8192, 40, "AppEventMonitor", 0);
  failed |= AppEventMonitorPID == 0;

  CurrentAppState = kStateInitializing;
  SendAppState(kStateInitializing, "Application is initializing");

  app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
  update_ee_Mutex = QMOS_CreateSemaphore("update_ee_mutex", 1, 1);
  if (update_ee_Mutex == 0) QMLogMsg("CreateSemaphore Error: update ee semaphore\n");

  tRGStartLocation = 1;

  IoWatchdog(false);
  // The board refuses only a missing hook, and these are named.
  static_cast<void>(vx::QMClkConnect(RgSchedDoNotRun, 0));
  static_cast<void>(vx::QMCpuRqstConnect(IoCpuRequest, 0));
  vx::QMCpuRqstInit();

  tRGStartLocation = 2;
  // Without the barrier nothing could hold the tasks back from a half-built application, so
  // none is created.
  ApplicationInitedOK = app_inited != 0 ? init_application() : -1;
  if (failed) ApplicationInitedOK = -1;
  tRGStartLocation = 3;

  if (!footprintMatches()) ApplicationInitedOK = -1;

  MThread = QMOS_CreateProcess(SlipMonitor, 4096, 40, "SlipMonitor", 0);
  RunMasterClockSched = QMOS_CreateProcess(RunMasterClockProcess, 4096, 6, "MasterClockProcess", 0);
  Manage_tNet0Priority = QMOS_CreateProcess(Manage_tNet0Process, 4096, 2, "Manage_tNet0Process", 0);
  if (MThread == 0 || RunMasterClockSched == 0 || Manage_tNet0Priority == 0) ApplicationInitedOK = -1;
  QMOS_SleepMillisec(10);

  // A redundant platform creates the links and the resync task, which must be waiting at the gate
  // when the gate opens: created under the task lock it would come to the gate only after.
  if (RedundantPlatformHost != 0 && ApplicationInitedOK == 0) RedundancyInit();

  tRGStartLocation = 4;
  // The start never runs at interrupt level, the one place where the lock and its release are
  // refused.
  static_cast<void>(QMOS_TaskLock());
  if (ApplicationInitedOK == 0) {
    char line[80];
    std::snprintf(line, sizeof line, "Zed Coder Version : %s", OSVersionNumber);
    SendAppState(kStateInfo, line);
    // The board refuses only a missing hook, and this one is named.
    static_cast<void>(vx::QMClkConnect(RgSchedDoRun, 0));
  }
  // The gate was made by this start and is not yet deleted, so its flush is not refused.
  if (app_inited != 0) static_cast<void>(QMOS_FlushSemaphore(app_inited));
  // A failed start is never shown as running, not even to the tasks the flush releases.
  ApplicationRunning = ApplicationInitedOK == 0 ? 1 : 0;
  static_cast<void>(QMOS_TaskUnlock());
  tRGStartLocation = 5;
  // The pairing blocks this start until the roles are decided. A controller that took itself out
  // of service meanwhile has reported so and stays out: outputs locked, not running (checked below).
  if (RedundantPlatformHost != 0 && ApplicationRunning == 1) RedundancySync();

  if (ApplicationInitedOK != 0) {
    ApplicationRunning = 0;
    CurrentAppState = kStateNotRunning;
    SendAppState(kStateNotRunning, "Application is NOT running");
    QMOS_SleepMillisec(4000);
    RunLayerHooks(LayerStage::StartRefused);
    return kStartStopRefused;
  }

  // The first frames have run since the unlock: a group that slipped in them took the application
  // out of running for good and reported so, as did a redundant controller that left service in
  // the pairing; the start must not turn either into a running one. The master clock process
  // judges slips: held off by the lock, it cannot slip in between the check and the released
  // outputs. Nothing below waits, so the lock holds.
  static_cast<void>(QMOS_TaskLock());
  if (ApplicationRunning != 1) {
    // Reported as not running already; the state word says so too, whether or not the slip
    // monitor's once-a-load move to it has been spent.
    CurrentAppState = kStateNotRunning;
    static_cast<void>(QMOS_TaskUnlock());
    return kStartStopRefused;
  }
  CurrentAppState = kStateRunning;
  if (VornDrRuningAlone != kStandbyMarker) IoLockOutputs(kIoLockRelease);
  IoWatchdog(true);
  SendAppState(kStateRunning, "Application is running");
  static_cast<void>(QMOS_TaskUnlock());
  return 0;
}

std::uint32_t tRGEnd() {
  tRGEndLocation = 1;
  if (ApplicationIsNotStopped == 0) {
    CurrentAppState = kStateStopped;
    SendAppState(kStateStopped, "Application is stopped");
    return kStartStopRefused;
  }
  tRGEndLocation = 2;
  if (_SYS_INFO_STOP_PER == 0 && ApplicationRunning == 1) {
    SendAppState(kStateInfo, "Can not stop. SYS_INFO->STOP_PER field is FALSE.");
    vx::printf("Can not stop. SYS_INFO->STOP_PER field is FALSE.\n");
    return kStartStopRefused;
  }
  tRGEndLocation = 3;
  if (BackupCpuStatus == 0) VmeMasterController = 0;
  CurrentAppState = kStateStopping;
  SendAppState(kStateStopping, "Application is stopping");

  tRGEndLocation = 4;
  ApplicationRunning = 0;
  QMIO_fpgaWrUint16(kFpgaCpuDisable, 2);
  vx::printf("Begin tRGEnd\n");
  if (VmeMasterController == 1) RunLayerHooks(LayerStage::LeaveOperational);
  IoStopOutputs();
  IoLockOutputs(kIoLockAssert);
  IoDisableInterrupts();
  // The board refuses a disconnect only before it runs, and a stop runs on a running board.
  static_cast<void>(vx::QMClkDisconnect());

  // The default I/O path is left as the platform set it: the module has no path of its own to
  // hand back.
  tRGEndLocation = 5;
  QMOS_SleepMillisec(200);
  // A group task that is already gone needs no deletion; the stop goes on either way.
  static_cast<void>(_DeleteRateGroups());

  tRGEndLocation = 6;
  RedundancyClockSetOff();
  ShutdownApplicationMemory();
  tRGEndLocation = 7;
  DisconnectMsCanInt();

  tRGEndLocation = 8;
  // An EE save in progress finishes first: deleting its task between writing the temporary file
  // and renaming it would lose the save. The lock stays taken so that no save starts until it is
  // deleted below; a wait without limit ends only with the lock.
  if (update_ee_Mutex != 0) static_cast<void>(QMOS_WaitSemaphore(update_ee_Mutex, -1));
  if (TTYTaskPid != 0) {
    QN_WaitSpi5Sem();
    killTask(TTYTaskPid);
    QN_SignalSpi5Sem();
  }

  tRGEndLocation = 9;
  RedundancyEnd();
  tRGEndLocation = 10;
  QMOS_SleepMillisec(1000);
  QMCleanup();

  tRGEndLocation = 11;
  RunLayerHooks(LayerStage::StopComms);
  tRGEndLocation = 14;
  DeleteDevs();
  ApplicationIsRunning = kApplicationStoppedMarker;

  CurrentAppState = kStateStopped;
  tRGEndLocation = 15;
  SendAppState(kStateStopped, "Application is stopped");
  for (int i = 0; i < 40; ++i) {
    QMOS_SleepMillisec(1000);
    if (AppEventEmpty(1) == 1) break;
  }

  tRGEndLocation = 16;
  if (app_inited != 0) QMOS_CloseSemaphore(app_inited);
  app_inited = 0;
  if (update_ee_Mutex != 0) {
    QMOS_CloseSemaphore(update_ee_Mutex);
    update_ee_Mutex = 0;
  }

  tRGEndLocation = 17;
  killTask(AppEventMonitorPID);
  killTask(MThread);
  killTask(RunMasterClockSched);
  killTask(Manage_tNet0Priority);
  // The slip monitor renewed the running marker until it went.
  ApplicationIsRunning = kApplicationStoppedMarker;

  tRGEndLocation = 18;
  vx::TASK_ID net = vx::taskNameToId("tNet0");
  if (net != vx::ERROR) vx::taskPrioritySet(net, kNetTaskPriority);
  // The board refuses a disconnect only before it runs, and a stop runs on a running board.
  static_cast<void>(vx::QMClkDisconnect());
  ApplicationIsNotStopped = 0;
  Manage_tNet0Priority = 0;
  RunMasterClockSched = 0;
  vx::printf("tRGEnd Done\n");
  tRGEndLocation = 19;
  return 0;
}

std::int32_t init_application() {
  ApplicationInitedOK = 0;
  VmeMasterController = 1;
  return RunStartPlan(kHostEverything);
}

void ShutdownApplicationMemory() {
  RunLayerHooks(LayerStage::StopFreeRun);

  RunLayerHooks(LayerStage::StopNetworks);

  KillTaskTimes(kTaskTimeSlots);
  _app_stop_tasks();
  RunLayerHooks(LayerStage::ReleaseMemory);

  killTask(FRTimeTaskPid);

  // The device tasks too: left alive they would run twice after the next start.
  RunLayerHooks(LayerStage::StopTasks);
}

std::int32_t QMOS_FindCpuType() {
  void* query = QMOS_FindSymbol("QMGetVornDR");
  if (query == nullptr) return 0;
  std::int32_t dualRedundant = reinterpret_cast<QMGetVornDRFn>(query)();
  std::uint32_t switches = vx::QNGetLatchedDipSw() & 0x7u;
  if (dualRedundant != 0) return switches == 0 ? 1 : 0;
  return switches == 1 || switches == 2 ? 2 : 0;
}

void DisconnectMsCanInt() {
  MSCANADisconnect(&MSCANAInterrupt);
  MSCANBDisconnect(&MSCANBInterrupt);
  MSCANCDisconnect(&MSCANCInterrupt);
}

std::uint32_t SendSysMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  return RedundancySend(type, index, value, extra);
}
std::uint32_t SendRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  return RedundancySend(type, index, value, extra);
}

void init_stest() {}
std::int32_t ConvertToSlot() { return 0; }
void reset_orvid_modules() {}
void enable() { intEnable(0x8000); }
