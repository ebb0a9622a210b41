// The serial frame receiver and the serial members of the port interface that read the request.
#include "service/ZqSerial.h"

namespace {

constexpr std::uint8_t kSoh = 0x01, kEtx = 0x03, kDle = 0x10;

ZqSerialPort& port() { return *pCurZQSerialPort; }

std::uint8_t serialZqExtract() {
  ZqSerialPort& p = port();
  // Past the received request there is nothing but zeros; the handlers check the length first.
  if (p.dataCount == 0) return 0;
  --p.dataCount;
  return *p.receiveCursor++;
}

int serialCanZqExtractString(int max) {
  const ZqSerialPort& p = port();
  int n = max < p.dataCount ? max : p.dataCount;
  if (n > 128) n = 128;
  for (int i = 0; i < n; ++i)
    if (p.receiveCursor[i] == 0) return 1;
  return 0;
}

}  // namespace

void InPduOpen(std::int32_t (*getc)(std::uint8_t*)) {
  port().getc = getc;
  port().receiveStart = port().receive;
  port().receiveCursor = port().receive;
}

int PduReceive() {
  ZqSerialPort& p = port();
  if (p.getc == nullptr) return 0;
  for (;;) {
    std::uint8_t c = 0;
    if (p.getc(&c) != 0) return 0;
    if (c == kDle) {
      p.escapePending = 1;
      continue;
    }
    if (c == kSoh) p.receiveState = 1;
    const bool escaped = p.escapePending != 0;
    p.escapePending = 0;
    switch (p.receiveState > 6 ? 0 : p.receiveState) {
      case 0: break;
      case 1:
        // A frame cut short by the start of the next is dropped as wholly as any other.
        PduForget();
        p.receiveCrc = 0xFFFF;
        p.receiveCursor = p.receiveStart;
        p.dataCount = 0;
        p.receiveState = 2;
        break;
      case 2:
        p.receiveCrc = Crc16RevNext(p.receiveCrc, c);
        p.sequence = c & 0x0F;
        p.frameKind = c & 0xC0;
        if ((c & 0x10) != 0) {
          p.receiveState = 3;
        } else {
          p.address = 0xFF;
          p.receiveState = 4;
        }
        break;
      case 3:
        p.receiveCrc = Crc16RevNext(p.receiveCrc, c);
        p.address = c & 0x0F;
        p.receiveState = 4;
        break;
      case 4:
        if (c == kEtx) {
          p.receiveState = 5;
          break;
        }
        if (escaped) c ^= 0x20;
        if (p.receiveCursor - p.receiveStart >= kZqSerialBuffer) {
          p.receiveState = 0;  // too long for the buffer: dropped
          PduForget();
          return 0;
        }
        p.receiveCrc = Crc16RevNext(p.receiveCrc, c);
        *p.receiveCursor++ = c;
        break;
      case 5:
        if (escaped) c ^= 0x20;
        p.receiveState = c == (p.receiveCrc >> 8) ? 6 : 0;
        if (p.receiveState == 0) PduForget();
        break;
      case 6: {
        if (escaped) c ^= 0x20;
        p.dataCount = static_cast<std::uint16_t>(p.receiveCursor - p.receiveStart);
        p.receiveCursor = p.receiveStart;
        p.receiveState = 0;
        if (c == (p.receiveCrc & 0xFF)) return 1;
        PduForget();
        return 0;
      }
    }
  }
}

// A frame dealt with leaves nothing behind, whether it was served, answered by the session layer or
// dropped: a login's password does not stay in the record.
void PduForget() {
  ZqSerialPort& p = port();
  volatile std::uint8_t* received = p.receive;
  for (int k = 0; k < kZqSerialBuffer; ++k) received[k] = 0;
  p.dataCount = 0;
}

int IsAddressedToMe(std::uint8_t ownAddress) {
  return port().address == ownAddress || port().address == 0xFF ? 1 : 0;
}
int IsAddressed() { return port().address != 0xFF ? 1 : 0; }
int IsConnectRequest() { return port().frameKind == 0x40 ? 1 : 0; }
std::uint8_t GetSequenceNumber() { return port().sequence; }
int CanExtract(int n) { return port().dataCount >= n ? 1 : 0; }

void serialInstallReceiveMembers() {
  pZqExtract = serialZqExtract;
  pDataAvailable = CanExtract;
  pCanZqExtractString = serialCanZqExtractString;
}
