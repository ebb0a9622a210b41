/*
 * Returns a fixed one-line definition whose body ignores both arguments.
 */
#include "tools/diagramc/emit_ports.h"

namespace diagramc {

std::string portOctetsFunction() {
  return "std::int32_t _app_port_octets(std::int32_t, std::int32_t*) { return 0; }\n";
}

}  // namespace diagramc
