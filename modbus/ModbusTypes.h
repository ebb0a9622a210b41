// The records the Modbus tasks share: table references, the configuration blocks of slave ports
// and master links, request entries and the frame buffer.
#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "data/vartables.h"

// One Modbus table of the application. Bit tables hold one u32 word (0 or 1) per item, register
// tables one u16 per register.
struct ModbusTableRef {
  void* table;
  std::int32_t first;  // Modbus address of item 0
  std::int32_t count;
};

// The configuration block of one slave port, as `modbus` receives it.
struct ModbusSlaveConfig {
  std::int32_t* port;      // device number 0..9
  std::int32_t* address;   // slave address
  std::int32_t* mode;      // 1 ASCII, 2 RTU (serial devices only)
  const void* modbusRead;  // not read by the task
  ModbusTableRef coils;
  ModbusTableRef discretes;
  ModbusTableRef inputRegs;
  ModbusTableRef holdingRegs;
  std::int32_t* errorCount;
  std::int32_t* servedCount;
  std::int32_t* errorCode;
  std::int32_t* portAgain;  // not read by the task
  std::int32_t instance;
  std::int32_t zero;
  float* tcpTimeout;           // seconds
  BoolWord* coilWriteEnable;
  BoolWord* regWriteEnable;
};

// Receive status of a frame buffer.
enum : std::uint32_t {
  kModOk = 0,
  kModCheckField = 9,
  kModTooShort = 10,
  kModOtherSlot = 14,
  kModTimeout = 23,
  kModNotOpen = 25,
};

// A master's result for one request, beside the receive statuses above and the peer's exception
// codes (1 to 15): a reply to another function or from another slave, or an entry whose function
// cannot be sent.
enum : std::uint32_t {
  kModOtherFunction = 21,
  kModOtherAddress = 22,
  kModUnsupported = 24,
};

// The bit a reply's function code carries when the reply is an exception.
inline constexpr std::uint8_t kModExceptionFlag = 0x80;

// Port status of a TCP device.
enum : std::int32_t {
  kPortServed = 6,
  kPortClientSocket = 8,
  kPortClientConnected = 10,
  kPortNoConnection = 12,
  kPortHandedOver = 16,
};

inline constexpr int kModFrameBytes = 256;
inline constexpr int kMbapBytes = 6;

// What each Modbus task receives into and replies from.
struct ModbusFrameBuffer {
  std::uint32_t status;
  std::int32_t length;  // address byte (unit id on TCP) to the end of the PDU
  sockaddr_in peer;
  std::uint8_t frame[kModFrameBytes];
  std::uint8_t header[kMbapBytes];  // MBAP header of the last request on a served TCP connection
};

// One entry of a master link's request table; the table ends with an entry whose slave-address
// word is -1 (kModRequestEnd).
struct ModbusMasterRequest {
  std::int32_t* address;
  std::uint32_t function;  // function code in bits 31..24
  std::uint32_t* status;   // the link's status record: error value and a second word
  std::int32_t firstAddress;
  std::int32_t firstIndex;
  std::int32_t count;
  std::int32_t* timeoutMs;
  std::int32_t* octet[4];  // a, b, c, d of the peer's IPv4 address
  std::int32_t* serverPort;
  std::int32_t extra;  // the extra field of the error-value message
};
inline std::int32_t* const kModRequestEnd = reinterpret_cast<std::int32_t*>(static_cast<std::intptr_t>(-1));

// The configuration block of one master link, as `modmstr` receives it.
struct ModbusMasterConfig {
  std::int32_t* port;
  std::int32_t* mode;
  const void* modbusRead;
  std::uint32_t* coilWrite;
  std::uint32_t* bitRead;
  std::uint16_t* regRead;
  std::uint16_t* regWrite;
  const ModbusMasterRequest* requests;
  std::uint32_t* statusRecord;
  std::int32_t* elapsedMs;
  std::int32_t* cycleMs;
  std::int32_t errorWordSelector;
  std::int32_t instance;
  std::int32_t zero;
};

inline constexpr int kModbusInstanceLimit = 200;
