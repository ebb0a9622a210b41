// The address octets of the UDP peers' port blocks (devices 4, 6 and 7), which the start reads
// into the Ethernet peer table.
#pragma once
#include <string>

namespace diagramc {

// The definition of _app_port_octets (data/appcode.h). The block catalogue has no port block type
// yet, so no sheet can hold one: every device answers 0 (no port block) and its peer address
// stays 0, as for a device the application does not use.
std::string portOctetsFunction();

}  // namespace diagramc
