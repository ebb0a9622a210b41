#include "service/tmp_service_needs.h"

#include "executive/appreports.h"
#include "platform/qmosfile.h"

std::int32_t _SYS_INFO_A_STEP_PER = 0;

void QMLogOLCEvent(const char* text, std::int32_t alsoEvent) {
  using LogFn = std::int32_t (*)(const char*);
  auto* log = reinterpret_cast<LogFn>(QMOS_FindSymbol("QMLogOLCMsg"));
  if (log != nullptr) log(text);
  if (alsoEvent != 0) SendAppEvent(3, text);
}
