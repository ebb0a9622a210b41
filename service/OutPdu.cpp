// The serial frame sender and the serial members of the port interface that build the reply.
#include "service/Quenport.h"
#include "service/ZqSerial.h"

namespace {

constexpr std::uint8_t kSoh = 0x01, kEtx = 0x03, kDle = 0x10;

ZqSerialPort& port() { return *pCurZQSerialPort; }

bool escapedValue(std::uint8_t c) {
  return c == 0x01 || c == 0x03 || c == 0x0D || c == 0x10 || c == 0x11 || c == 0x13;
}

// Once the frame with its future escapes comes within seven bytes of kZqSerialBuffer, the byte is
// dropped without any sign and the CRC stays as it was. The CRC runs over the plain bytes; escapes
// counts the extra DLE that PduPutc will put before each special value.
void serialZqInsert(std::uint8_t byte) {
  ZqSendDescriptor& f = port().frame;
  if (f.length + f.escapes + 7 >= kZqSerialBuffer) return;
  f.crc = Crc16RevNext(f.crc, byte);
  f.start[f.length++] = byte;
  if (escapedValue(byte)) ++f.escapes;
}

// Assumes the worst case, that every one of the n bytes needs a DLE: with 20 bytes and 1 escape
// stored, n = 4 gives 20 + 1 + 5 + 8 = 34 to hold against the buffer size.
int serialInsertWillOverflow(int n) {
  const ZqSendDescriptor& f = port().frame;
  return f.length + f.escapes + 5 + 2 * n >= kZqSerialBuffer ? 1 : 0;
}

}  // namespace

void OutPduOpen(std::int32_t (*putc)(std::uint8_t)) {
  port().putc = putc;
  port().frame.start = port().send;
  port().frame.cursor = port().send;
}

// OutPduOpen must have set the frame's start before this. The head byte has bit 0x20 set, so it
// cannot be one of the escaped values, which all lie below 0x20, and escapes rightly begins at 0.
void PduPrepare(std::uint32_t sequence, std::uint32_t kind) {
  ZqSendDescriptor& f = port().frame;
  f.state = 1;
  f.cursor = f.start;
  f.crc = 0xFFFF;
  const auto head = static_cast<std::uint8_t>(sequence | 0x20 | kind);
  f.crc = Crc16RevNext(f.crc, head);
  f.start[0] = head;
  f.length = 1;
  f.escapes = 0;
  port().currentSend = &f;
}

// An escaped value goes out as DLE and then the value with 0x20 set: 0x03 becomes 0x10 0x23. If
// the second putc is refused, dleSent stays 1, so a repeat with the same byte does not send DLE
// twice.
std::int32_t PduPutc(std::uint8_t c) {
  ZqSerialPort& p = port();
  if (escapedValue(c)) {
    if (p.dleSent == 0) {
      if (p.putc(kDle) != 0) return 254;
      p.dleSent = 1;
    }
    if (p.putc(static_cast<std::uint8_t>(c | 0x20)) != 0) return 254;
    p.dleSent = 0;
    return 0;
  }
  if (p.putc(c) != 0) return 254;
  p.dleSent = 0;
  return 0;
}

// Returns 0 when putc refuses a byte; state, cursor and remaining keep the position, and the next
// call goes on from there. Returns 1 when nothing is left to send.
int PduSend(std::uint32_t) {
  ZqSerialPort& p = port();
  ZqSendDescriptor& f = p.frame;
  if (p.putc == nullptr) return 0;
  for (;;) {
    switch (f.state) {
      case 0: return 1;
      case 1:
        p.dleSent = 0;
        f.remaining = f.length;
        f.cursor = f.start;
        f.state = 2;
        break;
      case 2:
        // SOH here and ETX below bypass PduPutc, because as frame marks they must go out
        // unescaped.
        if (p.putc(kSoh) != 0) return 0;
        f.state = 3;
        break;
      case 3:
        while (f.remaining > 0) {
          if (PduPutc(*f.cursor) != 0) return 0;
          ++f.cursor;
          --f.remaining;
        }
        f.state = 4;
        break;
      case 4:
        if (p.putc(kEtx) != 0) return 0;
        f.state = 5;
        break;
      case 5:
        // The CRC goes high byte first and is escaped like data, since its bytes can take the
        // special values too. ETX is not part of it.
        if (PduPutc(static_cast<std::uint8_t>(f.crc >> 8)) != 0) return 0;
        f.state = 6;
        break;
      case 6:
        if (PduPutc(static_cast<std::uint8_t>(f.crc)) != 0) return 0;
        f.state = 1;  // kept, so that a repeated request gets the same frame again
        FlushMessage(0);
        return 1;
      default: FlushMessage(0); return 1;
    }
  }
}

void serialInstallSendMembers() {
  pZqInsert = serialZqInsert;
  pInsertWillOverflow = serialInsertWillOverflow;
}
