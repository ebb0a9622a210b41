/*
 * Binds a folder's word table and, for a whole application, reports and counts each missing
 * required word, so that a later start stage can still refuse.
 */
#include "executive/startbindings.h"

#include <cstdio>

#include "data/appcode.h"
#include "executive/appreports.h"
#include "image/board.h"

namespace {

std::int32_t missingRequired = 0;

void reportMissing(void*, const WordMiss& miss) {
  if (!miss.required) return;
  ++missingRequired;
  char line[80];
  std::snprintf(line, sizeof line, "FATAL ERROR: %s has no word %s", miss.folder, miss.name);
  SendAppEvent(6, line);
  vx::printf("%s\n", line);
}

}  // namespace

std::int32_t BindWordsForStart(const WordTable& table) { return BindWordsForStart(table, _app_is_complete != 0); }

std::int32_t BindWordsForStart(const WordTable& table, bool wholeApplication) {
  // No callback is passed here, so misses leave the count unchanged.
  if (!wholeApplication) {
    // A partial application may lack words the runtime asks for: what it has is bound.
    static_cast<void>(BindWordTable(table, nullptr, nullptr));
    return 0;
  }
  return BindWordTable(table, reportMissing, nullptr) ? 0 : -1;
}

std::int32_t MissingRequiredWords() { return missingRequired; }

// Runs in the first stage of each start; otherwise misses from an earlier start would make
// bindNames fail this one.
void ForgetMissingWords() { missingRequired = 0; }
