// The generated variable table as the set-point tests read it: one sheet's records, its tunables,
// and a tunable's type, initial value and limits checked against a row of expectations.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "blocks/catalogue.h"
#include "blocks/recordblock.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace setpointtables {

inline const DbugVarEntry* sheetRecord(const std::string& sheetName, const std::string& blockField) {
  const DbugHdrEntry* sheet = appclock::sheetHeader(sheetName.c_str());
  if (sheet == nullptr) return nullptr;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (blockField == _dbug_var[r].name) return &_dbug_var[r];
  return nullptr;
}

// Full names of every tunable the sheet declares.
inline std::set<std::string> sheetTunables(const std::string& sheetName) {
  std::set<std::string> out;
  const DbugHdrEntry* sheet = appclock::sheetHeader(sheetName.c_str());
  if (sheet == nullptr) return out;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (_dbug_var[r].kind != kKindPlain) out.insert(sheetName + "." + _dbug_var[r].name);
  return out;
}

// The variable is a tunable of the type, with the initial value and (reals and integers) limits.
inline void expectTunable(AppHarness& app, const std::string& sheet, const std::string& name, char type, float initial,
                          float lo, float hi) {
  const std::string full = sheet + "." + name;
  SCOPED_TRACE(full);
  const DbugVarEntry* v = sheetRecord(sheet, name);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->kind, kKindPlain);
  ASSERT_EQ(v->type, type);
  if (type == kTypeReal) {
    const auto* range = static_cast<const RealTunableRange*>(v->address);
    EXPECT_FLOAT_EQ(app.getReal(full), initial);
    EXPECT_FLOAT_EQ(range->minimum, lo);
    EXPECT_FLOAT_EQ(range->maximum, hi);
  } else if (type == kTypeInt) {
    const auto* range = static_cast<const IntTunableRange*>(v->address);
    EXPECT_EQ(app.getInt(full), static_cast<int>(initial));
    EXPECT_EQ(range->minimum, static_cast<int>(lo));
    EXPECT_EQ(range->maximum, static_cast<int>(hi));
  } else {
    EXPECT_EQ(app.getBool(full), initial != 0);
  }
}

// A process controller's set-point tunables (raise/lower, ramp and rates, X = INL, EXH, EXT or
// AUX) with their values and limits, and no others on its three sheets; the fast-rate delay and
// the holds of rate changes live on the input interface. Its ramp chooses among six positions.
inline void expectMemberTunables(AppHarness& app, const std::string& member) {
  SCOPED_TRACE(member);
  const struct {
    const char *sheet, *name;
    char type;
    float initial, lo, hi;
  } rows[] = {
      {"_R_L", "SP_STEP.TUNE", kTypeReal, 0, -100, 100},
      {"_R_L", "STEP_LIMIT.IN_2", kTypeReal, 0.25f, 0, 1},
      {"_R_L", "IFENA_STEPTEST.ACT_Q", kTypeInt, 2, 1, 8},
      {"_R_L", "GO_STEP_SP.IN_1", kTypeBool, 0, 0, 0},
      {"_R_L", "GO_STEP_SP.IN_2", kTypeBool, 0, 0, 0},
      {"_R_L", "GO_STEP_SP.IN_3", kTypeBool, 0, 0, 0},
      {"_R_L", "LOWER.IN_3", kTypeBool, 0, 0, 0},
      {"_R_L", "RAISE.IN_3", kTypeBool, 0, 0, 0},
      {"_R_L", "RST_LOW.RST_2", kTypeBool, 0, 0, 0},
      {"_R_L", "RST_RAISE.RST_2", kTypeBool, 0, 0, 0},
      {"_SETPT", "ENTER_SP.IN_2", kTypeBool, 0, 0, 0},
      {"_RATE", "ENTR_RATE.TUNE", kTypeReal, 2.5f, 0.01f, 1000},
      {"_RATE", "FST_RATE.TUNE", kTypeReal, 10, 0.01f, 5000},
      {"_RATE", "N_MTCH_RMT.TUNE", kTypeReal, 2.5f, 0.01f, 1000},
      {"_RATE", "FAST_RATE.IN_1", kTypeReal, 3, 0.099f, 5},
      {"IFACE_IN_", "FAST_RATE_DLY.IN", kTypeReal, 3, 0, 100},
      {"IFACE_IN_", "HOLD_CHANGES.IN", kTypeBool, 0, 0, 0},
      {"IFACE_IN_", "HOLD_CHANGES_RMT.IN", kTypeBool, 0, 0, 0},
  };
  std::set<std::string> expected;
  for (const auto& row : rows) {
    const bool iface = std::string(row.sheet) == "IFACE_IN_";
    const std::string sheet = iface ? row.sheet + member : member + row.sheet;
    if (!iface) expected.insert(sheet + "." + row.name);
    expectTunable(app, sheet, row.name, row.type, row.initial, row.lo, row.hi);
  }
  std::set<std::string> found;
  for (const char* suffix : {"_R_L", "_SETPT", "_RATE"}) found.merge(sheetTunables(member + suffix));
  EXPECT_EQ(found, expected);
  const std::string setpt = member + "_SETPT";
  for (int k = 1; k <= 6; ++k) EXPECT_NE(sheetRecord(setpt, "SETPT.P_LIM_" + std::to_string(k)), nullptr) << k;
  EXPECT_EQ(sheetRecord(setpt, "SETPT.P_LIM_7"), nullptr);
}


// Passes of a held raise, at the slow and at the fast rate.
struct RaiseCount {
  int slow = 0, fast = 0;
};

// Runs 80 ms passes while the raise already commanded lifts the set point `setpoint` (a full name)
// to `top`, counting the passes that moved it at the slow and at the fast rate: no stall once it
// moves, no slow pass after a fast one, no other rate, and the last step no longer than a fast one.
// `eachPass` may check more after every pass. Stops at the first failure (use
// ASSERT_NO_FATAL_FAILURE).
inline void countHeldRaise(AppHarness& app, const std::string& setpoint, float slow, float fast, float top,
                           RaiseCount& n, const std::function<void()>& eachPass = {}) {
  using namespace appclock;
  float before = app.getReal(setpoint);
  for (int passes = 0; app.getReal(setpoint) < top && passes < 300; ++passes) {
    runPasses(app, kR80, 1);
    if (eachPass) {
      eachPass();
      if (::testing::Test::HasFatalFailure()) return;
    }
    const float step = app.getReal(setpoint) - before;
    before = app.getReal(setpoint);
    if (step == 0.0f) {
      ASSERT_EQ(n.slow, 0) << "the set point stalled after it began to move";
    } else if (app.getReal(setpoint) == top) {
      EXPECT_LE(step, fast * 0.08f + 1e-3f) << "the last step ends on the maximum";
    } else if (std::fabs(step - slow * 0.08f) < 1e-3f) {
      ASSERT_EQ(n.fast, 0) << "the slow rate came back while the raise was held";
      ++n.slow;
    } else {
      ASSERT_NEAR(step, fast * 0.08f, 1e-3f) << "neither the slow nor the fast rate";
      ++n.fast;
    }
  }
  EXPECT_FLOAT_EQ(app.getReal(setpoint), top);
}

}  // namespace setpointtables
