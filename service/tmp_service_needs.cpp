#include "service/tmp_service_needs.h"

#include <cstdio>
#include <cstring>

#include "executive/appreports.h"
#include "executive/masterclock.h"
#include "platform/qmosfile.h"

std::int32_t _SYS_INFO_A_STEP_PER = 0;

void LogTuneEvent(const char* name, const void* oldValue, const void* newValue, int kind, const char* user) {
  using LogFn = std::int32_t (*)(const char*);
  auto* log = reinterpret_cast<LogFn>(QMOS_FindSymbol("QMLogTuneChangeMsg"));
  if (log == nullptr || _SYS_INFO_ENABLE_TUNELOG == 0) return;
  char line[256];
  switch (kind) {
    case kTuneReal: {
      float was, now;
      std::memcpy(&was, oldValue, 4);
      std::memcpy(&now, newValue, 4);
      if (was == now) return;
      std::snprintf(line, sizeof line, "%s, %f, (new)%f, %s\n", name, was, now, user);
      break;
    }
    case kTuneInteger:
    case kTuneBoolean: {
      std::int32_t was, now;
      std::memcpy(&was, oldValue, 4);
      std::memcpy(&now, newValue, 4);
      if (was == now) return;
      std::snprintf(line, sizeof line, "%s, %d, (new)%d, %s\n", name, was, now, user);
      break;
    }
    case kTuneTime: {
      TimeValue was, now;
      std::memcpy(&was, oldValue, sizeof was);
      std::memcpy(&now, newValue, sizeof now);
      if (was.sec == now.sec && was.usec == now.usec) return;
      std::snprintf(line, sizeof line, "%s, %u.%06u, (new)%u.%06u, %s\n", name, was.sec, was.usec, now.sec, now.usec,
                    user);
      break;
    }
    default: {
      const char* was = static_cast<const char*>(oldValue);
      const char* now = static_cast<const char*>(newValue);
      if (std::strncmp(was, now, 39) == 0) return;
      std::snprintf(line, sizeof line, "%s, %.39s, (new)%.39s, %s\n", name, was, now, user);
      break;
    }
  }
  log(line);
}

std::int32_t special_case_tune(void*, std::int32_t) { return 0; }

std::int32_t special_case_touch(void*, const void*, char* name) {
  if (name != nullptr) name[0] = '\0';
  return 1;
}

void QMLogOLCEvent(const char* text, std::int32_t alsoEvent) {
  using LogFn = std::int32_t (*)(const char*);
  auto* log = reinterpret_cast<LogFn>(QMOS_FindSymbol("QMLogOLCMsg"));
  if (log != nullptr) log(text);
  if (alsoEvent != 0) SendAppEvent(3, text);
}

std::uint32_t GetLatchAESize(std::uint32_t) { return 0; }
std::int32_t GetNextLatchAEInfo(std::uint32_t, std::uint32_t, std::uint16_t*, TimeValue*) { return 0; }
