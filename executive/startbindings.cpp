#include "executive/startbindings.h"

#include <cstdio>

#include "executive/appreports.h"
#include "image/board.h"

namespace {

void reportMissing(void*, const WordMiss& miss) {
  if (!miss.required) return;
  char line[80];
  std::snprintf(line, sizeof line, "FATAL ERROR: %s has no word %s", miss.folder, miss.name);
  SendAppEvent(6, line);
  vx::printf("%s\n", line);
}

}  // namespace

std::int32_t BindWordsForStart(const WordTable& table) {
  return BindWordTable(table, reportMissing, nullptr) ? 0 : -1;
}
