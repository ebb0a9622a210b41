/*
 * Builds a data-log print in a fixed order that the caller must keep: the names, the temporary
 * file, the file head, then for each variable its header and samples, and last the commit or the
 * abandon. The shared state is the DataLogWriter, whose two word buffers stand between the samples
 * and the file. Heads and single words go straight to the file, so a buffer has to be flushed
 * before anything else is written. Results are 1 or 0 and are joined with &=, so one failed write
 * marks the whole record failed while the rest still runs.
 */
#include "logs/dlogfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "data/byteorder.h"
#include "data/eefile.h"
#include "data/eetable.h"
#include "data/modulefiles.h"
#include "executive/appmain.h"
#include "image/identity.h"
#include "platform/qmosfile.h"

const char kDataLogTitle[kDataLogTitleBytes] = "Varnholt Binary Datalog File (MOTOROLA)";
std::int32_t DLogLocationVal1 = 0;

namespace {

constexpr std::int32_t kMakeWritable = 44;  // clears the read-only attribute

// Turns every result other than 1 into 0, which keeps the bitwise &= of the callers valid.
std::int32_t writeBytes(DataLogWriter& w, const void* bytes, std::size_t length) {
  return QMOS_WriteFile(w.file, bytes, static_cast<std::int32_t>(length)) == 1 ? 1 : 0;
}

std::int32_t writeText(DataLogWriter& w, const char* text, bool withNul) {
  return writeBytes(w, text, std::strlen(text) + (withNul ? 1 : 0));
}

// Writes count words (at most a block) in one big-endian run.
std::int32_t writeWords(DataLogWriter& w, const std::uint32_t* words, std::int32_t count) {
  const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), kDataLogBlockWords);
  // Nothing to write counts as success, so a flush of an empty buffer does not fail a print.
  if (n == 0) return 1;
  std::uint8_t bytes[4 * kDataLogBlockWords];
  for (std::size_t i = 0; i < n; ++i) be::put32(bytes + 4 * i, words[i]);
  return writeBytes(w, bytes, 4 * n);
}

// The system text as its pieces, in file order; the size and the writer walk the same pieces, so
// they agree byte for byte. A StoreString is read at most to its 40 bytes.
template <typename Put>
void systemTextPieces(const char* configName, std::int32_t intervalMs, Put put) {
  char target[kTargetNameBytes] = {};
  vx::QMGetTargetName(target);
  // The last byte is forced to NUL so that the strlen below stays inside the buffer even when the
  // name fills it.
  target[kTargetNameBytes - 1] = '\0';
  auto stored = [&](const char* label, const char* text) {
    put(label, std::strlen(label));
    put(text, strnlen(text, kStoreStringBytes));
  };
  // The lengths of the literal labels are counted by hand and must change with their text:
  // "\rMIN_INTVL:" is 1 + 10 = 11 bytes. No piece but the last carries a NUL; the leading CR
  // separates the items.
  put("Control Name:", 13);
  put(target, std::strlen(target));
  put("\rDynamic Configuration Name:", 28);
  put(configName, std::strlen(configName));
  if (intervalMs >= 0) {
    char interval[24];
    int n = std::snprintf(interval, sizeof interval, "%d MS", static_cast<int>(intervalMs));
    put("\rMIN_INTVL:", 11);
    put(interval, static_cast<std::size_t>(n));
  }
  stored("\rVersion OS:", OSVersionNumber);
  stored("\rRelease Date OS:", OSReleaseDate);
  stored("\rName App:", uvAppName);
  stored("\rBuild Date App:", _uvMOEDATE);
  stored("\rCDR Date:", _CdrDate);
  // zedTexts holds pairs, a file's text at 2 * i and its date at 2 * i + 1, while the labels count
  // from 1: i = 1 prints "ZED File 2:" from entries 2 and 3.
  for (std::int32_t i = 0; i < num_zed_files; ++i) {
    char label[32];
    int n = std::snprintf(label, sizeof label, "\rZED File %d:", static_cast<int>(i + 1));
    put(label, static_cast<std::size_t>(n));
    put(zedTexts[2 * i], strnlen(zedTexts[2 * i], kStoreStringBytes));
    n = std::snprintf(label, sizeof label, "\rDate ZED File %d:", static_cast<int>(i + 1));
    put(label, static_cast<std::size_t>(n));
    put(zedTexts[2 * i + 1], strnlen(zedTexts[2 * i + 1], kStoreStringBytes));
  }
  put("\r", 2);  // CR and its NUL
}

std::int32_t writeColumn(DataLogWriter& w, const std::uint32_t* ring, std::int32_t lineLength, std::int32_t column,
                         std::int32_t startLine, std::int32_t endLine, std::int32_t count, std::int32_t step,
                         bool booleans) {
  if (ring == nullptr || lineLength < 1 || column < 0 || column >= lineLength || step < 1) return 0;
  std::int32_t ok = 1;
  std::uint32_t word = 0;
  std::int32_t bits = 0;
  std::uint32_t last = 0;
  bool any = false;
  auto take = [&](std::int32_t line) {
    last = ring[static_cast<std::size_t>(line) * static_cast<std::size_t>(lineLength) + static_cast<std::size_t>(column)];
    any = true;
    // Any nonzero word is a true sample, not only 1.
    ok &= booleans ? AddBooleanBit(w, word, bits, last != 0) : AddAnalogWord(w, last);
    --count;
  };
  if (startLine < endLine)
    for (std::int32_t line = startLine; line < endLine && count > 0; line += step) take(line);
  if (startLine - step >= 0)
    for (std::int32_t line = 0; line <= startLine - step && count > 0; line += step) take(line);
  // The padding below writes analog words directly, past the buffer. Without this flush the
  // repeated samples would land in the file ahead of the buffered ones.
  if (!booleans) ok &= FlushAnalogWords(w);
  for (; any && count > 0; --count)
    ok &= booleans ? AddBooleanBit(w, word, bits, last != 0) : WriteDataLogWord(w, last);
  if (booleans) ok &= FinishBooleanWord(w, word, bits, 1);
  return ok;
}

}  // namespace

std::int32_t WriteDataLogWord(DataLogWriter& w, std::uint32_t word) { return writeWords(w, &word, 1); }

std::int32_t sizeofSystemInfoBlob(const char* configName, std::int32_t intervalMs) {
  std::size_t size = 0;
  // Adds up the lengths without writing. The result matches the later text only if the arguments,
  // the target name and the stored texts stay the same in between.
  systemTextPieces(configName, intervalMs, [&](const char*, std::size_t n) { size += n; });
  return static_cast<std::int32_t>(size);
}

std::int32_t writeSystemInfoBlob(DataLogWriter& w, const char* configName, std::int32_t intervalMs) {
  std::int32_t ok = 1;
  systemTextPieces(configName, intervalMs, [&](const char* text, std::size_t n) { ok &= writeBytes(w, text, n); });
  return ok;
}

std::int32_t WriteDataLogHead(DataLogWriter& w, const DataLogHead& head) {
  const std::int32_t s = sizeofSystemInfoBlob(head.configName, head.intervalMs);
  // Counts the bytes that follow this length word: the name with its NUL, four words (seconds,
  // microseconds, variable count, system-text length) and the text. "DATALOG_FAST_DLOG_4560" gives
  // 22 + 1 + 16 + s = 39 + s.
  const auto h = static_cast<std::uint32_t>(std::strlen(head.logName) + 1 + 16 + static_cast<std::size_t>(s));
  std::uint8_t version[4];
  be::putWord(version, kDataLogVersion);
  std::int32_t ok = writeBytes(w, kDataLogTitle, kDataLogTitleBytes);
  ok &= writeBytes(w, version, sizeof version);
  ok &= WriteDataLogWord(w, h);
  ok &= writeText(w, head.logName, true);
  ok &= WriteDataLogWord(w, static_cast<std::uint32_t>(head.seconds));
  ok &= WriteDataLogWord(w, head.usec);
  ok &= WriteDataLogWord(w, head.numVariables);
  ok &= WriteDataLogWord(w, static_cast<std::uint32_t>(s));
  ok &= writeSystemInfoBlob(w, head.configName, head.intervalMs);
  return ok;
}

std::int32_t WriteCDFVarHeader(DataLogWriter& w, const char* displayName, const char* tag, const char* type,
                               std::uint32_t intervalMs, std::uint32_t sampleCount, std::uint32_t origin) {
  // The 15 is three NULs and three 4-byte words; the length word itself is not counted. Texts of
  // 5, 3 and 4 characters give 27.
  const auto length = static_cast<std::uint32_t>(std::strlen(displayName) + std::strlen(tag) + std::strlen(type) + 15);
  std::int32_t ok = WriteDataLogWord(w, length);
  ok &= writeText(w, displayName, true);
  ok &= writeText(w, tag, true);
  ok &= writeText(w, type, true);
  ok &= WriteDataLogWord(w, intervalMs);
  ok &= WriteDataLogWord(w, sampleCount);
  ok &= WriteDataLogWord(w, origin);
  return ok;
}

// The buffer is flushed as soon as it holds 128 words, so on entry numAnalog is below 128 and the
// store stays in bounds.
std::int32_t AddAnalogWord(DataLogWriter& w, std::uint32_t word) {
  w.analog[w.numAnalog++] = word;
  return w.numAnalog == kDataLogBlockWords ? FlushAnalogWords(w) : 1;
}

std::int32_t FlushAnalogWords(DataLogWriter& w) {
  const std::int32_t ok = writeWords(w, w.analog, w.numAnalog);
  // Emptied after a failed write too, which keeps the index in range; those samples are gone, so
  // the caller has to give up the file.
  w.numAnalog = 0;
  return ok;
}

// A variable starts with word and bitCount at 0. Samples 1, 0, 1 give 0xA0000000, and the 32nd
// sample hands the word over and resets both.
std::int32_t AddBooleanBit(DataLogWriter& w, std::uint32_t& word, std::int32_t& bitCount, std::int32_t value) {
  if (value != 0) word |= 1u << (31 - bitCount);
  if (++bitCount < 32) return 1;
  return FinishBooleanWord(w, word, bitCount, 0);
}

std::int32_t FinishBooleanWord(DataLogWriter& w, std::uint32_t& word, std::int32_t& bitCount, std::int32_t flush) {
  // With bitCount 0 no word is added, so 64 samples make exactly two words. 40 samples also make
  // two, the second with its low 24 bits zero.
  if (bitCount > 0) w.booleanWordArray[w.numBooleanWordsToWrite++] = word;
  word = 0;
  bitCount = 0;
  if (w.numBooleanWordsToWrite < kDataLogBlockWords && flush != 1) return 1;
  const std::int32_t ok = writeWords(w, w.booleanWordArray, w.numBooleanWordsToWrite);
  w.numBooleanWordsToWrite = 0;
  return ok;
}

std::int32_t WriteCDFAnalogData(DataLogWriter& w, const std::uint32_t* ringBase, std::int32_t lineLength,
                                std::int32_t column, std::int32_t startLine, std::int32_t endLine,
                                std::int32_t count, std::int32_t step) {
  return writeColumn(w, ringBase, lineLength, column, startLine, endLine, count, step, false);
}

std::int32_t WriteCDFBooleanData(DataLogWriter& w, const std::uint32_t* ringBase, std::int32_t lineLength,
                                 std::int32_t column, std::int32_t startLine, std::int32_t endLine,
                                 std::int32_t count, std::int32_t step) {
  return writeColumn(w, ringBase, lineLength, column, startLine, endLine, count, step, true);
}

bool MakeDataLogFileNames(const char* base, DataLogFileNames& names) {
  const int t = std::snprintf(names.temp, sizeof names.temp, "%s.tmp", base);
  const int f = std::snprintf(names.final, sizeof names.final, "%s.log", base);
  // snprintf returns the length the full name would need, so a cut name is caught here. The
  // longest base that fits has 59 characters: 59 + 4 + NUL = 64.
  return t > 0 && t < kDataLogNameBytes && f > 0 && f < kDataLogNameBytes;
}

std::int32_t CreateDataLogTemp(DataLogWriter& w, const DataLogFileNames& names) {
  if (const std::int32_t leftOver = QMOS_OpenFileRead(names.temp); leftOver != 0) {
    // A left-over that stays read-only makes the create below fail, and that failure is reported.
    static_cast<void>(QMOS_SetFileAttributes(leftOver, kMakeWritable));
    closeAfterReading(leftOver);
  }
  // Words left in the buffers by an abandoned print must not run into the new file.
  w.numAnalog = 0;
  w.numBooleanWordsToWrite = 0;
  // The name is stored before w.file is set, because AbandonCutDataLogPrint takes a nonzero file
  // as the sign that temp names it.
  std::memcpy(w.temp, names.temp, sizeof w.temp);
  w.file = QMOS_CreateFileWrite(names.temp);
  return w.file;
}

bool CommitDataLogFile(DataLogWriter& w, const DataLogFileNames& names) {
  if (w.file == 0) return false;
  const bool closed = QMOS_CloseFile(w.file) == 1;
  // Cleared whether or not the close succeeded, so that a later abandon does not close the same
  // file twice. For the same reason the failure path below passes 0 as the file.
  w.file = 0;
  if (closed && QMOS_RenameFile(names.temp, names.final) == 1) return true;
  abandonTemporary(0, names.temp);
  return false;
}

void AbandonDataLogFile(DataLogWriter& w, const DataLogFileNames& names) {
  abandonTemporary(w.file, names.temp);
  w.file = 0;
}

bool AbandonCutDataLogPrint(DataLogWriter& w) {
  if (w.file == 0) return false;
  // Only the writer is at hand here, not the DataLogFileNames of the print, hence the writer's own
  // copy of the name.
  abandonTemporary(w.file, w.temp);
  w.file = 0;
  return true;
}
