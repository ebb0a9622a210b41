// What every received-PDO block does with its buffer entry in a pass: take the new-data flag, and
// keep the message's age and the filtered interval between messages.
#pragma once
#include <cstdint>
#include <limits>

#include "canopen/canopen_calls.h"
#include "image/kernel.h"

namespace pdoreceipt {

// The entry's new-data flag, cleared when set; under the interrupt lock, since the receive pass
// sets it from another task.
inline std::int32_t takeNewData(RxPdoBufferEntry& e) {
  const int key = vx::intLock();
  const std::int32_t fresh = e.newData;
  if (fresh == 1) e.newData = 0;
  vx::intUnlock(key);
  return fresh;
}

// A message arrived: its interval (the age plus this pass) joins the mean with a weight of a
// tenth, and the age starts again.
inline void arrived(float& rate, std::int32_t& age, std::int32_t passMs) {
  rate = (9.0f * rate + static_cast<float>(std::int64_t{age} + passMs)) / 10.0f;
  age = 0;
}

// A silent pass: a sender silent for weeks keeps its time-out; the age stops short of wrapping
// negative.
inline void silent(std::int32_t& age, std::int32_t passMs) {
  if (age <= std::numeric_limits<std::int32_t>::max() - passMs) age += passMs;
}

}  // namespace pdoreceipt
