// The trend log's configuration file "TREND_DLOG.logConfig": a header line, then variable lines
// (tag, blanks, display name), at most one "[Revision]" line, comments and short lines. Read in
// full at every buffer layout; bad lines are reported (five at most per load, one event) and
// skipped.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/varlookup.h"
#include "executive/appreports.h"
#include "image/chips.h"
#include "image/syslog.h"
#include "logs/trendlog.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

namespace {

constexpr int kDetailChars = kTrendTextBytes - 1;  // 60
constexpr int kMaxLoggedErrors = 5;
constexpr const char* kRevisionTag = "[Revision]";
constexpr const char* kConfigEvent = "DATA_LOG_M Configuration error:  See LogFile.txt for details";

// The line reader's buffer, its next byte and the bytes it holds.
char szReadBuffer[kTrendLineBytes];
std::int32_t iReadBufferCur = 0;
std::int32_t iReadBufferEnd = 0;
std::int32_t cfgErrorReported = 0;
std::int32_t errorCount = 0;
std::uint32_t iLoadedConfigurationDate = 0;
// The file while a read holds it open (0 when none): the read sleeps between refills and after a
// logged error, and a stop that deletes the task there leaves the closing to the release below.
std::int32_t openConfigFile = 0;
// Room for the longest report: the time, the longest message and a 255-character text.
char szDLMessage[kTrendLineBytes + 128];

const char* messageFor(std::int32_t code) {
  switch (code) {
    case 0: return "%s Loaded new configuration '%s'\n";
    case -2: return "%s Configuration error:  Could not find '%s'\n";
    case -3: return "%s Configuration error:  Unsupported value type for '%s'\n";
    case -4: return "%s Configuration error:  Unsupported rate group for '%s'\n";
    case -5: return "%s Configuration error:  First line of file unexpected '%s'\n";
    case -6: return "%s Configuration error:  String truncated to '%s'\n";
    case -7: return "%s Configuration error:  Duplicate revision string ignored ('%s')\n";
    case -8: return "%s Configuration error:  Duplicate definition (static/dynamic) for '%s'\n";
    case -9: return "%s Configuration error:  Duplicate definition (dynamic/dynamic) for '%s'\n";
    case -10: return "%s Configuration error:  Configuration overflow truncated at ('%s')\n";
    default: return "%s Configuration error:  Improper line '%s'\n";
  }
}

void logReport(std::int32_t code, const char* text) {
  char time[vx::kTimeTextBytes];
  vx::QMGetTime(time);
  std::snprintf(szDLMessage, sizeof szDLMessage, messageFor(code), time, text);
  vx::logMsg(szDLMessage);
}

// The identifier is a 40-byte text: a longer revision keeps its first 39 characters.
void setConfigId(const char* text) {
  std::strncpy(TrendConfigId, text, kStoreStringBytes - 1);
  TrendConfigId[kStoreStringBytes - 1] = '\0';
}

// The class passes: the requests of each class, in list order, into the file area.
void addRequests() {
  for (int g = 0; g < kTrendGroups; ++g)
    for (int t = 0; t < kTrendTypes; ++t)
      for (std::uint8_t* at = pToAddCfgStart; at < pToAddCfgEnd; at += sizeof(LogConfigRequest)) {
        LogConfigRequest request;
        std::memcpy(&request, at, sizeof request);
        if (request.groupCode == 7 - g && request.entry.type == kTrendTypeChar[t]) static_cast<void>(AddToConfiguration(request));  // always 1
      }
}

// One variable or revision line; false when the request list is full and reading ends.
bool takeLine(const char* line) {
  char tag[kTrendLineBytes];
  char detail[kTrendLineBytes];
  const std::int32_t split = ExtractDetailAndTag(line, tag, detail);
  if (split == 0) {
    ReportCfgFileError(-1, line);
    return true;
  }
  if (std::strlen(detail) > kDetailChars) {
    detail[kDetailChars] = '\0';
    ReportCfgFileError(-6, detail);
  }
  if (std::strcmp(tag, kRevisionTag) == 0) {
    if (TrendConfigId[0] != '\0')
      ReportCfgFileError(-7, detail);
    else
      setConfigId(detail);
    return true;
  }
  char type = 0;
  void* address = nullptr;
  const char* rateGroup = nullptr;
  if (split < 0 || get_dbug_address(tag, &type, 0, &address, &rateGroup) < 1) {
    ReportCfgFileError(-2, tag);
    return true;
  }
  return AddValCfgToRequestList(detail, tag, type, address, rateGroup) != -10;
}

void closeConfigFile() {
  const std::int32_t file = openConfigFile;
  openConfigFile = 0;
  closeAfterReading(file);
}

}  // namespace

void ReleaseTrendConfigFile() {
  if (openConfigFile != 0) closeConfigFile();
}

void ResetConfigurationReader() {
  iReadBufferCur = iReadBufferEnd = 0;
  cfgErrorReported = 0;
}

void ReportCfgFileError(std::int32_t code, const char* text) {
  if (code == 0) {
    errorCount = 0;
    logReport(0, text);
    return;
  }
  if (++errorCount > kMaxLoggedErrors) return;
  QMOS_SleepMillisec(300);
  if (cfgErrorReported == 0) {
    TrendConfigError = 1;
    SendAppEvent(3, kConfigEvent);
    cfgErrorReported = 1;
  }
  logReport(code, text);
  if (errorCount == kMaxLoggedErrors)
    vx::logMsg("Max error count reached.  Further errors from this file will not be logged...\n");
}

std::int32_t GetNextFileChar(std::int32_t file) {
  if (iReadBufferCur >= iReadBufferEnd) {
    const std::int32_t got = QMOS_ReadFileBytes(file, szReadBuffer, kTrendLineBytes);
    if (got <= 0) return 0;
    iReadBufferEnd = got;
    iReadBufferCur = 0;
    QMOS_SleepMillisec(5);
  }
  return static_cast<unsigned char>(szReadBuffer[iReadBufferCur++]);
}

std::int32_t ReadLine(std::int32_t file, char (&buffer)[kTrendLineBytes]) {
  std::int32_t length = 0;
  bool consumed = false;
  bool cut = false;
  for (;;) {
    const std::int32_t c = GetNextFileChar(file);
    if (c == 0) break;
    consumed = true;
    if (c == '\n' || c == '\r') break;
    if (length < kTrendLineBytes - 1)
      buffer[length++] = static_cast<char>(c);
    else
      cut = true;
  }
  buffer[length] = '\0';
  if (cut) return -1;
  return consumed ? 1 : 0;
}

std::int32_t isWhiteSpace(char c) { return c == ' ' || c == '\t' ? 1 : 0; }

std::int32_t isCommentLine(const char* line) {
  while (isWhiteSpace(*line) == 1) ++line;
  return *line == '\0' || *line == '/' ? 1 : 0;
}

std::int32_t ExtractDetailAndTag(const char* line, char (&tag)[kTrendLineBytes], char (&detail)[kTrendLineBytes]) {
  while (isWhiteSpace(*line) == 1) ++line;
  std::size_t n = 0;
  while (line[n] != '\0' && isWhiteSpace(line[n]) == 0) ++n;
  std::memcpy(tag, line, n);
  tag[n] = '\0';
  line += n;
  while (isWhiteSpace(*line) == 1) ++line;
  std::strcpy(detail, line);
  if (tag[0] == '\0' || detail[0] == '\0') return 0;
  return n > kDetailChars ? -2 : 1;
}

void readDynamicConfiguration() {
  const std::int32_t file = QMOS_OpenFileRead(kTrendConfigFile);
  openConfigFile = file;
  if (file == 0) {
    if (iLoadedConfigurationDate != 0) {
      InitConfiguration();
      iLoadedConfigurationDate = 0;
    }
    setConfigId(kTrendStaticOnly);
    return;
  }
  std::uint32_t date = 0;
  // Without a date the configuration counts as loaded at date 1, below.
  static_cast<void>(QMOS_GetFileDate(file, &date));
  InitConfiguration();
  iLoadedConfigurationDate = date != 0 ? date : 1;
  ReportCfgFileError(0, kTrendConfigFile);

  char line[kTrendLineBytes];
  if (ReadLine(file, line) != 1 || std::strcmp(line, kTrendConfigHeader) != 0) {
    closeConfigFile();
    ReportCfgFileError(-5, line);
    return;
  }
  for (;;) {
    const std::int32_t read = ReadLine(file, line);
    if (read == 0) break;
    if (read < 0) {
      ReportCfgFileError(-1, line);  // a line beyond 255 characters is no line of this file
      continue;
    }
    if (std::strlen(line) < 3 || isCommentLine(line) == 1) continue;
    if (!takeLine(line)) break;
  }
  closeConfigFile();
  addRequests();
}
