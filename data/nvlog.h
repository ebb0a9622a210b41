// The non-volatile value log "<uvAppName>.nlg": a buffer of float32 slots that the condition
// monitor fills and saves far more often than the EE file, with a save count. A save writes slots
// 0..i of the saving call to "<name>.tmp" and renames it over the old log, so a crash leaves the
// old or the new log whole. A log that does not hold exactly the values its heading announces is
// refused whole (kept aside as "<name>.bad"); a log of another build of the application is read
// like any other. A slot that is not a finite number and a negative save count read as 0, reported
// once a load: by a whole load, or by the read of the count, which the condition monitor's start
// makes after its reads of the values.
#pragma once
#include <cstdint>

inline constexpr std::int32_t kNvLogSlots = 2001;  // indexes 0..2000

extern float _NVlogBuffer[kNvLogSlots];
extern std::int32_t _NumNvValues;   // the last index NVLogReadBuffer loaded
// Saves that got as far as their temporary file, also those that then failed, continued from the
// file by EEget(-1) and NVLogReadBuffer (0 when they find no log); a save refused before its
// temporary file does not count.
extern std::int32_t _NVnumWrites;
extern std::int32_t ExistingNVFile;  // 1 after a file was found or a save succeeded
extern const char* const NV_BIN_HEADER;

// Stores value in slot index; with a non-zero save flag writes slots 0..index. 1 when a save put
// the new log in place, else 0. An index outside -1..2000 is refused (0, nothing stored).
[[nodiscard]] std::int32_t EElog(std::int32_t index, std::int32_t save, double value);
// Re-reads the log; slot index, the save count for -1, 0.0 for a missing or refused log or an
// index the log does not hold.
float EEget(std::int32_t index);
void NVLogReadBuffer();
float NVLogReadBufferElement(std::int32_t index);
[[nodiscard]] std::int32_t NVLogReadTable();  // values in the log (n + 1), -1 on failure
[[nodiscard]] std::int32_t GetCountNumWrites();
// For the stop, once it has deleted the task that saves: a save the deletion cut short may still
// hold its .tmp open, and with it perhaps the write cache, and the platform's folder
// synchronisation held off. The .tmp is closed and deleted, the synchronisation let go; the log in
// place stays.
void AbandonCutNvLogSave();
// For a start, before its reads: what an earlier run held (a refused log, or one its start could
// not open) is looked at afresh, as the EE file's start does.
void ForgetNvLogHold();
