// The 5 ms master clock: the clock hooks, the scheduler pass that releases the five rate groups
// and judges each release, slip detection and its report, the watchdog service and the guard of
// the network task.
#pragma once
#include <cstdint>

#include "data/iolock.h"
#include "data/wordbindings.h"
#include "image/vxtypes.h"
#include "platform/timevalue.h"

// --- per rate group (index 0..4 = 10, 20, 40, 80, 160 ms) --------------------------------------

extern vx::TASK_ID _R10_pid, _R20_pid, _R40_pid, _R80_pid, _R160_pid;
// Ticks left until the group's next release.
extern std::int32_t _R10_frame_count, _R20_frame_count, _R40_frame_count, _R80_frame_count,
    _R160_frame_count;
// Overrun balance: -1 per on-time release (floor 0), +64 per late one; above 128 a slip.
extern std::int32_t _R10_slip_count, _R20_slip_count, _R40_slip_count, _R80_slip_count,
    _R160_slip_count;
// Frames done, counted by the group's task.
extern std::uint32_t TaskCounter_R10, TaskCounter_R20, TaskCounter_R40, TaskCounter_R80,
    TaskCounter_R160;
// Releases, counted by the scheduler at every successful resume.
extern std::uint32_t TaskCounter_R10Z, TaskCounter_R20Z, TaskCounter_R40Z, TaskCounter_R80Z,
    TaskCounter_R160Z;
extern std::uint8_t zn_R10_watchdog, zn_R20_watchdog, zn_R40_watchdog, zn_R80_watchdog,
    zn_R160_watchdog;
// Entry 7 - g counts the releases of group g after which its slip count is above 0.
extern std::uint32_t _RGSlipCounter[9];

// Set by the scheduler when it releases the slower group of the pair; cleared by the faster
// group's task after the pair's mover.
extern std::uint32_t sched_move_R10_R20, sched_move_R10_R40, sched_move_R20_R40, sched_move_R10_R80,
    sched_move_R20_R80, sched_move_R40_R80, sched_move_R10_R160, sched_move_R20_R160,
    sched_move_R40_R160, sched_move_R80_R160;

// The family as a table, so that code can walk the groups.
struct RateGroupWords {
  std::int32_t periodMs;
  const char* taskName;  // "_R10" ..
  vx::TASK_ID* pid;
  std::int32_t* frameCount;
  std::int32_t firstCount;
  std::int32_t reload;
  std::int32_t* slipCount;
  std::uint32_t* framesDone;
  std::uint32_t* releases;
  std::uint8_t* watchdog;
  std::int32_t statsSlot;
  std::int32_t slipCounterEntry;
};
inline constexpr int kGroupCount = 5;
extern const RateGroupWords kRateGroupWords[kGroupCount];
// The move flag of faster group f towards slower group s (f < s); null otherwise.
extern std::uint32_t* const kMoveFlags[kGroupCount][kGroupCount];

// --- ticks ---------------------------------------------------------------------------------------

extern std::uint32_t ll_tick_count;
extern std::uint32_t sysclock_ticks;  // 5 ms ticks; the service protocol times connections with it
extern std::uint32_t qmspl_sysclock_ticks;
// 1 during the tick before each 160 ms release; a backup aligns its major frame with it.
extern std::uint32_t _MajorTickComming;

// --- system information words, platform side (32-bit words, like _SYS_INFO_C_PWD) -----------------

extern std::int32_t _SYS_INFO_FAULT, _SYS_INFO_S_PWD, _SYS_INFO_EE_BUSY, _SYS_INFO_RG_SLIP,
    _SYS_INFO_STOP_PER, _SYS_INFO_LOCK_PER, _SYS_INFO_UPDATE_EE, _SYS_INFO_LOCK_IO,
    _SYS_INFO_ENABLE_TUNELOG, _SYS_INFO_ALARM, _SYS_INFO_ALM_RST, _SYS_INFO_A_FAULT,
    _SYS_INFO_B_FAULT, _SYS_INFO_C_FAULT, _SYS_INFO_PS1_FLT, _SYS_INFO_PS2_FLT, _SYS_INFO_FAN_FLT;
// (_SYS_INFO_C_PWD, the I/O-lock state word that the drivers write: data/iolock.h.)
extern TimeValue _SYS_INFO_TS_CLOCK, _SYS_INFO_TS_CLOCK_3, _SYS_INFO_TS_CLOCK_4, _SYS_INFO_TS_CLOCK_5,
    _SYS_INFO_TS_CLOCK_6, _SYS_INFO_TS_CLOCK_7;
extern std::uint16_t _SYS_INFO_TS_SEC_HI, _SYS_INFO_TS_SEC_LO;

// Exported system-load word; nothing in the module writes it.
extern std::int32_t AvgSysload_5200;

// --- slip and network-task guard -----------------------------------------------------------------

extern std::uint32_t _BackupQuenportStopDelay;
// 1 once the slip monitor has sent its own not-in-charge state report; 0 at load only.
extern std::uint32_t SlipMonitorOneShot;
extern std::uint32_t QMDB_tNet0TimeoutError;

// The running marker the slip monitor writes into ApplicationIsRunning every 100 ms (the stop
// writes the stopped one).
inline constexpr std::uint32_t kApplicationRunningMarker = 0x52554E21u;  // "RUN!"

// --- operations ----------------------------------------------------------------------------------

// Clock hooks (interrupt level, every 5 ms).
void RgSchedDoNotRun(int arg);
void RgSchedDoRun(int arg);

void RunMasterClockProcess(std::intptr_t arg);  // task "MasterClockProcess"
void MasterClockSched();
void broadcast_io();
void ServiceWatchdog();
void _Slip_Error(std::int32_t periodMs);
// After each 160 ms release: the time of day the inputs stamp their changes with, until the next.
void ReleaseTimeStamps();
void SlipMonitor(std::intptr_t arg);           // task "SlipMonitor"
void Manage_tNet0Process(std::intptr_t arg);   // task "Manage_tNet0Process"

// Resolves the application variables that a pass exchanges (the _SYS_INFO block of sheet _MASTER,
// CALPERM, EE_UPDATE, IOLOCK_CMD, RTC.TOD) by name, once, outside any pass. A name the
// application lacks is bound to a private word, so a pass never needs to test. 0, or -1 when a
// required word is missing.
[[nodiscard]] std::int32_t BindMasterClockWords();
// The names it binds.
extern const WordTable kMasterClockWords;

// Hooks kept for the platform.
void _ResumeRateGroups();
void SetRGFrameCounts();
void GorseComStartDPRam();
void mft_broadcast();
void key_broadcast();
void SignalIOPflags();
void StartRTNs();
void StopRTNs();
void _RTN1SignalMFT();
void disableComm();
void restoreComm();
void StopAllSpiSequences();
