/*
 * Turns variable names into typed addresses and drives the generated application tick by tick in
 * the calling thread. The constructor fills one name map from the debug, pending and service
 * tables, and every getter and setter goes through find() to reach the live word. A start must
 * have run before pieces or ticks mean anything. runTicks() collects the groups due into a local
 * release host, then runs each group's moves and pass.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "executive/iohooks.h"
#include "executive/masterclock.h"
#include "executive/releaseschedule.h"
#include "executive/startplan.h"

namespace {

// The groups a tick releases, for the harness to run them itself.
struct Released final : ReleaseHost {
  bool group[kRateGroups] = {};
  void release(int g) override { group[g] = true; }
};

// Gives 0 for a service type with no matching store type, which the constructor takes as a sign to
// leave the name unbound.
char serviceTypeChar(std::uint8_t serviceType) {
  switch (serviceType) {
    case 0x01: return kTypeBool;
    case 0x02: return kTypeReal;
    case 0x04: return kTypeInt;
    case 0x09: return kTypeTime;
    case 0x10: return kTypeString;
    default: return 0;
  }
}

}  // namespace

AppHarness::AppHarness() : AppHarness(NotStarted{}) { start(0); }

AppHarness::AppHarness(NotStarted) {
  // The first and last header entries are skipped; a sheet's last record is included, so first 5
  // and last 7 bind records 5, 6 and 7.
  for (int s = 1; s < numDbugHdr - 1; ++s) {
    const DbugHdrEntry& sheet = _dbug_hdr[s];
    for (int r = sheet.first; r <= sheet.last; ++r) {
      const DbugVarEntry& v = _dbug_var[r];
      void* address = v.address;
      bool descriptor = v.kind != kKindPlain && (v.type == kTypeReal || v.type == kTypeInt || v.type == kTypeTime);
      // The record of a real or integer tunable points at its range descriptor, so the value
      // behind it is bound instead.
      if (descriptor && v.type == kTypeReal) address = static_cast<RealTunableRange*>(address)->value;
      if (descriptor && v.type == kTypeInt) address = static_cast<IntTunableRange*>(address)->value;
      byName_[std::string(sheet.name) + "." + v.name] = {v.type, address};
    }
  }
  for (int p = 0; p < numPendingVar; ++p) byName_[_pending_var[p].name] = {_pending_var[p].type, _pending_var[p].address};
  // Words that only the service table names (a list's STATE_CNT), as the service tool reads them.
  for (int i = 0; i < numHmiData - 1; ++i) {
    const char type = serviceTypeChar(HmiDataVals[i].serviceType);
    // emplace keeps a name that is already bound, so the type and address from the variable tables
    // win.
    if (type != 0) byName_.emplace(HmiDataName[i], Entry{type, HmiDataVals[i].value});
  }
}

void AppHarness::start(std::uint32_t hostParts) {
  hostParts_ = hostParts;
  // Pass counts begin again at 0, while hooks and bound names outlast a restart.
  for (int& n : passes_) n = 0;
  EXPECT_EQ(RunStartPlan(hostParts), 0) << "the application's start failed";
}

void AppHarness::reset() { start(hostParts_); }

AppHarness::Entry AppHarness::find(const std::string& name, char type) {
  auto it = byName_.find(name);
  if (it == byName_.end()) {
    ADD_FAILURE() << "no variable " << name;
    static std::int64_t scratch[8];
    return {type, scratch};
  }
  // Unsigned words are read through the integer calls too, so 0xFFFFFFFF comes back as -1.
  bool same = it->second.type == type || (type == kTypeInt && it->second.type == kTypeUnsigned);
  EXPECT_TRUE(same) << name << " is of type " << it->second.type << ", not " << type;
  return it->second;
}

bool AppHarness::getBool(const std::string& name) { return *static_cast<BoolWord*>(find(name, kTypeBool).address) != 0; }
float AppHarness::getReal(const std::string& name) { return *static_cast<float*>(find(name, kTypeReal).address); }
std::int32_t AppHarness::getInt(const std::string& name) {
  return *static_cast<std::int32_t*>(find(name, kTypeInt).address);
}
std::string AppHarness::getText(const std::string& name) { return static_cast<char*>(find(name, kTypeString).address); }
TimeValue AppHarness::getTime(const std::string& name) {
  return *static_cast<TimeValue*>(find(name, kTypeTime).address);
}
void AppHarness::setBool(const std::string& name, bool value) {
  *static_cast<BoolWord*>(find(name, kTypeBool).address) = value ? 1 : 0;
}
void AppHarness::setReal(const std::string& name, float value) { *static_cast<float*>(find(name, kTypeReal).address) = value; }
void AppHarness::setInt(const std::string& name, std::int32_t value) {
  *static_cast<std::int32_t*>(find(name, kTypeInt).address) = value;
}
void AppHarness::setText(const std::string& name, const std::string& value) {
  char* text = static_cast<char*>(find(name, kTypeString).address);
  // Longer text is cut; shorter text is padded with zeros up to the final terminator.
  std::strncpy(text, value.c_str(), kStoreStringBytes - 1);
  text[kStoreStringBytes - 1] = '\0';
}

void AppHarness::setTime(const std::string& name, TimeValue value) {
  *static_cast<TimeValue*>(find(name, kTypeTime).address) = value;
}

void AppHarness::runPiece(int group, int piece) {
  // Pieces count from 1, so piece 3 calls index 2; a failed assertion returns before the call.
  ASSERT_GE(piece, 1);
  ASSERT_LE(piece, _rg_piece_count[group]);
  _rg_pieces[group][piece - 1]();
}

void AppHarness::runPass(int group) {
  for (int p = 0; p < _rg_piece_count[group]; ++p) {
    _rg_pieces[group][p]();
    if (pieceHook_ != nullptr) pieceHook_(group, p + 1);
  }
  // Counted after the last piece, so a piece hook still sees the number of earlier passes.
  ++passes_[group];
}

void AppHarness::runTicks(int ticks) {
  for (int t = 0; t < ticks; ++t) {
    // The clock interrupt serves the board before the master clock's pass.
    IoTick();
    Released released;
    ReleaseTick(released);
    if (released.group[kRateGroups - 1]) ReleaseTimeStamps();
    if (tickHook_ != nullptr) tickHook_(released.group);
    // With groups 0 and 2 due, the order is moves 0, pass 0, moves 2, pass 2.
    for (int g = 0; g < kRateGroups; ++g) {
      if (!released.group[g]) continue;
      RunFrameMoves(g);
      runPass(g);
    }
  }
}
