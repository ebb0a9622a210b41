#include "executive/appreports.h"

#include <cstdio>
#include <cstring>

#include "executive/appmain.h"
#include "image/board.h"
#include "platform/appevent_link.h"
#include "platform/appstate_link.h"
#include "platform/disabletmr.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

AppEventRecord EventSharedMem[kAppEventRingSize] = {};
std::int32_t HeadEvent = 0;
std::int32_t TailEvent = 0;
vx::SEM_ID hAppEvent = 0;
std::uint32_t AppEventsLost = 0;
std::uint32_t AppEventsLostReported = 0;
std::uint32_t AppEventsRefusedByPlatform = 0;

vx::ServiceBlock* pVxSharedMem = nullptr;
vx::SEM_ID* phVxServiceMutex = nullptr;
vx::SEM_ID* phVxServiceEvent = nullptr;

namespace {

constexpr std::uint32_t kErrorEvent = 6;
constexpr std::size_t kTextMax = sizeof(AppEventRecord::text) - 1;

bool platformFullNoted = false;

std::int32_t nextIndex(std::int32_t i) { return i + 1 >= kAppEventRingSize ? 0 : i + 1; }

std::int32_t waitingRecords() {
  std::int32_t n = HeadEvent - TailEvent;
  return n < 0 ? n + kAppEventRingSize : n;
}

// Fills the record at the head and moves the head, in one interrupt-locked step so that any
// producer (task, clock path or interrupt handler) may call it; the wake-up follows the step.
int appendRecord(std::uint32_t level, std::uint32_t state, const char* text) {
  if (text == nullptr) text = "";
  std::uint32_t key;
  disableTMR(&key);
  const std::int32_t head = HeadEvent;
  const std::int32_t next = nextIndex(head);
  const bool full = next == TailEvent;
  if (full) {
    ++AppEventsLost;
  } else {
    AppEventRecord& r = EventSharedMem[head];
    r.level = level;
    r.state = state;
    std::size_t n = strnlen(text, kTextMax);
    std::memcpy(r.text, text, n);
    std::memset(r.text + n, 0, sizeof r.text - n);
    // Moving the head last publishes a complete record to the forwarder.
    HeadEvent = next;
  }
  restoreTMR(key);
  if (full) return 0;
  return QMOS_SignalSemaphore(hAppEvent);
}

// Tells the platform how many records a full ring refused since the last such report. A report
// that finds the ring full again is itself counted, and all of them go into the next one.
void reportLostRecords() {
  const std::uint32_t lost = AppEventsLost;
  if (lost == AppEventsLostReported) return;
  char text[sizeof(AppEventRecord::text)];
  std::snprintf(text, sizeof text, "Application event queue full, %u reports lost",
                static_cast<unsigned>(lost - AppEventsLostReported));
  vx::printf("%s\n", text);
  if (SendAppEvent(kErrorEvent, text) != 0) AppEventsLostReported = lost;
}

// Moves the tail record into the platform's block under its mutex; answers whether the record
// left the ring (forwarded, or refused by a full block).
bool forwardTail() {
  if (QMOS_WaitSemaphore(*phVxServiceMutex, -1) != 0) return false;
  const AppEventRecord& r = EventSharedMem[TailEvent];
  vx::ServiceBlock* block = pVxSharedMem;
  if (block->count < static_cast<std::uint32_t>(vx::kServiceBlockRecords)) {
    vx::ServiceRecord& out = block->records[block->count];
    out.state = r.state;
    out.level = r.level;
    // The ring's text always ends inside the field; the copy keeps that NUL for the platform.
    std::strncpy(out.text, r.text, sizeof out.text);
    block->currentState = CurrentAppState;
    ++block->count;
    platformFullNoted = false;
  } else {
    // The platform has stopped emptying its block: the record is dropped, as the block's size
    // requires, but counted, and the console says so once per such stretch.
    ++AppEventsRefusedByPlatform;
    if (!platformFullNoted) vx::printf("AppEventMonitor: platform service block full, reports dropped\n");
    platformFullNoted = true;
  }
  // Giving back a lock this task holds is not refused.
  static_cast<void>(QMOS_SignalSemaphore(*phVxServiceMutex));
  TailEvent = nextIndex(TailEvent);
  return true;
}

void relayState(std::int32_t state, const char* text) { SendAppState(static_cast<std::uint32_t>(state), text); }

}  // namespace

int SendAppState(std::uint32_t state, const char* text) { return appendRecord(kAppReportOther, state, text); }

int SendAppEvent(std::uint32_t code, const char* text) { return appendRecord(code, kAppReportOther, text); }

int AppEventEmpty(std::int32_t nudge) {
  if (HeadEvent == TailEvent) return 1;
  // A nudge that is not given leaves the reports for the next one.
  if (nudge == 1) static_cast<void>(QMOS_SignalSemaphore(hAppEvent));
  return 0;
}

int AppEventCleanup() {
  vx::SEM_ID sem = hAppEvent;
  hAppEvent = 0;
  return QMOS_CloseSemaphore(sem);
}

int GetMemorySymbols() {
  phVxServiceMutex = static_cast<vx::SEM_ID*>(QMOS_FindSymbol(vx::kServiceMutexSymbol));
  if (phVxServiceMutex != nullptr) {
    phVxServiceEvent = static_cast<vx::SEM_ID*>(QMOS_FindSymbol(vx::kServiceEventSymbol));
    if (phVxServiceEvent != nullptr) {
      pVxSharedMem = static_cast<vx::ServiceBlock*>(QMOS_FindSymbol(vx::kServiceBlockSymbol));
      if (pVxSharedMem != nullptr) return 1;
    }
  }
  vx::printf("Error finding Task Entry point\n");
  return 0;
}

void AppEventMonitor(std::intptr_t) {
  // Records appended before this task ran are kept: the new wake-up semaphore starts with one
  // count for each, so they are forwarded like the later ones.
  std::uint32_t key;
  disableTMR(&key);
  const vx::SEM_ID previous = hAppEvent;
  hAppEvent = QMOS_CreateSemaphore("hAppEvent", waitingRecords(), 0x7fffffff);
  restoreTMR(key);
  if (previous != 0) QMOS_CloseSemaphore(previous);

  if (GetMemorySymbols() == 0) {
    vx::printf("AppEventMonitorProcess - GetMemorySymbols failed\n");
    static_cast<void>(AppEventCleanup());  // the monitor ends either way
    return;
  }
  QMOS_SleepMillisec(500);
  for (;;) {
    if (QMOS_WaitSemaphore(hAppEvent, -1) != 0) {
      // The wake-up semaphore was deleted under the forwarder: waiting again would spin.
      vx::printf("AppEventMonitorProcess - wake-up semaphore lost\n");
      return;
    }
    if (HeadEvent == TailEvent) continue;
    if (forwardTail()) reportLostRecords();
    // A nudge that is not given leaves the reports for the next one.
    static_cast<void>(QMOS_SignalSemaphore(*phVxServiceEvent));
  }
}

void ConnectAppReportSenders() {
  SetAppEventSender(SendAppEvent);
  SetAppStateSender(relayState);
}
