// QUENPORT: the service protocol's identifiers and connection table as seen by the application.
// Its fields, for the catalogue (blocks/devicetypes.cpp), and the handles through which the code
// that service/ registers for it reaches them.
#pragma once
#include <array>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace quenportfields {
using namespace fields;

inline constexpr int kSlots = 8;

inline constexpr NumberedNames<kSlots> kAddrNames("IP_ADDR_", "");
inline constexpr NumberedNames<kSlots> kStatusNames("IP_STS_", "");
inline constexpr NumberedNames<kSlots> kLevelNames("IP_LEV_", "");
inline constexpr NumberedNames<kSlots> kErrorNames("IP_ERR_", "");

// The identifiers, then per slot its address, its status, its level and its error, each a run.
inline constexpr auto kFields = [] {
  std::array<FieldDef, 10 + 4 * kSlots> f{
      out("CONTROL_ID", String), out("CONFIG_ID", String),  out("APP_ID", String),    out("PRODUCT_ID", String),
      out("PROTOCOL_ID", String), out("SYSTEM_ID", String), out("SYSTEM_DATE", String), out("SER_STS_1", Int),
      out("SER_LEV_1", Int),      in("LOCK_WRITE", Bool)};
  int at = 10;
  for (int k = 0; k < kSlots; ++k) f[at++] = out(kAddrNames.text[k], Unsigned);
  for (const auto* names : {&kStatusNames, &kLevelNames, &kErrorNames})
    for (int k = 0; k < kSlots; ++k) f[at++] = out(names->text[k], Int);
  return f;
}();

inline constexpr Field<String> kControlId = fieldOf(kFields, "CONTROL_ID");  // the control's name, every pass
inline constexpr Field<String> kConfigId = fieldOf(kFields, "CONFIG_ID");  // the configuration's name, every pass
inline constexpr Field<String> kAppId = fieldOf(kFields, "APP_ID");        // application and build date, at start
inline constexpr Field<String> kProductId = fieldOf(kFields, "PRODUCT_ID");    // at start
inline constexpr Field<String> kProtocolId = fieldOf(kFields, "PROTOCOL_ID");  // at start
inline constexpr Field<String> kSystemId = fieldOf(kFields, "SYSTEM_ID");  // the runtime's version, at start
// Peer address a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d, connection status, user level, last error.
inline constexpr auto kIpAddr = fieldRun<Field<Unsigned>>(kFields, kAddrNames);
inline constexpr auto kIpStatus = fieldRun<Field<Int>>(kFields, kStatusNames);
inline constexpr auto kIpLevel = fieldRun<Field<Int>>(kFields, kLevelNames);
inline constexpr auto kIpError = fieldRun<Field<Int>>(kFields, kErrorNames);

}  // namespace quenportfields
