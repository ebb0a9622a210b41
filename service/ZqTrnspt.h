// The common ground of the service protocol's links: the port interface through which the codec
// reads the request being served and builds its reply, the session fields of every connection,
// the current connection, and the exception recorder of the transports.
#pragma once
#include <cstdint>

// ---- port interface: installed by the link whose connection is being served ----
extern std::uint8_t (*pZqExtract)();
extern void (*pZqInsert)(std::uint8_t byte);
extern int (*pInsertWillOverflow)(int n);
extern int (*pDataAvailable)(int n);
extern int (*pCanZqExtractString)(int max);
extern std::uint16_t (*pCurrentPortRef)();
extern int (*pPortRefInUse)(std::uint16_t ref);
extern int (*pOutputBufferSpace)();
extern int (*pMaxDataPacketBytes)(std::uint32_t handle);

// Change permission of a connection.
inline constexpr std::uint8_t kChangeFree = 0;      // record not in use
inline constexpr std::uint8_t kChangeExcluded = 1;  // another connection holds the change token
inline constexpr std::uint8_t kChangeAllowed = 2;   // nobody holds it
inline constexpr std::uint8_t kChangeHolder = 3;    // this connection holds it

// The session fields that open every connection record, whatever its link.
struct ZqSession {
  std::uint8_t inUse;
  std::uint8_t securityLevel;
  std::uint8_t changePermission;
};

struct ZqSerialPort;
struct ZqTcpPort;
extern ZqSerialPort* pCurZQSerialPort;
extern ZqTcpPort* pCurZQTcpPort;

// The session being served (serial first), or null outside a request.
ZqSession* CurrentSession();
// The level of the connection being served; 0 without one.
[[nodiscard]] std::uint8_t CurrentSecurityLevel();
// 1 when the connection being served may change values (permission 2 or 3).
[[nodiscard]] int CurrentMayChange();
// The login name of the connection being served: its account name on TCP, else empty.
const char* CurrentUserName();

// Change-permission pairs of the two links.
extern void (*pSerialSetTokenForAll)(std::uint8_t permission);
extern void (*pTcpSetTokenForAll)(std::uint8_t permission);
extern int (*pSerialChangeExcluded)();
extern int (*pTcpChangeExcluded)();

// ---- exception recorder ----
extern std::uint16_t ExceptionResErrorType;
extern std::uint16_t ExceptionResId;
extern void (*ExceptionRtosError)(std::int32_t id, std::uint32_t type);
void ExceptionResError(std::int32_t id, std::uint32_t type);
void ExceptionResInit(void (*init)(), void (*hook)(std::int32_t id, std::uint32_t type));
