// QUENPORT: the service protocol's identifiers and connection table as seen by the application.
// Its fields and positions, for the catalogue (blocks/devicetypes.cpp) and for the code that
// service/ registers for it.
#pragma once
#include <array>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace quenportfields {

inline constexpr int kSlots = 8;

enum : int {
  kControlId,   // CONTROL_ID: the control's name, every pass
  kConfigId,    // CONFIG_ID: the configuration's name, every pass
  kAppId,       // APP_ID: application and build date, at start
  kProductId,   // PRODUCT_ID, at start
  kProtocolId,  // PROTOCOL_ID, at start
  kSystemId,    // SYSTEM_ID: the runtime's version, at start
  kSystemDate,  // SYSTEM_DATE: never written
  kSerStatus,   // SER_STS_1: never written
  kSerLevel,    // SER_LEV_1: never written
  kLockWrite,   // LOCK_WRITE: the change token's setting, read by the protocol by name
  kIpAddr,      // IP_ADDR_1 .. 8: peer address a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d
  kIpStatus = kIpAddr + kSlots,    // IP_STS_n: connection status
  kIpLevel = kIpStatus + kSlots,   // IP_LEV_n: user level
  kIpError = kIpLevel + kSlots,    // IP_ERR_n: last channel error
  kFieldCount = kIpError + kSlots,
};

inline constexpr NumberedNames<kSlots> kAddrNames("IP_ADDR_", "");
inline constexpr NumberedNames<kSlots> kStatusNames("IP_STS_", "");
inline constexpr NumberedNames<kSlots> kLevelNames("IP_LEV_", "");
inline constexpr NumberedNames<kSlots> kErrorNames("IP_ERR_", "");

inline constexpr auto kFields = [] {
  using namespace fields;
  std::array<FieldDef, kFieldCount> f{
      out("CONTROL_ID", String), out("CONFIG_ID", String),  out("APP_ID", String),    out("PRODUCT_ID", String),
      out("PROTOCOL_ID", String), out("SYSTEM_ID", String), out("SYSTEM_DATE", String), out("SER_STS_1", Int),
      out("SER_LEV_1", Int),      in("LOCK_WRITE", Bool)};
  for (int k = 0; k < kSlots; ++k) {
    f[kIpAddr + k] = out(kAddrNames.text[k], Int);
    f[kIpStatus + k] = out(kStatusNames.text[k], Int);
    f[kIpLevel + k] = out(kLevelNames.text[k], Int);
    f[kIpError + k] = out(kErrorNames.text[k], Int);
  }
  return f;
}();

}  // namespace quenportfields
