// The tune-change log's entry point for the service protocol and the redundancy receiver; it
// passes the master clock's enable word to the log of data/.
#pragma once
#include <cstdint>

// name: sheet, block and field joined by points; oldValue, newValue: the value before and after
// in the representation of kind (data/tunelog.h); source: who made the change.
std::int32_t LogTuneEvent(const char* name, const void* oldValue, const void* newValue, std::int32_t kind,
                          const char* source);
