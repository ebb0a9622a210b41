// The board's network interfaces as the operating image reports them. On the host every
// Ethernet interface is the loopback address unless a test or the host program sets another.
#pragma once
#include "image/vxtypes.h"

namespace vx {

inline constexpr int kEthernetInterfaces = 2;

// Writes the interface's IPv4 address as dotted text into text (size bytes); ERROR for an unknown
// interface or a buffer too small.
STATUS QMIPGet(int interface, char* text, int size);

// Host and test side.
STATUS setInterfaceAddress(int interface, const char* dottedText);

}  // namespace vx
