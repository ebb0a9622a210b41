// The rule that lays out the service-visible table, checked on whatever application is linked:
// the first group holds every tunable and the listed plain values, by full name, writable with the
// flags of their kind (1 side effect, 5 sampled, 4 plain); then every variable in table order, the
// listed plain values again, each plain value either forced through the output-touch routine (3;
// never a text) or read only (6); then the latched lists' change counters, which are no variables,
// read only; last the signals of sheets not written yet, writable (4), so a test bench can stand in
// for the missing sheet. Returns how many entries carry each flag.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "data/appcode.h"
#include "data/vartables.h"

namespace support {

inline const void* recordValue(const DbugVarEntry& v) {
  if (v.kind == kKindPlain || v.type == kTypeBool || v.type == kTypeString) return v.address;
  if (v.type == kTypeReal) return static_cast<const RealTunableRange*>(v.address)->value;
  return static_cast<const IntTunableRange*>(v.address)->value;
}

inline std::array<int, 8> checkServiceRule(const std::set<std::string>& listed) {
  std::set<const void*> sampled;
  for (std::int32_t i = 1; i <= num_samp_tunes; ++i) sampled.insert(_samp_tunes[i].tunable->value);
  struct Record {
    const DbugVarEntry* v;
    std::string name;
  };
  std::vector<Record> tunables, plain;  // plain: in table order
  for (std::int32_t s = 1; s < numDbugHdr - 1; ++s) {
    const std::string sheet = _dbug_hdr[s].name;
    if (sheet == "_SYS_VARS" || sheet == "_APP_VARS") continue;
    for (std::int32_t r = _dbug_hdr[s].first; r <= _dbug_hdr[s].last; ++r)
      (_dbug_var[r].kind == kKindPlain ? plain : tunables).push_back({&_dbug_var[r], sheet + "." + _dbug_var[r].name});
  }
  std::array<int, 8> counts{};
  const std::size_t first = tunables.size() + listed.size();
  const std::size_t pending = static_cast<std::size_t>(numPendingVar);
  const std::size_t all = static_cast<std::size_t>(numHmiData - 1);
  EXPECT_GE(all, first + plain.size() + pending) << "entries before the end record";
  if (all < first + plain.size() + pending) return counts;
  const std::size_t counters = all - first - plain.size() - pending;
  std::map<std::string, const DbugVarEntry*> byName;
  for (const Record& r : tunables) byName[r.name] = r.v;
  for (const Record& r : plain) byName[r.name] = r.v;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < first; ++i) {
    const std::string name = HmiDataName[i];
    if (i > 0) {
      EXPECT_LE(std::strcmp(HmiDataName[i - 1], HmiDataName[i]), 0) << "first group out of order at " << name;
    }
    EXPECT_TRUE(seen.insert(name).second) << name << " twice in the first group";
    const auto it = byName.find(name);
    if (it == byName.end()) {
      ADD_FAILURE() << name << " is no variable";
      continue;
    }
    const DbugVarEntry& v = *it->second;
    EXPECT_EQ(HmiDataVals[i].value, recordValue(v)) << name;
    unsigned flags = 4;
    if (v.kind == kKindTunableSideEffect) flags = 1;
    else if (v.kind == kKindTunable && sampled.count(recordValue(v))) flags = 5;
    EXPECT_EQ(v.kind == kKindPlain, listed.count(name) == 1) << name << ": only tunables and the listed values";
    EXPECT_EQ(HmiDataVals[i].serviceFlags, flags) << name;
    ++counts[HmiDataVals[i].serviceFlags & 7];
  }
  EXPECT_EQ(seen.size(), first);
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const std::size_t i = first + k;
    EXPECT_EQ(HmiDataName[i], plain[k].name) << "entry " << i << " out of table order";
    EXPECT_EQ(HmiDataVals[i].value, recordValue(*plain[k].v)) << plain[k].name;
    const unsigned flags = HmiDataVals[i].serviceFlags;
    EXPECT_TRUE(flags == 6 || (flags == 3 && plain[k].v->type != kTypeString)) << plain[k].name << " flags " << flags;
    ++counts[flags & 7];
  }
  for (std::size_t k = 0; k < counters; ++k) {
    const std::string name = HmiDataName[first + plain.size() + k];
    const HmiDataVal& e = HmiDataVals[first + plain.size() + k];
    EXPECT_TRUE(name.ends_with(".STATE_CNT") && e.serviceType == 0x04 && e.serviceFlags == 6) << name;
    ++counts[e.serviceFlags & 7];
  }
  for (std::size_t k = 0; k < pending; ++k) {
    const std::size_t i = all - pending + k;
    EXPECT_STREQ(HmiDataName[i], _pending_var[k].name) << "entry " << i;
    EXPECT_EQ(HmiDataVals[i].value, _pending_var[k].address) << _pending_var[k].name;
    EXPECT_EQ(HmiDataVals[i].serviceFlags, 4u) << _pending_var[k].name;
    ++counts[HmiDataVals[i].serviceFlags & 7];
  }
  return counts;
}

}  // namespace support
