/*
 * Publishes the addresses of this object's block and semaphore handles as symbols, so the object
 * must stay alive while they are registered. Records leave through take in arrival order;
 * waitChange consumes one signal but no record.
 */
#include "image/serviceblock.h"

#include <cstring>

#include "image/emulator.h"
#include "image/kernel.h"

namespace vx {

ServiceBlockHost::~ServiceBlockHost() {
  // An emulator that is no longer the live one may be gone, so emu_ must not be followed then.
  if (emu_ != nullptr && Emulator::instance() == emu_) uninstall();
}

bool ServiceBlockHost::install(Emulator& emu) {
  mutex = semCCreate(SEM_Q_PRIORITY, 1);
  event = semCCreate(SEM_Q_PRIORITY, 0);
  if (mutex == 0 || event == 0) {
    if (mutex != 0) semDelete(mutex);
    if (event != 0) semDelete(event);
    mutex = event = 0;
    return false;
  }
  emu_ = &emu;
  emu.addSymbol(kServiceBlockSymbol, &block);
  emu.addSymbol(kServiceMutexSymbol, &mutex);
  emu.addSymbol(kServiceEventSymbol, &event);
  return true;
}

void ServiceBlockHost::uninstall() {
  if (emu_ == nullptr) return;
  emu_->removeSymbol(kServiceBlockSymbol);
  emu_->removeSymbol(kServiceMutexSymbol);
  emu_->removeSymbol(kServiceEventSymbol);
  semDelete(mutex);
  semDelete(event);
  mutex = event = 0;
  emu_ = nullptr;
}

bool ServiceBlockHost::take(ServiceRecord* out) {
  if (semTake(mutex, WAIT_FOREVER) != OK) return false;
  bool got = block.count > 0;
  if (got) {
    if (out != nullptr) *out = block.records[0];
    // A count above 20 is cut so the move stays inside the array. With 3 held, records 1 and 2
    // move down, slot 2 is cleared and the count becomes 2.
    std::uint32_t held = block.count > kServiceBlockRecords ? kServiceBlockRecords : block.count;
    std::uint32_t left = held - 1;
    std::memmove(&block.records[0], &block.records[1], left * sizeof(ServiceRecord));
    std::memset(&block.records[left], 0, sizeof(ServiceRecord));
    block.count = left;
  }
  semGive(mutex);
  return got;
}

bool ServiceBlockHost::waitChange(int ticks) { return semTake(event, ticks) == OK; }

}  // namespace vx
