// The binary data-log file both data logs print into: a head (title, version, log name, time
// stamp, variable count, system text) and one record per variable (its head, then its samples).
// Every number goes to the file big-endian, whatever the host, through data/byteorder.h; fields
// are byte-packed. Nothing in the controller reads these files back.
//
// A print is written to "<name>.tmp", closed (which flushes the write cache and makes the data
// durable), and only then renamed over "<name>.log"; any failure deletes the .tmp file and keeps
// the previous .log whole.
#pragma once
#include <cstdint>

// "Varnholt Binary Datalog File (MOTOROLA)" and its NUL: the first 40 bytes of every file.
inline constexpr int kDataLogTitleBytes = 40;
extern const char kDataLogTitle[kDataLogTitleBytes];
inline constexpr float kDataLogVersion = 1.1f;  // bytes 3F 8C CC CD
inline constexpr std::int32_t kDataLogBlockWords = 128;  // samples reach the file 512 bytes at a time
inline constexpr int kDataLogNameBytes = 64;              // a print's .tmp and .log names
inline constexpr int kTargetNameBytes = 128;

// The print tasks' progress word: each writes the step its print reached or failed at (a
// diagnostic; nothing in the controller reads it).
extern std::int32_t DLogLocationVal1;

// Writer state of one printing task: its file and that file's name, its analog samples waiting for
// a 512-byte write and its finished boolean words (booleanWordArray / numBooleanWordsToWrite). Each
// log owns one, so two logs printing at the same time never mix words.
struct DataLogWriter {
  std::int32_t file = 0;
  char temp[kDataLogNameBytes] = {};  // the .tmp that file is
  std::uint32_t analog[kDataLogBlockWords] = {};
  std::int32_t numAnalog = 0;
  std::uint32_t booleanWordArray[kDataLogBlockWords] = {};
  std::int32_t numBooleanWordsToWrite = 0;
};

// What a log gives its file head.
struct DataLogHead {
  const char* logName;     // "DATALOG_SLOW_TREND_DLOG", "DATALOG_FAST_DLOG_4560"
  std::int32_t seconds;    // the log's time stamp
  std::uint32_t usec;
  std::uint32_t numVariables;
  const char* configName;  // "Dynamic Configuration Name:" of the system text
  std::int32_t intervalMs; // "MIN_INTVL:" of the system text; below 0 leaves the item out
};

// Every writer answers 1 when all its writes were taken, else 0; a failed write does not stop
// the rest of the record (the caller abandons the file).

// One 4-byte big-endian word.
[[nodiscard]] std::int32_t WriteDataLogWord(DataLogWriter& w, std::uint32_t word);
// Title, version, head length, name, time stamp, variable count, system-text length and the
// system text itself. The system text is checked too: a head with a hole is no head.
[[nodiscard]] std::int32_t WriteDataLogHead(DataLogWriter& w, const DataLogHead& head);
// One variable's head: length, display name, tag and type with their NULs, interval, sample
// count and origin (0 built-in, 1 from the configuration file).
[[nodiscard]] std::int32_t WriteCDFVarHeader(DataLogWriter& w, const char* displayName, const char* tag, const char* type,
                               std::uint32_t intervalMs, std::uint32_t sampleCount, std::uint32_t origin);

// The system text: its exact length for these arguments, and the text itself.
[[nodiscard]] std::int32_t sizeofSystemInfoBlob(const char* configName, std::int32_t intervalMs);
[[nodiscard]] std::int32_t writeSystemInfoBlob(DataLogWriter& w, const char* configName, std::int32_t intervalMs);

// Analog samples: gathered and written 128 words at a time; the flush writes the rest (closing a
// variable's block).
[[nodiscard]] std::int32_t AddAnalogWord(DataLogWriter& w, std::uint32_t word);
[[nodiscard]] std::int32_t FlushAnalogWords(DataLogWriter& w);

// Boolean samples, 32 to a word, the oldest in bit 31; word and bitCount belong to the variable
// being written. FinishBooleanWord appends a partly filled word and, with flush (the end of a
// variable) or a full block, writes the pending words.
[[nodiscard]] std::int32_t AddBooleanBit(DataLogWriter& w, std::uint32_t& word, std::int32_t& bitCount, std::int32_t value);
[[nodiscard]] std::int32_t FinishBooleanWord(DataLogWriter& w, std::uint32_t& word, std::int32_t& bitCount, std::int32_t flush);

// One column of a ring of lines (lineLength words each), oldest first: lines startLine,
// startLine + step, ... below endLine, then 0, step, ... up to startLine - step; count samples in
// all, the last line read repeated when the ring runs short. With no line to read at all nothing
// is written. The boolean form closes the variable's block.
[[nodiscard]] std::int32_t WriteCDFAnalogData(DataLogWriter& w, const std::uint32_t* ringBase, std::int32_t lineLength,
                                std::int32_t column, std::int32_t startLine, std::int32_t endLine,
                                std::int32_t count, std::int32_t step);
[[nodiscard]] std::int32_t WriteCDFBooleanData(DataLogWriter& w, const std::uint32_t* ringBase, std::int32_t lineLength,
                                 std::int32_t column, std::int32_t startLine, std::int32_t endLine,
                                 std::int32_t count, std::int32_t step);

// A print's two names, "<base>.tmp" and "<base>.log"; false when the base does not fit.
struct DataLogFileNames {
  char temp[kDataLogNameBytes];
  char final[kDataLogNameBytes];
};
[[nodiscard]] bool MakeDataLogFileNames(const char* base, DataLogFileNames& names);
// Makes a left-over .tmp writable and creates (or truncates) it: the writer's file, or 0.
[[nodiscard]] std::int32_t CreateDataLogTemp(DataLogWriter& w, const DataLogFileNames& names);
// Closes the .tmp (checked: the close flushes the cache and syncs) and renames it over the .log;
// true when the new file is in place. On failure the .tmp is gone and the old .log untouched.
[[nodiscard]] bool CommitDataLogFile(DataLogWriter& w, const DataLogFileNames& names);
// Closes and deletes the .tmp of a print that failed.
void AbandonDataLogFile(DataLogWriter& w, const DataLogFileNames& names);
// For the stop, once it has deleted the writer's task: a print the deletion cut short still holds
// its .tmp, and with it perhaps the write cache, which no other file could take again. Closes the
// .tmp (the cache goes back) and deletes it like a failed print's; the previous .log stays. False
// when the writer held no file.
bool AbandonCutDataLogPrint(DataLogWriter& w);
