// Text tables (B_TO_STR) checked entry by entry: the conditions are set where they are stored, the
// movers take the faster groups' values to the 160 ms group, and only the message piece runs, so
// each case shows exactly the conditions it names.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/appcode.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace msgtables {

struct Entry {
  std::vector<std::string> raise;  // the conditions that make the entry hold; none: a number without a condition
  std::string text;
};

struct Table {
  int piece;
  std::string block;  // SHEET.BLOCK of the B_TO_STR
  std::string fallback;
  std::vector<Entry> entries;  // entry n at index n - 1
};

inline void runMessagePiece(AppHarness& app, int piece) {
  for (int g = appclock::kR10; g < appclock::kR160; ++g) _rg_movers[g][appclock::kR160]();
  app.runPiece(appclock::kR160, piece);
}

inline void lowerAll(AppHarness& app, const Table& t) {
  for (const Entry& e : t.entries)
    for (const std::string& name : e.raise) app.setBool(name, false);
}

inline void expectEntry(AppHarness& app, const Table& t, int n, const std::string& text) {
  EXPECT_EQ(app.getText(t.block + ".B_TO_STR"), text) << "entry " << n;
  EXPECT_EQ(app.getInt(t.block + ".MSG_SEL"), n) << "entry " << n;
}

// Raising the conditions from the last entry to the first (or to `first`), each newly raised entry
// takes over: every text, every number, and that an earlier entry wins over all later ones.
inline void checkPriority(AppHarness& app, const Table& t, int first = 1) {
  SCOPED_TRACE(t.block);
  lowerAll(app, t);
  runMessagePiece(app, t.piece);
  expectEntry(app, t, 0, t.fallback);
  for (int n = static_cast<int>(t.entries.size()); n >= first; --n) {
    const Entry& e = t.entries[n - 1];
    if (e.raise.empty()) continue;
    for (const std::string& name : e.raise) app.setBool(name, true);
    runMessagePiece(app, t.piece);
    expectEntry(app, t, n, e.text);
  }
}

// Each entry alone, for tables whose conditions are combinations of shared flags.
inline void checkEachAlone(AppHarness& app, const Table& t) {
  SCOPED_TRACE(t.block);
  for (int n = 1; n <= static_cast<int>(t.entries.size()); ++n) {
    if (t.entries[n - 1].raise.empty()) continue;
    lowerAll(app, t);
    for (const std::string& name : t.entries[n - 1].raise) app.setBool(name, true);
    runMessagePiece(app, t.piece);
    expectEntry(app, t, n, t.entries[n - 1].text);
  }
}

}  // namespace msgtables
