// The board's network interfaces as the operating image reports them, and the image's settings
// services for them: address, mask and gateway of each Ethernet port, its hardware address, and
// the SNTP time client.
//
// On the host every Ethernet interface the sockets use is the loopback address unless a test or
// the host program sets another (setInterfaceAddress). The settings services only record what the
// application applies and answer its read-backs; they never move the sockets.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "image/vxtypes.h"

namespace vx {

inline constexpr int kEthernetInterfaces = 3;

// Writes the interface's IPv4 address as dotted text into text (size bytes); ERROR for an unknown
// interface or a buffer too small.
STATUS QMIPGet(int interface, char* text, int size);

// Settings of port 0 .. 2; a text is a NUL-terminated dotted address. OK, or ERROR for an unknown
// port or a text that is no address.
STATUS QMIPSet(int port, const char* text);
STATUS QMMaskSet(int port, const char* text);
STATUS QMGatewaySet(int port, const char* text);
// The port's address or mask, octet 1 in the most significant byte; 0 on success.
std::int32_t QMNetworkAddrGet(int port, std::uint32_t* value);
std::int32_t QMNetworkMaskGet(int port, std::uint32_t* value);
// The gateway as dotted text, at most 15 characters and a NUL.
STATUS QMGatewayGet(int port, char* text);
// A dotted address as a number, octet 1 in the most significant byte; 0 on success.
std::int32_t QMNetworkIPString2UINT(const char* text, std::uint32_t* value);
// The port's hardware address as hexadecimal text into text (the caller's 100 bytes); 0 on success.
std::int32_t QMGetEnetAddress(int port, char* text);

// The SNTP client.
std::int32_t QNSntp_SetServerAddress(const char* text);
std::int32_t QNSntp_SetUpdateRate(std::uint16_t rate);
std::int32_t QNSntp_SetServerTimeout(std::uint16_t timeout);
std::int32_t QNSntp_ClientStart();
std::int32_t QNSntp_ClientStop();
// The server as dotted text, at most 15 characters and a NUL.
std::int32_t QNSntp_GetServerAddress(char* text);
std::int32_t QNSntp_GetUpdateRate();
std::int32_t QNSntp_GetServerTimeout();
std::int32_t QNSntp_ClientTaskActive();  // 0 or 1
std::int32_t QNSntp_ClientError();       // 0 or 1

// Host and test side.
STATUS setInterfaceAddress(int interface, const char* dottedText);

namespace net {

// What the application handed to the settings services, and how many times.
struct PortSettings {
  std::uint32_t address = 0;
  std::uint32_t mask = 0;
  int addressSets = 0;
  int maskSets = 0;
};
struct SntpSettings {
  std::string server = "0.0.0.0";
  std::uint16_t rate = 64;
  std::uint16_t timeout = 5;
  bool active = false;
  int starts = 0;
  int stops = 0;
};
PortSettings portSettings(int port);
std::string gateway();
int gatewaySets();
SntpSettings sntp();

// Faults: a read-back call of the port that fails, the hardware-address text the port reports
// (none: the call fails), the text the gateway read-back gives whatever was set (none: what was
// set), and the client's error flag.
void failAddressRead(int port, bool fail);
void failMaskRead(int port, bool fail);
void setHardwareAddressText(int port, std::optional<std::string> text);
void setGatewayReadText(std::optional<std::string> text);
// The gateway read-back fails and writes nothing into the caller's buffer.
void failGatewayRead(bool fail);
void setSntpError(bool error);
// Runs once inside the next port address set, after the set has been recorded: what happens in
// the controller while the image is busy applying a setting.
void runDuringNextAddressSet(std::function<void()> action);

// Every setting and fault back to the start: ports 0.0.0.0 with no mask, hardware addresses
// "0050c2a4b300" .. "0050c2a4b302", no gateway, the client stopped.
void resetNetworkSettings();

}  // namespace net

}  // namespace vx
