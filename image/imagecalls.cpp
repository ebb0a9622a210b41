/*
 * Stubs that do nothing and report success, save QMLogMsg, which passes non-null text on.
 */
#include "image/imagecalls.h"

#include "image/console.h"

void QMCleanup() {}
std::int32_t QN_WaitSpi5Sem() { return 0; }
std::int32_t QN_SignalSpi5Sem() { return 0; }
std::int32_t QMLogMsg(const char* text) {
  if (text != nullptr) vx::consoleWriteError(text);
  return 0;
}
std::int32_t intEnable(std::int32_t) { return 0; }
