/*
 * Keeps the state that the service links and the codec share: the function pointers of the port
 * interface, the pointer to the connection being served, and the last transport error. The session
 * queries go through CurrentSession, which picks the serial record before the TCP one, so level
 * and change permission come from the same connection. The pointers start null, and the queries
 * answer without a connection too.
 */
#include "service/ZqTrnspt.h"

#include "service/ZqSerial.h"
#include "service/ZqTcp.h"

std::uint8_t (*pZqExtract)() = nullptr;
void (*pZqInsert)(std::uint8_t) = nullptr;
int (*pInsertWillOverflow)(int) = nullptr;
int (*pDataAvailable)(int) = nullptr;
int (*pCanZqExtractString)(int) = nullptr;
std::uint16_t (*pCurrentPortRef)() = nullptr;
int (*pPortRefInUse)(std::uint16_t) = nullptr;
int (*pOutputBufferSpace)() = nullptr;
int (*pMaxDataPacketBytes)(std::uint32_t) = nullptr;

ZqSerialPort* pCurZQSerialPort = nullptr;
ZqTcpPort* pCurZQTcpPort = nullptr;

void (*pSerialSetTokenForAll)(std::uint8_t) = nullptr;
void (*pTcpSetTokenForAll)(std::uint8_t) = nullptr;
int (*pSerialChangeExcluded)() = nullptr;
int (*pTcpChangeExcluded)() = nullptr;

std::uint16_t ExceptionResErrorType = 0;
std::uint16_t ExceptionResId = 0;
void (*ExceptionRtosError)(std::int32_t, std::uint32_t) = nullptr;

ZqSession* CurrentSession() {
  if (pCurZQSerialPort != nullptr) return &pCurZQSerialPort->session;
  if (pCurZQTcpPort != nullptr) return &pCurZQTcpPort->session;
  return nullptr;
}

std::uint8_t CurrentSecurityLevel() {
  const ZqSession* s = CurrentSession();
  return s != nullptr ? s->securityLevel : 0;
}

int CurrentMayChange() {
  const ZqSession* s = CurrentSession();
  return s != nullptr && (s->changePermission == kChangeAllowed || s->changePermission == kChangeHolder) ? 1 : 0;
}

const char* CurrentUserName() {
  // The test repeats the serial-first order of CurrentSession, so a TCP account name is never
  // paired with a serial session.
  if (pCurZQSerialPort == nullptr && pCurZQTcpPort != nullptr) return pCurZQTcpPort->userName;
  return "";
}

void ExceptionResError(std::int32_t id, std::uint32_t type) {
  ExceptionResErrorType = static_cast<std::uint16_t>(type);
  // An id of 0 keeps the last recorded id, while the hook below still receives the 0 and the
  // untruncated type.
  if (id != 0) ExceptionResId = static_cast<std::uint16_t>(id);
  if (ExceptionRtosError != nullptr) ExceptionRtosError(id, type);
}

void ExceptionResInit(void (*init)(), void (*hook)(std::int32_t, std::uint32_t)) {
  ExceptionResErrorType = 0;
  ExceptionResId = 0;
  if (init != nullptr) init();
  // Set after init, so errors raised inside init are recorded but do not reach the new hook.
  ExceptionRtosError = hook;
}
