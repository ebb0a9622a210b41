// The rule that lays out the service-visible table, checked on whatever application is linked:
// the first group holds every tunable and the listed plain values (each as often as listed, the
// repeats alike in every field), by full name, writable with the flags of their kind (1 side
// effect, 5 sampled, real or integer, 4 plain); then every variable in table order, the listed plain values again,
// each plain value either forced through the output-touch routine (3; never a text) or read only
// (6), and each latched list's change counter, which is no variable, read only right after the
// list's LATCH_AE output; then the signals of sheets not written yet, writable (4), so a test bench
// can stand in for the missing sheet; last the closing entries, each alike in every field to the
// first entry of its name. Returns how many entries carry each flag.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/appcode.h"
#include "data/vartables.h"

namespace support {

inline const void* recordValue(const DbugVarEntry& v) {
  if (v.kind == kKindPlain || v.type == kTypeBool || v.type == kTypeString) return v.address;
  if (v.type == kTypeReal) return static_cast<const RealTunableRange*>(v.address)->value;
  return static_cast<const IntTunableRange*>(v.address)->value;
}

// Entries a and b alike in every field, the name included.
inline bool sameEntry(std::size_t a, std::size_t b) {
  const HmiDataVal& x = HmiDataVals[a];
  const HmiDataVal& y = HmiDataVals[b];
  return std::strcmp(HmiDataName[a], HmiDataName[b]) == 0 && x.readLevel == y.readLevel &&
         x.writeLevel == y.writeLevel && x.value == y.value && x.serviceType == y.serviceType &&
         x.serviceFlags == y.serviceFlags;
}

// `listed`: the plain values of the first group with their number of entries; `closing`: the names
// of the closing entries in order.
inline std::array<int, 8> checkServiceRule(const std::map<std::string, int>& listed,
                                           const std::vector<std::string>& closing = {}) {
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
  // An integer sampled tunable has no record there: its block's output stands beside it.
  std::set<std::string> plainNames;
  for (const Record& r : plain) plainNames.insert(r.name);
  for (const Record& r : tunables)
    if (r.v->type == kTypeInt && r.name.ends_with(".TUNE") &&
        plainNames.count(r.name.substr(0, r.name.size() - std::strlen("TUNE")) + "SAMP_ITUNE"))
      sampled.insert(recordValue(*r.v));
  auto isListOutput = [](const std::string& name) { return name.ends_with(".LATCH_AE"); };
  std::size_t first = tunables.size(), counters = 0;
  for (const auto& [name, times] : listed) first += static_cast<std::size_t>(times);
  for (const Record& r : plain) counters += isListOutput(r.name) ? 1 : 0;
  std::array<int, 8> counts{};
  const std::size_t pending = static_cast<std::size_t>(numPendingVar);
  const std::size_t all = static_cast<std::size_t>(numHmiData - 1);
  EXPECT_EQ(all, first + plain.size() + counters + pending + closing.size()) << "entries before the end record";
  if (all != first + plain.size() + counters + pending + closing.size()) return counts;
  std::map<std::string, const DbugVarEntry*> byName;
  for (const Record& r : tunables) byName[r.name] = r.v;
  for (const Record& r : plain) byName[r.name] = r.v;
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < first; ++i) {
    const std::string name = HmiDataName[i];
    if (i > 0) {
      EXPECT_LE(std::strcmp(HmiDataName[i - 1], HmiDataName[i]), 0) << "first group out of order at " << name;
      if (name == HmiDataName[i - 1]) {
        EXPECT_TRUE(sameEntry(i - 1, i)) << name << ": a repeated entry differs at " << i;
      }
    }
    ++seen[name];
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
    if (v.kind == kKindPlain) {
      // A listed value keeps the flags of its place among the variables.
      const unsigned f = HmiDataVals[i].serviceFlags;
      EXPECT_TRUE(f == 6 || (f == 3 && v.type != kTypeString)) << name << " flags " << f;
    } else {
      EXPECT_EQ(HmiDataVals[i].serviceFlags, flags) << name;
    }
    ++counts[HmiDataVals[i].serviceFlags & 7];
  }
  for (const auto& [name, times] : seen)
    EXPECT_EQ(times, listed.count(name) ? listed.at(name) : 1) << name << " entries in the first group";
  std::size_t i = first;
  for (const Record& r : plain) {
    EXPECT_EQ(HmiDataName[i], r.name) << "entry " << i << " out of table order";
    EXPECT_EQ(HmiDataVals[i].value, recordValue(*r.v)) << r.name;
    const unsigned flags = HmiDataVals[i].serviceFlags;
    EXPECT_TRUE(flags == 6 || (flags == 3 && r.v->type != kTypeString)) << r.name << " flags " << flags;
    ++counts[flags & 7];
    ++i;
    if (!isListOutput(r.name)) continue;
    const std::string counter = r.name.substr(0, r.name.size() - std::strlen("LATCH_AE")) + "STATE_CNT";
    const HmiDataVal& e = HmiDataVals[i];
    EXPECT_EQ(HmiDataName[i], counter) << "entry " << i << " after " << r.name;
    EXPECT_TRUE(byName.count(counter) == 0 && e.serviceType == 0x04 && e.serviceFlags == 6) << counter;
    ++counts[e.serviceFlags & 7];
    ++i;
  }
  for (std::size_t k = 0; k < pending; ++k, ++i) {
    EXPECT_STREQ(HmiDataName[i], _pending_var[k].name) << "entry " << i;
    EXPECT_EQ(HmiDataVals[i].value, _pending_var[k].address) << _pending_var[k].name;
    EXPECT_EQ(HmiDataVals[i].serviceFlags, 4u) << _pending_var[k].name;
    ++counts[HmiDataVals[i].serviceFlags & 7];
  }
  for (const std::string& name : closing) {
    std::size_t earlier = 0;
    while (earlier < i && name != HmiDataName[earlier]) ++earlier;
    EXPECT_LT(earlier, i) << name << " has no entry before the closing ones";
    EXPECT_TRUE(earlier < i && sameEntry(earlier, i)) << "closing entry " << i << " (" << HmiDataName[i]
                                                      << ") is not " << name << "'s first entry";
    ++counts[HmiDataVals[i].serviceFlags & 7];
    ++i;
  }
  return counts;
}

}  // namespace support
