// The service protocol engine: the descriptor that binds the protocol to the application, the
// request map, the two service tasks, dispatch of a received request, and the protocol-wide
// security thresholds and change permission.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"
#include "service/ZqDataTypeIO.h"

// The status byte that leads every reply.
enum ZqStatus : std::uint8_t {
  kZqOk = 0,
  kZqBadRequest = 1,   // also an operation refused in the present state (reset, shutdown)
  kZqLimits = 2,       // outside the limits, or no data at the position
  kZqStep = 3,         // a step too large while the control runs
  kZqState = 4,        // no change permission, or not while running
  kZqKind = 5,         // the request's value kind does not match the handle
  kZqNotWritable = 6,
  kZqLevel = 254,        // the session's security level is too low
  kZqUnsupported = 255,  // no operation for the request
};

// One symbol of a descriptor's symbol table (no application here offers one).
struct ZqSymbolRecord {
  char name[kZqStringBytes];
  std::uint32_t handle;
  std::uint8_t kind;        // kind byte of the listing
  std::uint8_t attribute;   // attribute byte of the listing
  bool hasLimits;
  ZqValue minimum, maximum;
  bool hasInitial;
  ZqValue initial;
};

// The classic descriptor: the application's operations, in slot order; an empty slot is an
// operation the application does not offer.
struct QuenportClassicDescriptor {
  void (*connect)(std::intptr_t);                                                      // 0
  std::int32_t (*resetControl)();                                                      // 1
  std::int32_t (*shutdownControl)();                                                   // 2
  std::int32_t (*beginProgramming)();                                                  // 3
  std::int32_t (*controlRunning)();                                                    // 4
  std::int32_t (*saveValues)();                                                        // 5
  std::int32_t (*getSystemId)(char*);                                                  // 6
  std::int32_t (*getControlId)(char*);                                                 // 7
  std::int32_t (*setControlId)(const char*);                                           // 8
  std::int32_t (*getApplicationId)(char*);                                             // 9
  std::int32_t (*getConfigId)(char*);                                                  // 10
  std::int32_t (*setConfigId)(const char*);                                            // 11
  std::int32_t (*getProductId)(char*);                                                 // 12
  std::int32_t (*symbolRecord)(std::uint16_t, ZqSymbolRecord*);                        // 13
  std::uint16_t (*symbolCount)();                                                      // 14
  std::int32_t (*readValue)(std::uint32_t, ZqValue*);                                  // 15
  std::int32_t (*writeValue)(std::uint32_t, ZqValue*);                                 // 16
  std::int32_t (*dataPacketBytes)(std::uint32_t);                                      // 17
  std::int32_t (*readBytes)(std::uint32_t, const std::uint8_t**, std::uint32_t*);      // 18
  std::uint32_t (*arraySize)(std::uint32_t);                                           // 19
  std::int32_t (*readArrayItem)(std::uint32_t, ZqValue*, std::uint32_t);               // 20
  std::int32_t (*writeArrayItem)(std::uint32_t, ZqValue*, std::uint32_t);              // 21
  std::int32_t (*validateSecurity)(std::uint8_t, std::uint32_t);                       // 22
  std::int32_t (*getValueHandle)(const char*, std::uint32_t*, std::uint8_t*, std::uint8_t*);  // 23
  void (*tcpSlave)();                                                                  // 24
  std::int32_t (*tcpListener)();                                                       // 25
  std::int32_t (*tcpClose)();                                                          // 26
  std::int32_t (*serialPutc)(std::uint8_t);                                            // 27
  std::int32_t (*serialGetc)(std::uint8_t*);                                           // 28
  void (*flushMessage)(std::intptr_t);                                                 // 29
  std::int32_t (*resetAllowed)();                                                      // 30
  std::int32_t (*shutdownAllowed)();                                                   // 31
  std::int32_t (*programmingAllowed)();                                                // 32
  std::uint8_t (*sessionLevel)();                                                      // 33
  std::int32_t (*accountLogin)(const char*, const char*, std::uint8_t*);               // 34
  std::int32_t (*queryAccountLevel)(const char*, const char*, std::uint8_t*);          // 35
  std::int32_t (*endProgramming)();                                                    // 36
  std::int32_t (*writeProgramMemory)(std::uint32_t, std::uint16_t);                    // 37
};

struct RequestMapEntry_t {
  std::uint8_t code;
  int (*handler)();
};

extern const QuenportClassicDescriptor* ZqapiDescriptorPtr;
extern const RequestMapEntry_t* RequestMapEntry;
extern std::uint8_t RequestMapSize;
extern std::uint8_t QuenportRunning;
extern std::uint8_t SecurityReadControlInfo, SecurityWriteControlInfo, SecurityServiceUser;
inline constexpr std::uint8_t SECURITY_NONE = 0;
extern std::uint32_t ChangeTokenHandle;

extern void (*pSerialZqSlave)();
extern void (*pTcpZqSlave)();
extern std::int32_t (*pTcpZqListener)();
extern std::int32_t (*pTcpZqClose)();
extern vx::TASK_ID _ZQ_SLAVEpid, _TCP_LISTENERpid;

extern std::uint8_t ResetControlRequested, BeginProgrammingRequested;
extern std::uint32_t StartProgramLocation, EndProgramLocation;
extern char String1_128[kZqStringBytes], String2_128[kZqStringBytes];

[[nodiscard]] std::int32_t InitializeQuenport(std::int32_t tcpEnable, std::int32_t numSerialPorts, std::int32_t readLevel,
                                std::int32_t writeLevel, std::int32_t serviceLevel);
void ZqApiClassicInit(const QuenportClassicDescriptor* descriptor);
std::int32_t QuenportOpen(const RequestMapEntry_t* map, std::uint8_t count);
[[nodiscard]] std::int32_t QuenportClose();
[[nodiscard]] std::int32_t IsQuenportRunning();
int ProcessRequest();
void Connect(std::intptr_t argument);
void FlushMessage(std::intptr_t argument);
void AllowChangeForAll(int allow);
[[nodiscard]] int ChangeExcluded(int a = 0, int b = 0);
const char* QuenportVersion();
void* AllocZeroedMemory(std::int32_t size);
[[nodiscard]] std::int32_t QuenportAllocSerialPorts(std::int32_t count);

// The descriptor this application binds.
extern const QuenportClassicDescriptor kApplicationDescriptor;
