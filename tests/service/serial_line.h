// A serial port of the service protocol on an in-memory line, opened as the service task opens
// it: shared by the serial tests and the fuzz target of the serial frame layer.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "data/iolock.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqSerial.h"

namespace serial_line {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kOwnAddress = 5;

struct Line {
  std::deque<std::uint8_t> in;
  Bytes out;
  int refuseAt = -1;  // the put of this many bytes so far is refused once
};
inline Line* line = nullptr;

inline std::int32_t lineGetc(std::uint8_t* c) {
  if (line->in.empty()) return 254;
  *c = line->in.front();
  line->in.pop_front();
  return 0;
}
inline std::int32_t linePutc(std::uint8_t c) {
  if (line->refuseAt == static_cast<int>(line->out.size())) {
    line->refuseAt = -1;
    return 254;
  }
  line->out.push_back(c);
  return 0;
}

inline bool escaped(std::uint8_t c) {
  return c == 0x01 || c == 0x03 || c == 0x0D || c == 0x10 || c == 0x11 || c == 0x13;
}
inline void putEscaped(Bytes& out, std::uint8_t c) {
  if (escaped(c)) {
    out.push_back(0x10);
    out.push_back(c | 0x20);
  } else {
    out.push_back(c);
  }
}

// A frame as the tool sends it; address < 0: no address byte. The CRC covers the data before
// escaping, but the head and the address as they stand on the line.
inline Bytes frame(std::uint8_t head, int address, const Bytes& data) {
  Bytes covered{static_cast<std::uint8_t>(head | (address >= 0 ? 0x10 : 0))};
  if (address >= 0) covered.push_back(static_cast<std::uint8_t>(address));
  const std::size_t fields = covered.size();
  covered.insert(covered.end(), data.begin(), data.end());
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < covered.size(); ++i) {
    const std::uint8_t b = covered[i];
    crc = Crc16RevNext(crc, i < fields && escaped(b) ? static_cast<std::uint8_t>(b | 0x20) : b);
  }
  Bytes out{0x01};
  for (std::uint8_t b : covered) putEscaped(out, b);
  out.push_back(0x03);
  putEscaped(out, static_cast<std::uint8_t>(crc >> 8));
  putEscaped(out, static_cast<std::uint8_t>(crc));
  return out;
}
// A reply as the controller sends it: no address byte, head with 0x20.
inline Bytes reply(std::uint8_t sequence, std::uint8_t kind, const Bytes& data) {
  return frame(static_cast<std::uint8_t>(sequence | 0x20 | kind), -1, data);
}

// Valid frames to start mutations from: a connect, a ping, a request of another sequence number and
// one without an address.
inline std::vector<Bytes> seedFrames() {
  return {frame(0x40, kOwnAddress, {}), frame(0x01, kOwnAddress, {0x00}), frame(0x00, kOwnAddress, {0x50}),
          frame(0x01, -1, {0x23, 0xC2, 0xF0, 0x00, 0x02})};
}

// The port, its line and the slave pass that serves it.
struct SerialLine {
  // False when the session or the channel does not open.
  bool open() {
    line = &line_;
    _SYS_INFO_C_PWD = 0;  // the outputs run
    ZqApiClassicInit(&kApplicationDescriptor);
    port_ = {};
    config_.device = 1;
    port_.config = &config_;
    port_.device = 1;
    port_.session = {1, 0, kChangeAllowed};
    pCurZQSerialPort = &port_;
    if (ZqTransportInit(kOwnAddress) != 0 || ZqTransportOpen(Connect) != 0) return false;
    InPduOpen(lineGetc);
    OutPduOpen(linePutc);
    port_.portSetUp = 1;
    if (serialQuenportOpenChannel() != 0) return false;
    pCurZQSerialPort = nullptr;
    ZQSerialPorts = &port_;
    numSerialZQPorts = 1;
    // The slave pass runs only while the service task exists.
    slavePid_ = _ZQ_SLAVEpid;
    if (_ZQ_SLAVEpid == 0) _ZQ_SLAVEpid = 1;
    return true;
  }
  void close() {
    ZQSerialPorts = nullptr;
    numSerialZQPorts = 0;
    _ZQ_SLAVEpid = slavePid_;
    line = nullptr;
  }
  // Puts bytes on the line, runs one slave pass, and takes what the controller sent.
  Bytes exchange(const Bytes& in) {
    line_.in.insert(line_.in.end(), in.begin(), in.end());
    serialZqSlave();
    Bytes out;
    out.swap(line_.out);
    return out;
  }

  Line line_;
  ZqSerialPortConfig config_{};
  ZqSerialPort port_{};

 private:
  decltype(_ZQ_SLAVEpid) slavePid_ = 0;
};

}  // namespace serial_line
