// Security levels of the connections and the two logins.
#include <cstdio>
#include <cstring>

#include "image/board.h"
#include "image/pmlog.h"
#include "platform/qmosfile.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqTcp.h"
#include "service/ZqTrnspt.h"

// No access code is stored in this application: only the end record.
const SecurityRecord locSecurity[] = {{-1, 0}};

namespace {

// Upper limit for a scan of locSecurity; the record with level -1 normally ends it earlier.
constexpr int kSecurityRecords = 16;
using AccountLevelFn = const char* (*)(const char* user, const char* password, std::int32_t* level);
// Found by name on the first account query and kept until SecurityStart clears it.
AccountLevelFn accountLevel = nullptr;

// Without a current session the level is dropped and nothing changes.
void setLevel(std::uint8_t level) {
  if (ZqSession* s = CurrentSession()) s->securityLevel = level;
}

// A code also opens the levels below its own: the code of a level 5 record would open level 3.
// With only the end record in the table the result is false.
bool codeOpens(std::int32_t level, std::uint32_t code) {
  for (int i = 0; i < kSecurityRecords && locSecurity[i].level != -1; ++i)
    if (locSecurity[i].level >= level && static_cast<std::uint32_t>(locSecurity[i].accessCode) == code) return true;
  return false;
}

}  // namespace

void SecurityStart() { accountLevel = nullptr; }

std::uint8_t GetSessionSecurityLevel() { return CurrentSecurityLevel(); }

// Level 0 is always granted and so serves as a logout. Any other level needs a record of exactly
// that level; the session then gets it by the code, or without one if it already stands at that
// level or higher. As the table holds only its end record, each level above 0 is answered with
// kZqLevel.
std::int32_t ValidateSecurityItem(std::uint8_t level, std::uint32_t accessCode) {
  if (level == 0) {
    setLevel(0);
    return 0;
  }
  for (int i = 0; i < kSecurityRecords && locSecurity[i].level != -1; ++i) {
    if (locSecurity[i].level != level) continue;
    if (static_cast<std::uint32_t>(locSecurity[i].accessCode) == accessCode || level <= CurrentSecurityLevel() ||
        codeOpens(level, accessCode)) {
      setLevel(level);
      return 0;
    }
  }
  return kZqLevel;
}

std::int32_t QueryAccountSecurityLevel(const char* user, const char* password, std::uint8_t* level) {
  *level = 0;
  // A failed lookup is not remembered, so the next query tries again.
  if (accountLevel == nullptr) accountLevel = reinterpret_cast<AccountLevelFn>(QMOS_FindSymbol("QMPMGetAccountLevel"));
  if (accountLevel == nullptr) return kZqUnsupported;
  std::int32_t out = 0;
  const char* result = accountLevel(user, password, &out);
  if (result == nullptr) return kZqBadRequest;
  switch (result[0]) {  // "7" and "8": the account service's two kinds of refusal
    case '7': return kZqLevel;
    case '8': return kZqLimits;
    case '0': *level = static_cast<std::uint8_t>(out); return kZqOk;
    default: return kZqBadRequest;
  }
}

// A refusal leaves the session's level as it was. QueryAccountSecurityLevel gives the same answer
// without touching the session.
std::int32_t AccountSecurityLogin(const char* user, const char* password, std::uint8_t* level) {
  const std::int32_t status = QueryAccountSecurityLevel(user, password, level);
  if (status != 0) {
    // The refusal is recorded with the account's name, never with what was offered as password.
    char line[96];
    std::snprintf(line, sizeof line, "Service login refused for user %.40s\n", user);
    vx::printf("%s", line);
    QMLogPMMsg(line);
    return status;
  }
  setLevel(*level);
  // The name is kept only for a TCP connection, and userName must hold kZqLoginName + 1 bytes for
  // the terminator.
  if (pCurZQSerialPort == nullptr && pCurZQTcpPort != nullptr) {
    std::strncpy(pCurZQTcpPort->userName, user, kZqLoginName);
    pCurZQTcpPort->userName[kZqLoginName] = '\0';
  }
  return 0;
}
