// Start and stop of the application: the two entry points the platform image calls, the
// initialisation they drive, and the words that tell every other task how far they got.
#pragma once
#include <cstdint>

#include "data/vartables.h"
#include "image/vxtypes.h"

// Result of a refused or failed start or stop.
inline constexpr std::uint32_t kStartStopRefused = 0x80000000u;

// Application state codes reported with SendAppState.
enum : std::uint32_t {
  kStateInfo = 3,
  kStateStarting = 7,
  kStateInitializing = 8,
  kStateRunning = 9,
  kStateStopped = 10,
  kStateStopping = 17,
  kStateNotRunning = 18,
};

// The stopped marker of ApplicationIsRunning (the slip monitor writes the running one).
inline constexpr std::uint32_t kApplicationStoppedMarker = 0x53544F50u;  // "STOP"

extern std::uint32_t ApplicationIsNotStopped;
extern std::uint32_t ApplicationRunning;
extern std::int32_t ApplicationInitedOK;  // 0 good, -1 failed
extern std::uint32_t CurrentAppState;
extern std::uint32_t tRGStartLocation;  // 1..5
extern std::uint32_t tRGEndLocation;    // 1..19
extern std::uint32_t _CpuHWType;
extern std::uint32_t ApplicationIsRunning;

// The runtime's version and release date (storage generated with the system-information tables).
extern StoreString OSVersionNumber;
extern StoreString OSReleaseDate;

// The start barrier "app_inited" and the EE save lock "update_ee_mutex" (0: none).
extern vx::SEM_ID app_inited;
extern vx::SEM_ID update_ee_Mutex;

// Task ids of the executive's own tasks (0: none).
extern vx::TASK_ID AppEventMonitorPID;
extern vx::TASK_ID MThread;               // "SlipMonitor"
extern vx::TASK_ID RunMasterClockSched;   // "MasterClockProcess"
extern vx::TASK_ID Manage_tNet0Priority;  // "Manage_tNet0Process"
extern vx::TASK_ID TTYTaskPid;
extern vx::TASK_ID FRTimeTaskPid;

// 0 when the application runs; kStartStopRefused when already started, the start failed, or the
// application stopped running (a slip, a redundant controller out of service) before the start ended.
[[nodiscard]] std::uint32_t tRGStart();
// 0 when stopped; kStartStopRefused when not started or the stop permissive is not given.
[[nodiscard]] std::uint32_t tRGEnd();

[[nodiscard]] std::int32_t init_application();  // 0, or -1 when the start must fail
void ShutdownApplicationMemory();
[[nodiscard]] std::int32_t QMOS_FindCpuType();  // 1 simplex, 2 redundant hardware, 0 neither or unknown
void DisconnectMsCanInt();

std::uint32_t SendSysMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);
[[nodiscard]] std::uint32_t SendRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);

// Kept for the platform.
void init_stest();
[[nodiscard]] std::int32_t ConvertToSlot();
void reset_orvid_modules();
void enable();
