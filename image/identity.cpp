/*
 * Answers identity queries from the running kernel's configuration, with empty text or 0 when
 * there is no kernel. The DIP switch calls ask the pair link first and use the configuration only
 * when it gives no answer.
 */
#include "image/identity.h"

#include <cstdio>

#include "image/kernel_core.h"
#include "image/pairlink.h"
#include "image/sockets.h"

namespace vx {

void QMGetFootprintPartNumber(char* text) {
  Kernel* k = kernelOrNull();
  if (text) std::snprintf(text, 80, "%s", k ? k->cfg.footprintPartNumber.c_str() : "");
}

void QMGetFootprintVersion(char* text) {
  Kernel* k = kernelOrNull();
  if (text) std::snprintf(text, 40, "%s", k ? k->cfg.footprintVersion.c_str() : "");
}

std::uint32_t QNGetDipSw() {
  std::uint32_t paired = 0;
  if (pair::dipSwitches(false, &paired)) return paired;
  Kernel* k = kernelOrNull();
  return k ? k->cfg.dipSwitches : 0;
}

std::uint32_t QNGetLatchedDipSw() {
  std::uint32_t paired = 0;
  if (pair::dipSwitches(true, &paired)) return paired;
  Kernel* k = kernelOrNull();
  return k ? k->cfg.latchedDipSwitches : 0;
}

void QMGetTargetName(char* text) {
  // A failed lookup leaves an empty string, not stale text.
  if (text != nullptr && gethostname(text, 128) != OK) text[0] = '\0';
}

}  // namespace vx
