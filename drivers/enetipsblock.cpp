#include "drivers/enetipsblock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <span>

#include "blocks/enetipsfields.h"
#include "data/vartables.h"
#include "executive/appreports.h"
#include "image/netif.h"

namespace enetipsblock {

namespace {

using namespace enetips;

constexpr std::uint32_t kAddressApplied = 21, kMaskApplied = 22, kGatewayApplied = 23, kSntpStarted = 24,
                        kSntpRateSent = 25, kSntpStopped = 26;
constexpr std::int32_t kUnreadOctet = 256;
constexpr char kUnreadAddress[] = "---.---.---.---";
// The image writes a hardware address or a read-back text into a buffer of this size.
constexpr int kImageTextBytes = 100;

// The fields of the block the start last saw (the generated frames live as long as the program);
// null while the application has no such block.
std::atomic<void* const*> blockFields{nullptr};

using Flag = Field<ValueType::Bool>;

// The 80 ms pass only sets a request and the supervisor task only takes it, in one exchange: a
// request raised while the task serves the previous one of its kind is served on the next step.
void raise(const BlockFrame& f, Flag request) { std::atomic_ref<BoolWord>(f[request]).store(1); }
bool take(const BlockFrame& f, Flag request) { return std::atomic_ref<BoolWord>(f[request]).exchange(0) != 0; }

bool rose(const BlockFrame& f, Flag input, Flag edge) {
  const BoolWord now = f[input] != 0 ? 1 : 0;
  const bool rising = now == 1 && f[edge] == 0;
  f[edge] = now;
  return rising;
}

std::uint32_t clampOctet(std::int32_t v) { return v < 0 ? 0u : v > 255 ? 255u : static_cast<std::uint32_t>(v); }

// "%u.%u.%u.%u" of four octet inputs; at most 15 characters.
void dotted(const BlockFrame& f, std::span<const Field<ValueType::Int>, 4> octet, char (&text)[16]) {
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", clampOctet(f[octet[0]]), clampOctet(f[octet[1]]),
                clampOctet(f[octet[2]]), clampOctet(f[octet[3]]));
}

void setOctets(const BlockFrame& f, const Octets& octet, bool ok, std::uint32_t value) {
  for (int k = 0; k < 4; ++k)
    f[octet[k]] = ok ? static_cast<std::int32_t>((value >> (24 - 8 * k)) & 0xFFu) : kUnreadOctet;
}

void readPort(const BlockFrame& f, int port) {
  std::uint32_t mask = 0, address = 0;
  const bool maskOk = vx::QMNetworkMaskGet(port, &mask) == 0;
  const bool addressOk = vx::QMNetworkAddrGet(port, &address) == 0;
  setOctets(f, kAddressOut[port], addressOk, address);
  setOctets(f, kMaskOut[port], maskOk, mask);
  setOctets(f, kBroadcastOut[port], addressOk && maskOk, address | ~mask);
}

// A dotted text the image gave into octets and the "%03d" text, or the marks of a failed read.
void showAddress(const BlockFrame& f, const char* text, const Octets& octets, Field<ValueType::String> textField) {
  std::uint32_t value = 0;
  const bool ok = vx::QMNetworkIPString2UINT(text, &value) == 0;
  setOctets(f, octets, ok, value);
  StoreString& shown = f[textField];
  if (!ok) {
    std::snprintf(shown, sizeof shown, "%s", kUnreadAddress);
    return;
  }
  std::snprintf(shown, sizeof shown, "%03d.%03d.%03d.%03d", static_cast<int>(value >> 24),
                static_cast<int>((value >> 16) & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>(value & 0xFFu));
}

// The buffer starts empty: the image's result is not looked at, so a call that writes nothing
// must leave a text that fails to parse rather than what the stack held before.
void readGateway(const BlockFrame& f) {
  char text[kImageTextBytes] = {};
  vx::QMGatewayGet(0, text);
  showAddress(f, text, kGatewayOut, kGatewayText);
}

void readSntp(const BlockFrame& f) {
  char text[kImageTextBytes] = {};
  vx::QNSntp_GetServerAddress(text);
  showAddress(f, text, kSntpOut, kSntpText);
  f[kSntpRateRead] = vx::QNSntp_GetUpdateRate();
  f[kSntpTimeoutRead] = vx::QNSntp_GetServerTimeout();
  f[kSntpEnabled] = vx::QNSntp_ClientTaskActive() != 0 ? 1 : 0;
}

char upper(char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; }

void readHardwareAddress(const BlockFrame& f, int port) {
  char shown[] = "--:--:--:--:--:--";  // the colons stay where the pairs go
  char text[kImageTextBytes] = {};
  if (vx::QMGetEnetAddress(port, text) == 0) {
    int length = 0;
    while (length < kImageTextBytes - 1 && text[length] != '\0') ++length;
    if (length >= 12)
      for (int pair = 0; pair < 6; ++pair) {
        shown[3 * pair] = upper(text[2 * pair]);
        shown[3 * pair + 1] = upper(text[2 * pair + 1]);
      }
  }
  StoreString& target = f[kMacText[port]];
  std::snprintf(target, sizeof target, "%s", shown);
}

void send(std::uint32_t code, int port, const char* text) {
  char event[24];
  std::snprintf(event, sizeof event, "%d:%s", port, text);
  SendAppEvent(code, event);
}

void servePort(const BlockFrame& f, int port) {
  const bool address = take(f, kAddressRequest[port]);
  const bool mask = take(f, kMaskRequest[port]);
  const std::span<const Field<ValueType::Int>, 8> octets = kPortOctetsIn[port];
  char text[16];
  if (address) {
    dotted(f, octets.first<4>(), text);
    vx::QMIPSet(port, text);
    send(kAddressApplied, port, text);
  }
  if (mask) {
    dotted(f, octets.last<4>(), text);
    vx::QMMaskSet(port, text);
    send(kMaskApplied, port, text);
  }
  if (address || mask) readPort(f, port);
}

std::int32_t limitSetting(std::int32_t v) { return v <= 0 ? 1 : v > 9999 ? 9999 : v; }

void serveSntp(const BlockFrame& f) {
  if (!take(f, kSntpRequest)) return;
  char server[16];
  dotted(f, kSntpIn, server);
  vx::QNSntp_SetServerAddress(server);
  const std::int32_t rate = limitSetting(f[kSntpRate]);
  vx::QNSntp_SetUpdateRate(static_cast<std::uint16_t>(rate));
  vx::QNSntp_SetServerTimeout(static_cast<std::uint16_t>(limitSetting(f[kSntpTimeout])));
  if (f[kSntpEnable] == 1) {
    vx::QNSntp_ClientStart();
    SendAppEvent(kSntpStarted, server);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(rate));
    SendAppEvent(kSntpRateSent, text);
  } else {
    vx::QNSntp_ClientStop();
    SendAppEvent(kSntpStopped, "");
  }
  readSntp(f);
}

void serveGateway(const BlockFrame& f) {
  if (!take(f, kGatewayRequest)) return;
  char text[16];
  dotted(f, kGatewayIn, text);
  vx::QMGatewaySet(0, text);
  SendAppEvent(kGatewayApplied, text);
  readGateway(f);
}

}  // namespace

void step(const BlockFrame& f) {
  for (int port = 0; port < kPorts; ++port)
    if (rose(f, kSetPort[port], kPortEdge[port])) {
      raise(f, kAddressRequest[port]);
      raise(f, kMaskRequest[port]);
    }
  if (rose(f, kSetGateway, kGatewayEdge)) raise(f, kGatewayRequest);
  if (rose(f, kSetSntp, kSntpEdge)) raise(f, kSntpRequest);
  f[kSntpFault] = vx::QNSntp_ClientError() != 0 ? 1 : 0;
}

void start(const BlockFrame& f) {
  for (int port = 0; port < kPorts; ++port) f[kAddressRequest[port]] = f[kMaskRequest[port]] = f[kPortEdge[port]] = 0;
  f[kGatewayRequest] = f[kSntpRequest] = f[kGatewayEdge] = f[kSntpEdge] = 0;
  blockFields.store(f.field);
}

void stop(const BlockFrame&) { blockFields.store(nullptr); }

}  // namespace enetipsblock

void CNFG_ENET1_ENET_IPS_3217_FreeRunTask() {
  void* const* fields = enetipsblock::blockFields.load();
  if (fields == nullptr) return;
  const BlockFrame f{fields, 0};
  for (int port = 0; port < enetips::kPorts; ++port) enetipsblock::servePort(f, port);
  enetipsblock::serveSntp(f);
  enetipsblock::serveGateway(f);
}

void CNFG_ENET1_ENET_IPS_3217_FreeRunTaskInit() {
  void* const* fields = enetipsblock::blockFields.load();
  if (fields == nullptr) return;
  const BlockFrame f{fields, 0};
  enetipsblock::readGateway(f);
  enetipsblock::readSntp(f);
  for (int port = 0; port < enetips::kPorts; ++port) {
    enetipsblock::readPort(f, port);
    enetipsblock::readHardwareAddress(f, port);
  }
  for (int port = 0; port < enetips::kPorts; ++port) {
    enetipsblock::take(f, enetips::kAddressRequest[port]);
    enetipsblock::take(f, enetips::kMaskRequest[port]);
  }
}
