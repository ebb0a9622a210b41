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

struct RedundancyHooks {
  void (*clockStart)() = nullptr;     // each master-clock pass, before the releases
  void (*clockSetOff)() = nullptr;    // the stop, before the application's memory is released
  void (*end)() = nullptr;            // the stop, once the console task is gone
  void (*networkIdle)() = nullptr;    // each pass of the network-priority task
  // A message to the partner: 1 when taken (or when there is no partner to take it).
  std::uint32_t (*send)(std::uint32_t type, std::uint32_t index, std::uint32_t value,
                        std::uint32_t extra) = nullptr;
};

void InstallRedundancyHooks(const RedundancyHooks& hooks);

void RedundancyClockStart();
void RedundancyClockSetOff();
void RedundancyEnd();
void RedundancyNetworkIdle();
[[nodiscard]] std::uint32_t RedundancySend(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);
