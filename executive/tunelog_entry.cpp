/*
 * Forwards each tune change with the enable word's value at that call, and returns the log's
 * answer.
 */
#include "executive/tunelog_entry.h"

#include "data/tunelog.h"
#include "executive/masterclock.h"

std::int32_t LogTuneEvent(const char* name, const void* oldValue, const void* newValue, std::int32_t kind,
                          const char* source) {
  return logTuneChange(_SYS_INFO_ENABLE_TUNELOG, name, oldValue, newValue, kind, source);
}
