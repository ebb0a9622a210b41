// Serial port records, the serial session layer and the serial slave pass.
#include "service/ZqSerial.h"

#include <cstring>

#include "image/board.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "service/Quenport.h"
#include "service/ZqDataTypeIO.h"

ZqSerialPort* ZQSerialPorts = nullptr;
std::int32_t numSerialZQPorts = 0;

namespace {

constexpr std::int32_t kProtocolSetting = 15, kFlush = 16, kWaiting = 23, kFirstCharacter = 26;
constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kMaxAddress = 15;
constexpr std::uint32_t kKindConnect = 0x40, kKindRequest = 0x00;
constexpr std::uint32_t kReceive = 0, kCheck = 1, kRepeat = 2, kConnectReply = 3;
constexpr int kConnectMaxData = 2;

void (*ConnectFuncPtr)(std::intptr_t) = nullptr;

// The output of one frame, gathered and written at once.
std::uint8_t szBuffer[kZqSerialBuffer];
std::int32_t curIndex = 0;

ZqSerialPort& port() { return *pCurZQSerialPort; }

std::uint16_t serialCurrentPortRef() { return pCurZQSerialPort != nullptr ? port().device : 0; }

int serialPortRefInUse(std::uint16_t ref) {
  for (std::int32_t i = 0; i < numSerialZQPorts; ++i)
    if (ZQSerialPorts[i].session.inUse != 0 && ZQSerialPorts[i].device == ref) return 1;
  return 0;
}

int serialOutputBufferSpace() { return 247; }

int serialMaxDataPacketBytes(std::uint32_t handle) {
  const QuenportClassicDescriptor* d = ZqapiDescriptorPtr;
  const int size = d != nullptr && d->dataPacketBytes != nullptr ? d->dataPacketBytes(handle) : 0;
  return (size * 2) & 0xFFFE;
}

// The device receives in frame mode; a frame begins with SOH, so that the driver keeps frames and
// drops line noise between them. Anything received before is discarded.
// A setting the port refuses is not applied; the port goes on with the settings it took.
void selectFrameMode(std::uint16_t device) {
  static_cast<void>(QMIO_devControl(device, kProtocolSetting, 2, 0));
  static_cast<void>(QMIO_devControl(device, kFirstCharacter, kSoh, 0));
  static_cast<void>(QMIO_devControl(device, kFlush, 0, 0));
}

std::uint8_t initialPermission() { return ChangeExcluded(0, 0) != 0 ? kChangeExcluded : kChangeAllowed; }

void installSerialInterface() {
  serialInstallReceiveMembers();
  serialInstallSendMembers();
  pCurrentPortRef = serialCurrentPortRef;
  pPortRefInUse = serialPortRefInUse;
  pOutputBufferSpace = serialOutputBufferSpace;
  pMaxDataPacketBytes = serialMaxDataPacketBytes;
  pSerialSetTokenForAll = SerialSetTokenForAll;
  pSerialChangeExcluded = SerialChangeExcluded;
}

}  // namespace

std::int32_t QuenportAllocSerialPorts(std::int32_t count) {
  if (count <= 0) {
    numSerialZQPorts = 0;
    return 0;
  }
  ZQSerialPorts = static_cast<ZqSerialPort*>(AllocZeroedMemory(static_cast<std::int32_t>(sizeof(ZqSerialPort)) * count));
  if (ZQSerialPorts == nullptr) {
    ExceptionResError(2200, 1);
    numSerialZQPorts = 0;
    vx::printf("QuenportAllocSerialPorts: ZQSerialPorts not init! \n");
    return -1;
  }
  numSerialZQPorts = count;
  return 0;
}

void QuenportFreeSerialPorts() {
  if (ZQSerialPorts != nullptr) QMOS_FreeMem(ZQSerialPorts, sizeof(ZqSerialPort) * static_cast<std::size_t>(numSerialZQPorts));
  ZQSerialPorts = nullptr;
  numSerialZQPorts = 0;
  pSerialZqSlave = nullptr;
}

// ---- session layer ----
std::int32_t ZqTransportInit(std::uint32_t address) {
  if (address > kMaxAddress) {
    ExceptionResError(2201, 7);
    return 255;
  }
  port().ownAddress = static_cast<std::uint8_t>(address);
  port().transportInitialised = 1;
  return 0;
}

std::int32_t ZqTransportOpen(void (*connect)(std::intptr_t)) {
  ZqSerialPort& p = port();
  if (p.transportInitialised == 0) {
    ExceptionResError(2201, 5);
    return -1;
  }
  if (p.transportOpen != 0) {
    ExceptionResError(2201, 4);
    return -1;
  }
  ConnectFuncPtr = connect;
  p.expectedSequence = 0;
  p.sessionState = kReceive;
  p.transportOpen = 1;
  p.connected = 0;
  return 0;
}

std::int32_t ZqTransportClose() {
  if (port().transportOpen == 0) {
    ExceptionResError(2201, 2);
    return -1;
  }
  port().transportOpen = 0;
  return 0;
}

namespace {

// Whether a received frame is a request to serve. A frame that is not is dropped or answered here:
// a connect gets its reply, a request under the number of the last reply gets that reply again.
bool sessionTakesFrame(ZqSerialPort& p) {
  if (IsAddressedToMe(p.ownAddress) == 0) return false;
  if (IsConnectRequest() != 0) {
    if (p.dataCount > kConnectMaxData) return false;
    if (ConnectFuncPtr != nullptr) ConnectFuncPtr(0);
    PduPrepare(0, kKindConnect);
    ZqInsertUint8(1);
    ZqInsertUint16(kZqSerialBuffer);
    ZqInsertUint16(kZqSerialBuffer);
    p.connected = 1;
    p.connectAddressed = static_cast<std::uint8_t>(IsAddressed());
    p.sessionState = kConnectReply;
    return false;
  }
  if (IsAddressed() != p.connectAddressed || p.connected == 0) return false;
  if (GetSequenceNumber() != p.expectedSequence) {
    p.sessionState = kRepeat;
    return false;
  }
  return true;
}

}  // namespace

int ZqReceive() {
  ZqSerialPort& p = port();
  if (p.transportOpen == 0) {
    ExceptionResError(2201, 2);
    return 0;
  }
  for (;;) {
    switch (p.sessionState) {
      case kReceive:
        if (PduReceive() != 1) return 0;
        p.sessionState = kCheck;
        break;
      case kCheck:
        p.sessionState = kReceive;
        if (sessionTakesFrame(p)) {
          PduPrepare(p.expectedSequence, kKindRequest);
          return 1;
        }
        PduForget();
        break;
      case kRepeat:
        if (PduSend(0) == 0) return 0;
        p.sessionState = kReceive;
        break;
      case kConnectReply:
        if (PduSend(0) == 0) return 0;
        p.expectedSequence = 1;
        p.sessionState = kReceive;
        break;
      default: p.sessionState = kReceive; break;
    }
  }
}

int ZqSend() {
  ZqSerialPort& p = port();
  if (p.transportOpen == 0) {
    ExceptionResError(2201, 2);
    return 0;
  }
  if (PduSend(p.expectedSequence) == 0) return 0;
  p.expectedSequence = static_cast<std::uint8_t>(p.expectedSequence + 1 >= 2 ? 0 : p.expectedSequence + 1);
  return 1;
}

// ---- ports ----
std::int32_t serialQuenportOpenChannel() {
  ZqSerialPort& p = port();
  if (p.portSetUp == 0) {
    ExceptionResError(2200, 5);
    return -1;
  }
  if (p.channelOpen != 0) {
    ExceptionResError(2200, 4);
    return -1;
  }
  p.replyPending = 0;
  p.channelOpen = 1;
  return 0;
}

std::int32_t QuenportInitSerialPort(const ZqSerialPortConfig* config, const std::uint16_t* parameters) {
  ZqSerialPort* free = nullptr;
  for (std::int32_t i = 0; i < numSerialZQPorts && free == nullptr; ++i)
    if (ZQSerialPorts[i].session.inUse == 0) free = &ZQSerialPorts[i];
  if (free == nullptr || config == nullptr || parameters == nullptr) {
    ExceptionResError(2200, 2);
    return 255;
  }
  pCurZQSerialPort = free;
  ZqSerialPort& p = *free;
  p.session.inUse = 1;
  p.session.changePermission = initialPermission();
  p.device = static_cast<std::uint16_t>(config->device);
  p.config = config;
  if (p.portSetUp != 0) {
    // A record set up before keeps its channel open: the refusal is recorded, the port serves again.
    static_cast<void>(serialQuenportOpenChannel());
    return 0;
  }
  selectFrameMode(p.device);
  if (ZqTransportInit(parameters[1]) != 0) return 255;
  static_cast<void>(ZqTransportOpen(Connect));  // its refusals are its own events
  const QuenportClassicDescriptor* d = ZqapiDescriptorPtr;
  InPduOpen(d != nullptr ? d->serialGetc : nullptr);
  OutPduOpen(d != nullptr ? d->serialPutc : nullptr);
  p.portSetUp = 1;
  return serialQuenportOpenChannel();
}

void SerialSetTokenForAll(std::uint8_t permission) {
  for (std::int32_t i = 0; i < numSerialZQPorts; ++i)
    if (ZQSerialPorts[i].session.inUse != 0) ZQSerialPorts[i].session.changePermission = permission;
}

int SerialChangeExcluded() {
  for (std::int32_t i = 0; i < numSerialZQPorts; ++i)
    if (ZQSerialPorts[i].session.inUse != 0 && ZQSerialPorts[i].session.changePermission == kChangeHolder) return 1;
  return 0;
}

void serialZqSlave() {
  if (_ZQ_SLAVEpid == 0) {
    vx::printf("ERROR:  Attempt to run Serial ZQ Slave process after it was closed!\n");
    return;
  }
  if (ZQSerialPorts == nullptr || numSerialZQPorts == 0) return;
  // A port that goes away hands the token to the serial connections too.
  pSerialSetTokenForAll = SerialSetTokenForAll;
  pSerialChangeExcluded = SerialChangeExcluded;
  bool any = false;
  for (std::int32_t i = 0; i < numSerialZQPorts; ++i) {
    ZqSerialPort& p = ZQSerialPorts[i];
    const std::uint32_t configured = p.config != nullptr ? p.config->device : 0;
    if (configured == 0) {
      if (p.session.changePermission == kChangeHolder) AllowChangeForAll(1);
      p.session.changePermission = kChangeFree;
      p.device = 0;
      p.session.inUse = 0;
      // Whatever comes on the port once its device is back must log in again.
      p.session.securityLevel = 0;
      continue;
    }
    p.session.inUse = 1;
    any = true;
    if (configured != p.device) {
      p.device = static_cast<std::uint16_t>(configured);
      selectFrameMode(p.device);
      p.session.changePermission = initialPermission();
    }
  }
  if (!any) return;
  installSerialInterface();
  for (std::int32_t i = 0; i < numSerialZQPorts; ++i) {
    ZqSerialPort& p = ZQSerialPorts[i];
    if (p.session.inUse == 0 || p.portSetUp == 0) continue;
    pCurZQSerialPort = &p;
    if (p.replyPending == 0 && ZqReceive() == 1) {
      p.replyPending = 1;
      if (CanExtract(1) != 0) ProcessRequest();
      PduForget();
    }
    if (p.replyPending != 0 && ZqSend() == 1) p.replyPending = 0;
  }
  pCurZQSerialPort = nullptr;
}

// ---- application binding: the serial device under the current record ----
std::int32_t SciPutc(std::uint8_t byte) {
  if (curIndex >= kZqSerialBuffer) return 254;
  szBuffer[curIndex++] = byte;
  return 0;
}

std::int32_t SciGetc(std::uint8_t* byte) {
  if (pCurZQSerialPort == nullptr) return 254;
  std::uint32_t waiting = 0;
  // A port that does not answer the question counts as having nothing waiting.
  static_cast<void>(QMIO_devControl(port().device, kWaiting, reinterpret_cast<std::intptr_t>(&waiting), 0));
  if (waiting < 1) return 254;
  *byte = static_cast<std::uint8_t>(QMIO_devGetc(port().device));
  return 0;
}

// A message that does not go out is, to the service tool, one that never came: it asks again.
void serialFlushMessage(std::intptr_t) {
  if (curIndex > 0 && pCurZQSerialPort != nullptr) static_cast<void>(QMIO_devWrite(port().device, szBuffer, curIndex));
  curIndex = 0;
}
