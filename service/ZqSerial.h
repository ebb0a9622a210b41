// The serial transport: the frame receiver and sender with DLE escaping and CRC-16, the serial
// port records, the session layer (addressing, connect handshake, alternating sequence numbers,
// repetition of the last reply) and the serial slave pass.
#pragma once
#include <cstdint>

#include "service/ZqTrnspt.h"

inline constexpr int kZqSerialBuffer = 256;

struct ZqSendDescriptor {
  std::uint32_t state;
  std::uint16_t crc;
  std::uint16_t remaining;
  std::uint16_t escapes;
  std::uint8_t* cursor;
  std::uint8_t* start;
  std::uint16_t length;  // bytes in the send buffer: head and data, before escaping
};

struct ZqSerialPortConfig {
  std::uint32_t device;  // device-table device; 0 while the port is not configured
};

struct ZqSerialPort {
  ZqSession session;  // in use, security level, change permission
  std::uint8_t receive[kZqSerialBuffer];
  std::uint8_t send[kZqSerialBuffer];
  const ZqSerialPortConfig* config;
  std::uint16_t device;
  std::uint8_t channelOpen;
  std::uint8_t portSetUp;
  std::uint32_t replyPending;
  std::uint32_t receiveState;
  std::uint32_t frameKind;
  std::uint8_t sequence;
  std::uint8_t address;
  std::uint16_t receiveCrc;
  std::uint16_t dataCount;
  std::uint8_t* receiveCursor;
  std::uint8_t* receiveStart;
  std::uint8_t escapePending;
  std::int32_t (*getc)(std::uint8_t*);
  ZqSendDescriptor frame;
  ZqSendDescriptor* currentSend;
  std::uint8_t dleSent;
  std::int32_t (*putc)(std::uint8_t);
  // session layer
  std::uint8_t transportOpen;
  std::uint8_t connected;
  std::uint32_t sessionState;
  std::uint8_t ownAddress;
  std::uint8_t expectedSequence;
  std::uint8_t transportInitialised;
  std::uint8_t connectAddressed;
};

extern ZqSerialPort* ZQSerialPorts;
extern std::int32_t numSerialZQPorts;

[[nodiscard]] std::int32_t QuenportAllocSerialPorts(std::int32_t count);
void QuenportFreeSerialPorts();
void serialZqSlave();

// CRC steps.
std::uint16_t Crc16RevNext(std::uint16_t crc, std::uint8_t byte);
std::uint16_t Crc16CcittNext(std::uint16_t crc, std::uint8_t byte);

// Frame layer, on the current serial record.
void InPduOpen(std::int32_t (*getc)(std::uint8_t*));
void OutPduOpen(std::int32_t (*putc)(std::uint8_t));
[[nodiscard]] int PduReceive();
void PduForget();
void PduPrepare(std::uint32_t sequence, std::uint32_t kind);
[[nodiscard]] int PduSend(std::uint32_t sequence);
[[nodiscard]] std::int32_t PduPutc(std::uint8_t byte);
[[nodiscard]] int IsAddressedToMe(std::uint8_t ownAddress);
[[nodiscard]] int IsAddressed();
[[nodiscard]] int IsConnectRequest();
[[nodiscard]] std::uint8_t GetSequenceNumber();
[[nodiscard]] int CanExtract(int n);
void serialInstallPortInterface();

// Session layer, on the current serial record.
[[nodiscard]] std::int32_t ZqTransportInit(std::uint32_t address);
[[nodiscard]] std::int32_t ZqTransportOpen(void (*connect)(std::intptr_t));
[[nodiscard]] std::int32_t ZqTransportClose();
[[nodiscard]] int ZqReceive();
[[nodiscard]] int ZqSend();

// Port set-up; parameters: u16 values, the second the station address.
[[nodiscard]] std::int32_t QuenportInitSerialPort(const ZqSerialPortConfig* config, const std::uint16_t* parameters);
[[nodiscard]] std::int32_t serialQuenportOpenChannel();
void SerialSetTokenForAll(std::uint8_t permission);
[[nodiscard]] int SerialChangeExcluded();

// Application binding: the character operations and the gathered output.
[[nodiscard]] std::int32_t SciPutc(std::uint8_t byte);
[[nodiscard]] std::int32_t SciGetc(std::uint8_t* byte);
void serialFlushMessage(std::intptr_t);

// Installs the serial members of the port interface (frame layer halves).
void serialInstallReceiveMembers();
void serialInstallSendMembers();
