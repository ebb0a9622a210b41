// The platform's service block: where the operating image collects the application's state and
// events for its own service. The block, its mutex and its change event belong to the platform,
// which offers them as optional symbols; the application finds them by name.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

namespace vx {

inline constexpr int kServiceBlockRecords = 20;

// One report as the platform keeps it; the same layout as the application's own report record.
struct ServiceRecord {
  std::uint32_t level;  // event code, or 2 in a state record
  std::uint32_t state;  // state code, or 2 in an event record
  char text[80];
};
static_assert(sizeof(ServiceRecord) == 88);

struct ServiceBlock {
  std::uint32_t count;  // records waiting, 0 .. kServiceBlockRecords
  ServiceRecord records[kServiceBlockRecords];
  std::uint32_t currentState;  // the application's state code at the latest record
};
static_assert(sizeof(ServiceBlock) == 1768);

// Symbol names under which the platform offers the block, its mutex handle and its event handle.
inline constexpr const char* kServiceBlockSymbol = "_VxSharedMem";
inline constexpr const char* kServiceMutexSymbol = "_hVxServiceMutex";
inline constexpr const char* kServiceEventSymbol = "_hVxServiceEvent";

class Emulator;

// The platform side of the block for the host program and tests: owns the block and both
// semaphores, registers the three symbols, and empties the block as the platform's service does.
class ServiceBlockHost {
 public:
  ServiceBlockHost() = default;
  ~ServiceBlockHost();
  ServiceBlockHost(const ServiceBlockHost&) = delete;
  ServiceBlockHost& operator=(const ServiceBlockHost&) = delete;

  // Creates the semaphores (mutex free, event empty) and registers the symbols; false when a
  // semaphore cannot be created. Call from a task of the live emulator.
  bool install(Emulator& emu);
  // Withdraws the symbols and deletes the semaphores.
  void uninstall();

  // Takes the oldest waiting record out under the mutex; false when none waits.
  bool take(ServiceRecord* out);
  // Waits up to `ticks` for the change event (WAIT_FOREVER, NO_WAIT allowed); true when signalled.
  bool waitChange(int ticks);

  ServiceBlock block{};
  SEM_ID mutex = 0;  // the words the symbols point at: the platform's handles
  SEM_ID event = 0;

 private:
  Emulator* emu_ = nullptr;
};

}  // namespace vx
