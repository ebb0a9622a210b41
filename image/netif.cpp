/*
 * Keeps the network settings an application applies and plays them back, without touching a real
 * interface. Setters check the port or text first, then record the value under one mutex, some
 * with a count of the calls; getters copy it out under the same mutex. The functions in net are
 * the other side: they inspect what was recorded and plant faults or substitute texts that the
 * getters then report. The interface addresses given by QMIPGet are a separate table, which
 * neither QMIPSet nor a reset changes.
 */
#include "image/netif.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace vx {
namespace {

// Guards both addresses and state. It is not recursive, so code holding it must not call the
// public functions that lock it.
std::mutex mu;
char addresses[kEthernetInterfaces][16] = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};

constexpr int kAddressTextBytes = 16;

struct Port {
  net::PortSettings settings;
  bool failAddress = false;
  bool failMask = false;
  std::optional<std::string> hardwareAddress;
};

// Settings and planted faults sit in one struct so that a single assignment resets them all.
struct State {
  Port ports[kEthernetInterfaces];
  std::string gateway = "0.0.0.0";
  int gatewaySets = 0;
  std::optional<std::string> gatewayReadText;
  bool failGateway = false;
  net::SntpSettings sntp;
  bool sntpError = false;
  std::function<void()> duringAddressSet;
};
State state;

// The caller holds mu, except during static initialisation. Replacing the whole state also drops a
// pending duringAddressSet action and the counts. The port number becomes the last digit of the
// hardware address, so port 2 ends in 302.
void resetLocked() {
  state = State{};
  for (int p = 0; p < kEthernetInterfaces; ++p) state.ports[p].hardwareAddress = "0050c2a4b30" + std::to_string(p);
}

bool knownPort(int port) { return port >= 0 && port < kEthernetInterfaces; }

// Four decimal octets 0 .. 255 separated by dots and nothing else.
bool parseDotted(const char* text, std::uint32_t* value) {
  if (text == nullptr) return false;
  std::uint32_t result = 0;
  const char* p = text;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0 && *p++ != '.') return false;
    int digits = 0;
    std::uint32_t n = 0;
    // Stops after three digits, which keeps n at 999 or less; a fourth digit then fails the check
    // for a dot or the end. Leading zeros are read as decimal, so 010 is 10.
    while (*p >= '0' && *p <= '9' && digits < 3) {
      n = n * 10 + static_cast<std::uint32_t>(*p++ - '0');
      ++digits;
    }
    if (digits == 0 || n > 255) return false;
    result = (result << 8) | n;
  }
  // The result is stored only after the whole text has passed, so a refused text leaves the
  // caller's value untouched.
  if (*p != '\0') return false;
  *value = result;
  return true;
}

// The target must hold 16 bytes; longer text is cut to 15 characters.
void copyText(char* target, const std::string& text) {
  std::snprintf(target, kAddressTextBytes, "%s", text.c_str());
}

// Defined after state in the same file, so state is already constructed when this fills in the
// hardware addresses.
struct Starter {
  Starter() { resetLocked(); }
} starter;

}  // namespace

STATUS QMIPGet(int interface, char* text, int size) {
  if (!knownPort(interface) || text == nullptr || size <= 0) return ERROR;
  std::lock_guard g(mu);
  int n = std::snprintf(text, static_cast<std::size_t>(size), "%s", addresses[interface]);
  return n >= 0 && n < size ? OK : ERROR;
}

STATUS setInterfaceAddress(int interface, const char* dottedText) {
  if (!knownPort(interface) || dottedText == nullptr || std::strlen(dottedText) >= sizeof addresses[0]) return ERROR;
  std::lock_guard g(mu);
  std::snprintf(addresses[interface], sizeof addresses[0], "%s", dottedText);
  return OK;
}

STATUS QMIPSet(int port, const char* text) {
  std::uint32_t value = 0;
  if (!knownPort(port) || !parseDotted(text, &value)) return ERROR;
  std::function<void()> during;
  {
    std::lock_guard g(mu);
    state.ports[port].settings.address = value;
    ++state.ports[port].settings.addressSets;
    // Swapping with an empty function takes the action out, so it runs for one set only.
    during.swap(state.duringAddressSet);
  }
  // Runs after the mutex is released, because the action may itself call functions here that lock
  // it. The new address is already visible to it.
  if (during) during();
  return OK;
}

STATUS QMMaskSet(int port, const char* text) {
  std::uint32_t value = 0;
  if (!knownPort(port) || !parseDotted(text, &value)) return ERROR;
  std::lock_guard g(mu);
  state.ports[port].settings.mask = value;
  ++state.ports[port].settings.maskSets;
  return OK;
}

STATUS QMGatewaySet(int port, const char* text) {
  std::uint32_t value = 0;
  // Only port 0 carries a gateway. Parsing serves as a check; the text itself is stored, so
  // leading zeros come back as written.
  if (port != 0 || !parseDotted(text, &value)) return ERROR;
  std::lock_guard g(mu);
  state.gateway = text;
  ++state.gatewaySets;
  return OK;
}

std::int32_t QMNetworkAddrGet(int port, std::uint32_t* value) {
  if (!knownPort(port) || value == nullptr) return -1;
  std::lock_guard g(mu);
  if (state.ports[port].failAddress) return -1;
  *value = state.ports[port].settings.address;
  return 0;
}

std::int32_t QMNetworkMaskGet(int port, std::uint32_t* value) {
  if (!knownPort(port) || value == nullptr) return -1;
  std::lock_guard g(mu);
  if (state.ports[port].failMask) return -1;
  *value = state.ports[port].settings.mask;
  return 0;
}

STATUS QMGatewayGet(int port, char* text) {
  if (port != 0 || text == nullptr) return ERROR;
  std::lock_guard g(mu);
  // A planted failure wins over a substitute text, and leaves the caller's buffer unwritten.
  if (state.failGateway) return ERROR;
  copyText(text, state.gatewayReadText.value_or(state.gateway));
  return OK;
}

std::int32_t QMNetworkIPString2UINT(const char* text, std::uint32_t* value) {
  if (value == nullptr) return -1;
  return parseDotted(text, value) ? 0 : -1;
}

std::int32_t QMGetEnetAddress(int port, char* text) {
  if (!knownPort(port) || text == nullptr) return -1;
  std::lock_guard g(mu);
  const std::optional<std::string>& mac = state.ports[port].hardwareAddress;
  // With no hardware address text set, the call fails and writes nothing.
  if (!mac) return -1;
  std::snprintf(text, 100, "%s", mac->c_str());
  return 0;
}

std::int32_t QNSntp_SetServerAddress(const char* text) {
  std::uint32_t value = 0;
  if (!parseDotted(text, &value)) return -1;
  std::lock_guard g(mu);
  state.sntp.server = text;
  return 0;
}

std::int32_t QNSntp_SetUpdateRate(std::uint16_t rate) {
  std::lock_guard g(mu);
  state.sntp.rate = rate;
  return 0;
}

std::int32_t QNSntp_SetServerTimeout(std::uint16_t timeout) {
  std::lock_guard g(mu);
  state.sntp.timeout = timeout;
  return 0;
}

std::int32_t QNSntp_ClientStart() {
  std::lock_guard g(mu);
  state.sntp.active = true;
  // Counts calls, not transitions: starting an active client raises it again.
  ++state.sntp.starts;
  return 0;
}

std::int32_t QNSntp_ClientStop() {
  std::lock_guard g(mu);
  state.sntp.active = false;
  ++state.sntp.stops;
  return 0;
}

std::int32_t QNSntp_GetServerAddress(char* text) {
  if (text == nullptr) return -1;
  std::lock_guard g(mu);
  copyText(text, state.sntp.server);
  return 0;
}

std::int32_t QNSntp_GetUpdateRate() {
  std::lock_guard g(mu);
  return state.sntp.rate;
}

std::int32_t QNSntp_GetServerTimeout() {
  std::lock_guard g(mu);
  return state.sntp.timeout;
}

std::int32_t QNSntp_ClientTaskActive() {
  std::lock_guard g(mu);
  return state.sntp.active ? 1 : 0;
}

std::int32_t QNSntp_ClientError() {
  std::lock_guard g(mu);
  return state.sntpError ? 1 : 0;
}

namespace net {

PortSettings portSettings(int port) {
  std::lock_guard g(mu);
  // An unknown port yields default settings, which look the same as a port never set.
  return knownPort(port) ? state.ports[port].settings : PortSettings{};
}
std::string gateway() {
  std::lock_guard g(mu);
  return state.gateway;
}
int gatewaySets() {
  std::lock_guard g(mu);
  return state.gatewaySets;
}
SntpSettings sntp() {
  std::lock_guard g(mu);
  return state.sntp;
}

void failAddressRead(int port, bool fail) {
  std::lock_guard g(mu);
  if (knownPort(port)) state.ports[port].failAddress = fail;
}
void failMaskRead(int port, bool fail) {
  std::lock_guard g(mu);
  if (knownPort(port)) state.ports[port].failMask = fail;
}
void setHardwareAddressText(int port, std::optional<std::string> text) {
  std::lock_guard g(mu);
  if (knownPort(port)) state.ports[port].hardwareAddress = std::move(text);
}
void setGatewayReadText(std::optional<std::string> text) {
  std::lock_guard g(mu);
  state.gatewayReadText = std::move(text);
}
void failGatewayRead(bool fail) {
  std::lock_guard g(mu);
  state.failGateway = fail;
}
void setSntpError(bool error) {
  std::lock_guard g(mu);
  state.sntpError = error;
}

// Replaces an action still waiting; an empty function cancels it. A set that is refused for its
// port or text does not use it up.
void runDuringNextAddressSet(std::function<void()> action) {
  std::lock_guard g(mu);
  state.duringAddressSet = std::move(action);
}

void resetNetworkSettings() {
  std::lock_guard g(mu);
  resetLocked();
}

}  // namespace net

}  // namespace vx
