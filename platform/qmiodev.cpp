/*
 * Holds the device table and routes each QMIO_dev call through the function pointers of the
 * numbered entry. Serial, TCP and UDP entries start with refusing functions;
 * QMIO_devRegisterDriver replaces them for a whole family and remembers that family's kill
 * function separately. The expected order is registration, then init_devs, then use, and finally
 * DeleteDevs. Nothing here locks the table, so registering or deleting while tasks make calls can
 * expose them to a half-changed entry.
 */
#include "platform/qmiodev.h"

// The table rows hold the addresses of these words, so a record that a driver stores through pram
// is also reachable under the global name.
void* tty1pram = nullptr;
void* VXpram1 = nullptr;
void* Sockpram2 = nullptr;
void* Sockpram3 = nullptr;
void* Sockpram4 = nullptr;
void* Sockpram5 = nullptr;
void* Sockpram6 = nullptr;
void* Sockpram7 = nullptr;
void* Sockpram8 = nullptr;
void* Sockpram9 = nullptr;

std::uint32_t CpuSlot = 1;

namespace {

// What an entry does before its family has registered: the same as a device without a record.
std::int32_t refuseCall(DevTabEntry*) { return QMIO_REFUSED; }
std::int32_t refuseRead(DevTabEntry*, void*, std::int32_t) { return QMIO_REFUSED; }
std::int32_t refuseWrite(DevTabEntry*, const void*, std::int32_t) { return QMIO_REFUSED; }
std::int32_t refusePutc(DevTabEntry*, std::int32_t) { return QMIO_REFUSED; }
std::int32_t refuseRecvfrom(DevTabEntry*, void*, std::int32_t, std::int32_t, sockaddr*,
                            std::int32_t*) {
  return QMIO_REFUSED;
}
std::int32_t refuseSendto(DevTabEntry*, const void*, std::int32_t, std::int32_t, const sockaddr*,
                          std::int32_t) {
  return QMIO_REFUSED;
}
std::int32_t refuseCntl(DevTabEntry*, std::int32_t, std::intptr_t, std::intptr_t) {
  return QMIO_REFUSED;
}

// xionull_VxCpu is overloaded; the type of each member picks the matching shape. Receive alone
// suspends the caller instead of pausing it.
const DevDriver kNullDriver{
    .init = xionull_VxCpu,
    .open = xionull_VxCpu,
    .close = xionull_VxCpu,
    .read = xionull_VxCpu,
    .write = xionull_VxCpu,
    .getc = xionull_VxCpu,
    .putc = xionull_VxCpu,
    .recvfrom = xionullblock_VxCpu,
    .sendto = xionull_VxCpu,
    .cntl = xionull_VxCpu,
    .kill = nullptr,  // the null device owns nothing
};

// Must equal the number of DevFamily values, because the enum value is the index into familyKill.
constexpr int kFamilies = 4;
// Null until a family registers, which makes DeleteDevs skip its devices.
DevCallFn familyKill[kFamilies] = {};

template <typename Fn>
Fn orElse(Fn fn, Fn fallback) {
  return fn != nullptr ? fn : fallback;
}

// Replaces the ten call pointers and nothing else. Kind, slot, parameter word, status bindings and
// port survive, so QMIO_devBindStatus may come before or after registration.
void install(DevTabEntry& e, const DevDriver& d) {
  e.init = orElse<DevCallFn>(d.init, refuseCall);
  e.open = orElse<DevCallFn>(d.open, refuseCall);
  e.close = orElse<DevCallFn>(d.close, refuseCall);
  e.read = orElse<DevReadFn>(d.read, refuseRead);
  e.write = orElse<DevWriteFn>(d.write, refuseWrite);
  e.getc = orElse<DevCallFn>(d.getc, refuseCall);
  e.putc = orElse<DevPutcFn>(d.putc, refusePutc);
  e.recvfrom = orElse<DevRecvfromFn>(d.recvfrom, refuseRecvfrom);
  e.sendto = orElse<DevSendtoFn>(d.sendto, refuseSendto);
  e.cntl = orElse<DevCntlFn>(d.cntl, refuseCntl);
}

// The values are positional and must follow the member order of DevTabEntry; a new member there
// means changing this function and the written-out null entry below. Being constexpr, it lets the
// table be filled before any dynamic initialiser runs.
constexpr DevTabEntry row(std::uint16_t no, char kind, std::uint8_t slot, void** pram,
                          std::uint32_t port) {
  return DevTabEntry{no,         kind,        slot,       refuseCall,     refuseCall,
                     refuseCall, refuseRead,  refuseWrite, refuseCall,    refusePutc,
                     refuseRecvfrom, refuseSendto, refuseCntl, 0,          pram,
                     nullptr,    nullptr,     port};
}

// Tests both ends because dev is signed and would otherwise index before the table.
bool valid(std::int32_t dev) { return dev >= 0 && dev < ndevs; }

}  // namespace

// The number in each row must equal its index: callers select an entry by index, while drivers see
// only devNum.
DevTabEntry devtab[ndevs] = {
    DevTabEntry{0, kDevNull, 0, xionull_VxCpu, xionull_VxCpu, xionull_VxCpu, xionull_VxCpu,
                xionull_VxCpu, xionull_VxCpu, xionull_VxCpu, xionullblock_VxCpu, xionull_VxCpu,
                xionull_VxCpu, 0, &tty1pram, nullptr, nullptr, 0},
    row(1, kDevSerial, 1, &VXpram1, 0),
    row(2, kDevTcp, 1, &Sockpram2, 0),
    row(3, kDevTcpModbusServer, 1, &Sockpram3, 0),
    row(4, kDevUdp, 1, &Sockpram4, 5001),
    row(5, kDevTcp, 1, &Sockpram5, 0),
    row(6, kDevUdp, 1, &Sockpram6, 5002),
    row(7, kDevUdp, 1, &Sockpram7, 5005),
    row(8, kDevTcp, 1, &Sockpram8, 0),
    row(9, kDevTcp, 1, &Sockpram9, 0),
};

// An unknown kind falls into the Null family, so registering a driver for Null would reach such an
// entry too.
DevFamily QMIO_devFamilyOf(char kind) {
  switch (kind) {
    case kDevSerial:
    case kDevSerialUnopened:
    case kDevSerialOff:
    case kDevSerialDiscard:
      return DevFamily::Serial;
    case kDevTcp:
    case kDevTcpModbusServer:
      return DevFamily::Tcp;
    case kDevUdp:
      return DevFamily::Udp;
    default:
      return DevFamily::Null;
  }
}

void QMIO_devRegisterDriver(DevFamily family, const DevDriver& driver) {
  for (int i = 0; i < ndevs; ++i) {
    // The kind is looked at only now; changing an entry's kind later does not give it the other
    // family's functions.
    if (QMIO_devFamilyOf(devtab[i].kind) == family) install(devtab[i], driver);
  }
  // Assigned even when null, so registering DevDriver{} also removes the earlier kill function.
  familyKill[static_cast<int>(family)] = driver.kill;
}

const DevDriver& QMIO_nullDriver() { return kNullDriver; }

std::int32_t QMIO_devBindStatus(std::int32_t dev, std::int32_t* intStatus,
                                std::int32_t* boolStatus) {
  if (!valid(dev)) return QMIO_REFUSED;
  // Only the addresses are stored, so the variables must live as long as the device is used. An
  // earlier binding is replaced.
  devtab[dev].intStatus = intStatus;
  devtab[dev].boolStatus = boolStatus;
  return 0;
}

std::int32_t QMIO_devInit(std::int32_t dev) {
  // The driver gets the entry itself, which is how one function serves several devices of a
  // family.
  return valid(dev) ? devtab[dev].init(&devtab[dev]) : QMIO_REFUSED;
}

std::int32_t QMIO_devOpen(std::int32_t dev) {
  return valid(dev) ? devtab[dev].open(&devtab[dev]) : QMIO_REFUSED;
}

std::int32_t QMIO_devClose(std::int32_t dev) {
  return valid(dev) ? devtab[dev].close(&devtab[dev]) : QMIO_REFUSED;
}

std::int32_t QMIO_devRead(std::int32_t dev, void* buffer, std::int32_t length) {
  // A bad number answers 0 here rather than QMIO_REFUSED, so a caller testing for negative results
  // does not notice it.
  return valid(dev) ? devtab[dev].read(&devtab[dev], buffer, length) : 0;
}

std::int32_t QMIO_devWrite(std::int32_t dev, const void* buffer, std::int32_t length) {
  return valid(dev) ? devtab[dev].write(&devtab[dev], buffer, length) : QMIO_REFUSED;
}

std::int32_t QMIO_devGetc(std::int32_t dev) {
  return valid(dev) ? devtab[dev].getc(&devtab[dev]) : QMIO_REFUSED;
}

std::int32_t QMIO_devPutc(std::int32_t dev, std::int32_t character) {
  return valid(dev) ? devtab[dev].putc(&devtab[dev], character) : QMIO_REFUSED;
}

std::int32_t QMIO_devRecvfrom(std::int32_t dev, void* buffer, std::int32_t length,
                              std::int32_t flags, sockaddr* source, std::int32_t* sourceLength) {
  if (!valid(dev)) return QMIO_REFUSED;
  // The driver's result, including its error words, is returned as it is.
  return devtab[dev].recvfrom(&devtab[dev], buffer, length, flags, source, sourceLength);
}

std::int32_t QMIO_devSendto(std::int32_t dev, const void* buffer, std::int32_t length,
                            std::int32_t flags, const sockaddr* target, std::int32_t targetLength) {
  if (!valid(dev)) return QMIO_REFUSED;
  return devtab[dev].sendto(&devtab[dev], buffer, length, flags, target, targetLength);
}

std::int32_t QMIO_devControl(std::int32_t dev, std::int32_t code, std::intptr_t value,
                             std::intptr_t value2) {
  return valid(dev) ? devtab[dev].cntl(&devtab[dev], code, value, value2) : QMIO_REFUSED;
}

// A device whose init fails refuses its calls later; the other devices still start.
int init_devs() {
  // In table order, so the null device comes first. The cast is needed because the result is
  // marked nodiscard.
  for (int dev = 0; dev < ndevs; ++dev) static_cast<void>(QMIO_devInit(dev));
  return 0;
}

int DeleteDevs() {
  for (int dev = 0; dev < ndevs; ++dev) {
    DevTabEntry& e = devtab[dev];
    // Devices owned by another processor slot are left alone. With CpuSlot 1 this skips entry 0,
    // whose slot is 0, and goes on with entries 1 to 9.
    if (e.slot != CpuSlot) continue;
    DevCallFn kill = familyKill[static_cast<int>(QMIO_devFamilyOf(e.kind))];
    // Without a kill function the parameter word keeps its value, since nothing has released a
    // record it may point to.
    if (kill == nullptr) continue;
    // A control call that comes after the stop (the housekeeping task runs until its end) must
    // find no record rather than the freed one.
    if (kill(&e) >= 0 && e.pram != nullptr) *e.pram = nullptr;
  }
  return 0;
}
