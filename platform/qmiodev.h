// The device table: every byte the runtime exchanges over a serial line or a socket goes through
// one of its ten devices and the ten QMIO_dev calls.
//
// A caller names a device by its number 0..ndevs-1; the call checks the number and hands the
// entry itself and the caller's arguments to the entry's driver, and passes the driver's result
// back unchanged. The table's layout (kinds, slots, parameter words, ports) is fixed here; a
// driver family (serial, TCP, UDP) fills in its entry points with QMIO_devRegisterDriver, and the
// application binds its status variables with QMIO_devBindStatus. Until a family registers, its
// entries refuse every call, which is also what an uninitialised device does.
#pragma once
#include <cstdint>

struct sockaddr;

// Driver results: non-negative on success, else one of these words.
inline constexpr std::int32_t QMIO_REFUSED = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t QMIO_TIMEOUT = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t QMIO_OTHER_SLOT = static_cast<std::int32_t>(0x80000002u);

struct DevTabEntry;

using DevCallFn = std::int32_t (*)(DevTabEntry* entry);  // init, open, close, getc
using DevReadFn = std::int32_t (*)(DevTabEntry* entry, void* buffer, std::int32_t length);
using DevWriteFn = std::int32_t (*)(DevTabEntry* entry, const void* buffer, std::int32_t length);
using DevPutcFn = std::int32_t (*)(DevTabEntry* entry, std::int32_t character);
using DevRecvfromFn = std::int32_t (*)(DevTabEntry* entry, void* buffer, std::int32_t length,
                                       std::int32_t flags, sockaddr* source,
                                       std::int32_t* sourceLength);
using DevSendtoFn = std::int32_t (*)(DevTabEntry* entry, const void* buffer, std::int32_t length,
                                     std::int32_t flags, const sockaddr* target,
                                     std::int32_t targetLength);
// The values are pointer-wide: some codes pass the address of a result word.
using DevCntlFn = std::int32_t (*)(DevTabEntry* entry, std::int32_t code, std::intptr_t value,
                                   std::intptr_t value2);

// Device kinds.
inline constexpr char kDevNull = 0;
inline constexpr char kDevSerial = '1';
inline constexpr char kDevSerialUnopened = '2';  // init stops after the semaphores
inline constexpr char kDevSerialOff = '0';       // known to the serial driver only
inline constexpr char kDevSerialDiscard = ' ';   // known to the serial driver only
inline constexpr char kDevTcp = 'f';
inline constexpr char kDevTcpModbusServer = 'q';  // asks the firewall for TCP port 502
inline constexpr char kDevUdp = 'c';

struct DevTabEntry {
  std::uint16_t devNum;  // the entry's own index; drivers use it to name semaphores
  char kind;
  std::uint8_t slot;     // the processor slot that owns the device (compare with CpuSlot)
  DevCallFn init;
  DevCallFn open;
  DevCallFn close;
  DevReadFn read;
  DevWriteFn write;
  DevCallFn getc;
  DevPutcFn putc;
  DevRecvfromFn recvfrom;
  DevSendtoFn sendto;
  DevCntlFn cntl;
  std::uint32_t spare;
  // The word in which the driver's init stores the address of the port record it allocates;
  // null while the device has no record.
  void** pram;
  std::int32_t* intStatus;   // connection state (12: closed, connect again), or null
  std::int32_t* boolStatus;  // fault flag, or null
  std::uint32_t port;        // local UDP port of a datagram device, else 0
};

inline constexpr int ndevs = 10;
extern DevTabEntry devtab[ndevs];

// The parameter words of the table's entries.
extern void* tty1pram;
extern void* VXpram1;
extern void* Sockpram2;
extern void* Sockpram3;
extern void* Sockpram4;
extern void* Sockpram5;
extern void* Sockpram6;
extern void* Sockpram7;
extern void* Sockpram8;
extern void* Sockpram9;

// The processor slot of this controller (1 on a simplex controller).
extern std::uint32_t CpuSlot;

// ---- the ten device calls ----
[[nodiscard]] std::int32_t QMIO_devInit(std::int32_t dev);
[[nodiscard]] std::int32_t QMIO_devOpen(std::int32_t dev);
[[nodiscard]] std::int32_t QMIO_devClose(std::int32_t dev);
[[nodiscard]] std::int32_t QMIO_devRead(std::int32_t dev, void* buffer, std::int32_t length);  // 0 for a bad dev
[[nodiscard]] std::int32_t QMIO_devWrite(std::int32_t dev, const void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t QMIO_devGetc(std::int32_t dev);
[[nodiscard]] std::int32_t QMIO_devPutc(std::int32_t dev, std::int32_t character);
[[nodiscard]] std::int32_t QMIO_devRecvfrom(std::int32_t dev, void* buffer, std::int32_t length,
                                            std::int32_t flags, sockaddr* source, std::int32_t* sourceLength);
[[nodiscard]] std::int32_t QMIO_devSendto(std::int32_t dev, const void* buffer, std::int32_t length,
                                          std::int32_t flags, const sockaddr* target, std::int32_t targetLength);
[[nodiscard]] std::int32_t QMIO_devControl(std::int32_t dev, std::int32_t code, std::intptr_t value,
                                           std::intptr_t value2);

// ---- the table as a whole ----
// Runs QMIO_devInit on every device in order, ignoring the results; returns 0.
int init_devs();
// Ends every device of this controller's slot, in table order, with its family's kill entry;
// after a kill that succeeded the parameter word is cleared, so that later calls find no record
// and refuse. Returns 0.
int DeleteDevs();

// ---- drivers ----
enum class DevFamily : std::uint8_t { Null, Serial, Tcp, Udp };

// A family's entry points. A null member stands for "refuse with QMIO_REFUSED".
// kill ends one device at DeleteDevs: it releases what init created (hooks, handles, semaphores,
// socket), frees the port record and clears the parameter word; it returns 0, or QMIO_REFUSED
// when it could not.
struct DevDriver {
  DevCallFn init = nullptr;
  DevCallFn open = nullptr;
  DevCallFn close = nullptr;
  DevReadFn read = nullptr;
  DevWriteFn write = nullptr;
  DevCallFn getc = nullptr;
  DevPutcFn putc = nullptr;
  DevRecvfromFn recvfrom = nullptr;
  DevSendtoFn sendto = nullptr;
  DevCntlFn cntl = nullptr;
  DevCallFn kill = nullptr;
};

// Kinds 0 -> Null; '1', '2', '0', ' ' -> Serial; 'f', 'q' -> Tcp; 'c' -> Udp.
DevFamily QMIO_devFamilyOf(char kind);

// Installs the family's entry points in every entry of that family (DevDriver{} puts the
// refusing entries back). Call before init_devs, while no task uses the devices.
void QMIO_devRegisterDriver(DevFamily family, const DevDriver& driver);

// The entry points the table starts with for the null device.
const DevDriver& QMIO_nullDriver();

// Binds a device's status variables (either may be null). Returns 0, or QMIO_REFUSED for a
// device number outside the table.
[[nodiscard]] std::int32_t QMIO_devBindStatus(std::int32_t dev, std::int32_t* intStatus,
                                              std::int32_t* boolStatus);

// ---- the null device (and the serial device's receive and send entries) ----
// Every shape but the receive pauses the caller 100 ms and answers QMIO_TIMEOUT.
std::int32_t xionull_VxCpu(DevTabEntry* entry);
std::int32_t xionull_VxCpu(DevTabEntry* entry, void* buffer, std::int32_t length);
std::int32_t xionull_VxCpu(DevTabEntry* entry, const void* buffer, std::int32_t length);
std::int32_t xionull_VxCpu(DevTabEntry* entry, std::int32_t character);
std::int32_t xionull_VxCpu(DevTabEntry* entry, const void* buffer, std::int32_t length,
                           std::int32_t flags, const sockaddr* target, std::int32_t targetLength);
std::int32_t xionull_VxCpu(DevTabEntry* entry, std::int32_t code, std::intptr_t value,
                           std::intptr_t value2);
// Suspends the calling task; answers 0 once somebody resumes it.
std::int32_t xionullblock_VxCpu(DevTabEntry* entry, void* buffer, std::int32_t length,
                                std::int32_t flags, sockaddr* source, std::int32_t* sourceLength);

// Serial-layer stubs that no table entry uses.
std::int32_t ttygetc(DevTabEntry* entry);
std::int32_t ttyputc(DevTabEntry* entry, std::int32_t character);
std::int32_t ionull(DevTabEntry* entry);
std::int32_t ioerr(DevTabEntry* entry);  // pauses 500 ms, then QMIO_REFUSED

#include "platform/devprintf.h"
#include "platform/xdoprnt.h"
