// The executive's side of redundancy (a folder above it): the status words the executive reads and
// redundancy keeps, and the calls the start, the clock and the stop make, which redundancy installs
// before the first start (InstallRedundancyLayer). A call not installed answers as a controller
// without a partner: nothing to do, and every message to the partner taken.
#pragma once
#include <cstdint>

// -1: no usable backup; 0: a compatible one in service.
extern std::int32_t BackupCpuStatus;
// 0, or kStandbyMarker while this controller stands by for its partner.
extern std::uint32_t VornDrRuningAlone;
inline constexpr std::uint32_t kStandbyMarker = 0x5354424Eu;  // "STBN"
// 0 unless the platform expects a partner.
extern std::uint32_t RedundantCpusExpected;
// Nonzero only on a test host that plays the redundant platform: the start then accepts redundant
// hardware and drives the redundancy's entry points (start, per-tick status, stop). The start a
// controller is specified with refuses redundant hardware.
extern std::uint32_t RedundantPlatformHost;
// The Modbus master's 7 poll counters, which a poll count mirrored from the partner advances; set
// by the Modbus layer (null: no master in this build).
inline constexpr int kRedundancyPollCounters = 7;
extern std::uint32_t* RedundancyPollCounters;

// One message to the partner, as its ring and its packet hold it.
struct SysMessage {
  std::uint32_t type, index, value, extra;
};

struct RedundancyHooks {
  void (*clockStart)() = nullptr;     // each master-clock pass, before the releases
  void (*clockSetOff)() = nullptr;    // the stop, before the application's memory is released
  void (*end)() = nullptr;            // the stop, once the console task is gone
  void (*networkIdle)() = nullptr;    // each pass of the network-priority task
  // A message to the partner: 1 when taken (or when there is no partner to take it).
  std::uint32_t (*send)(std::uint32_t type, std::uint32_t index, std::uint32_t value,
                        std::uint32_t extra) = nullptr;
  // Messages the partner must apply in one packet: all taken together, or (none fitting the ring
  // ever) none; 1 when taken.
  std::uint32_t (*sendTogether)(const SysMessage* messages, int count) = nullptr;
  // Each start, as the store is cleared: the pairing's words back as the module was loaded.
  void (*runStart)() = nullptr;
  // Driven only by a redundant platform: before the start barrier opens, after it, each tick once
  // the pairing is decided (the sync returned; the stop's end ends it).
  void (*init)() = nullptr;
  void (*sync)() = nullptr;
  void (*sendStatus)() = nullptr;
  // The CPU interrupt's failover and counter-1 sources (interrupt level).
  void (*failover)() = nullptr;
  void (*counter1)() = nullptr;
};

void InstallRedundancyHooks(const RedundancyHooks& hooks);

void RedundancyClockStart();
void RedundancyClockSetOff();
void RedundancyEnd();
void RedundancyNetworkIdle();
void RedundancyRunStart();
void RedundancyInit();
void RedundancySync();
void RedundancySendStatus();
// True on a redundant platform from its start until the pairing is decided (the sync returned).
bool RedundancyPairStarting();
// Without redundancy a failover changes nothing, and the counter-1 window's end resumes the
// network-priority task.
void RedundancyFailover();
void RedundancyCounter1();
[[nodiscard]] std::uint32_t RedundancySend(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);
[[nodiscard]] std::uint32_t RedundancySendTogether(const SysMessage* messages, int count);

// The redundancy's online-change log: the text goes to the platform's log "QMLogOLCMsg" when the
// platform offers one, and with alsoEvent 1 is also raised as information event 3. Without the
// log, or without a text, nothing happens.
void QMLogOLCEvent(const char* text, std::int32_t alsoEvent);
