// Running the application's groups by whole passes, for the sheet tests.
#pragma once
#include <string>

#include "data/sideeffects.h"
#include "data/vartables.h"
#include "tests/support/harness.h"

namespace appclock {

inline constexpr int kR10 = 0, kR20 = 1, kR40 = 2, kR80 = 3, kR160 = 4;

// Ticks of the master clock until `group` has made `n` more passes; the other groups and the
// movers run as the clock releases them, so values cross groups as they do in the controller.
inline void runPasses(AppHarness& app, int group, int n) {
  const int target = app.passes(group) + n;
  while (app.passes(group) < target) app.runTicks(1);
}

// The variable header of a sheet, or null.
inline const DbugHdrEntry* sheetHeader(const std::string& name) {
  for (int k = 1; k < numDbugHdr - 1; ++k)
    if (name == _dbug_hdr[k].name) return &_dbug_hdr[k];
  return nullptr;
}

// The sheet that holds the variables of a user-block instance ("INL_CTRL.INL_DB" -> "_ub3").
inline std::string instanceSheet(const std::string& instance) {
  for (int k = 0; k < numUserBlockNames; ++k)
    if (instance == UserBlockNames[k]) return "_ub" + std::to_string(k + 1);
  return "no instance " + instance;
}

// An operator command as the service tool gives it: the write, then the write's side effect that
// re-arms the command's hold timer. False when the sheet has no such variable.
inline bool command(AppHarness& app, const std::string& sheetName, const std::string& variable) {
  app.setBool(sheetName + "." + variable, true);
  const DbugHdrEntry* s = sheetHeader(sheetName);
  if (s == nullptr) return false;
  for (int k = s->first; k <= s->last; ++k)
    if (variable == _dbug_var[k].name) {
      special_case_tune(_dbug_var[k].address);
      return true;
    }
  return false;
}

}  // namespace appclock
