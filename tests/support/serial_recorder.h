// The serial devices' driver replaced, for as long as the recorder lives, by one that records every
// control call: code and value.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/qmiodev.h"
#include "platform/ttydevice.h"

class SerialControlRecorder {
 public:
  using Calls = std::vector<std::pair<std::int32_t, std::intptr_t>>;
  SerialControlRecorder() {
    calls().clear();
    DevDriver recorder;
    recorder.cntl = record;
    QMIO_devRegisterDriver(DevFamily::Serial, recorder);
  }
  ~SerialControlRecorder() { QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver()); }
  SerialControlRecorder(const SerialControlRecorder&) = delete;
  SerialControlRecorder& operator=(const SerialControlRecorder&) = delete;

  // The calls since the last look.
  Calls take() {
    Calls out;
    out.swap(calls());
    return out;
  }

 private:
  static Calls& calls() {
    static Calls recorded;
    return recorded;
  }
  static std::int32_t record(DevTabEntry*, std::int32_t code, std::intptr_t value, std::intptr_t) {
    calls().emplace_back(code, value);
    return 0;
  }
};
