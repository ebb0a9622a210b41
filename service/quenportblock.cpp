// The QUENPORT block: what the application shows of the service protocol. Its start writes the
// identifiers that never change while the control runs and takes the control's name from the EE
// file; each pass copies the control's and the configuration's names and the state of the eight TCP
// connection slots.
//
// The slots are written by the service task and read here without a lock, field by field: a slot
// that changes during the copy may show fields of two states for one pass, which the next pass
// mends.
#include "service/quenportblock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blocks/deviceblocks.h"
#include "blocks/quenportfields.h"
#include "data/eefile.h"
#include "data/vartables.h"
#include "executive/appmain.h"
#include "service/QuenportSupport.h"
#include "service/ZqTcp.h"

namespace {

using namespace quenportfields;

constexpr const char* kProductText = "Vornbox";
constexpr const char* kProtocolText = "Quenport Classic v2.05";

// The copy takes no more than either side holds and always ends the text, whatever the source
// holds: some sources are filled by others, and a full one has no NUL of its own.
void copyText(char* to, std::size_t toBytes, const char* from, std::size_t fromBytes) {
  const std::size_t maxChars = toBytes - 1;
  const std::size_t limit = fromBytes < maxChars ? fromBytes : maxChars;
  std::size_t n = 0;
  for (; n < limit && from[n] != '\0'; ++n) to[n] = from[n];
  to[n] = '\0';
}

// A string variable holds 39 characters and its NUL; the sources are as long as the variable or
// shorter.
void copyIdentifier(char* to, const char* from, std::size_t fromBytes) { copyText(to, kStoreStringBytes, from, fromBytes); }

void copyIdentifier(char* to, const char* from) { copyIdentifier(to, from, std::strlen(from) + 1); }

// The peer address as the service task keeps it (network order) read as a.b.c.d, a highest.
std::int32_t peerValue(const ZqTcpPort& slot) {
  std::uint8_t octet[4];
  std::memcpy(octet, &slot.peerAddress, sizeof octet);
  const std::uint32_t v = (std::uint32_t{octet[0]} << 24) | (std::uint32_t{octet[1]} << 16) |
                          (std::uint32_t{octet[2]} << 8) | std::uint32_t{octet[3]};
  return static_cast<std::int32_t>(v);
}

void start(const BlockFrame& f) {
  copyIdentifier(f[kAppId], SidApplicationIdentifier);
  copyIdentifier(f[kProductId], kProductText);
  copyIdentifier(f[kProtocolId], kProtocolText);
  copyIdentifier(f[kSystemId], OSVersionNumber, sizeof OSVersionNumber);
  // The working copy of the control's name starts as the EE file keeps it; the stored text may be
  // longer than the 31 characters the working copy holds.
  copyText(ram_ControlID, sizeof ram_ControlID, ee_ControlID, sizeof ee_ControlID);
}

void step(const BlockFrame& f) {
  copyIdentifier(f[kControlId], ram_ControlID, sizeof ram_ControlID);
  copyIdentifier(f[kConfigId], ee_ConfigID, sizeof ee_ConfigID);
  for (int n = 0; n < kSlots; ++n) {
    const ZqTcpPort& slot = ZQTcpPorts[n];
    const bool used = slot.session.inUse != 0;
    f[kIpAddr[n]] = used ? peerValue(slot) : 0;
    f[kIpStatus[n]] = used ? slot.connected : 0;
    f[kIpLevel[n]] = used ? slot.session.securityLevel : 0;
    f[kIpError[n]] = used ? slot.lastError : 0;
  }
}

}  // namespace

bool RegisterQuenportBlock() {
  return RegisterDeviceBlock(DeviceType::QUENPORT, DeviceBlockCode{.step = step, .start = start}) == DeviceRegistration::Done;
}
