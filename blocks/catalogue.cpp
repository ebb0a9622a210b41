/*
 * Gathers the type tables of the block families into one registry, built on first use, and answers
 * lookups by type name from it. The registry stores pointers into the family tables, so those
 * tables must live as long as the program. Frame positions are worked out separately, from a
 * type's field list and a repetition count: the repeat group is located first, then a name is
 * matched as a single field or as a stem with a number.
 */
#include "blocks/catalogue.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "blocks/families.h"

namespace {

using Family = std::span<const BlockTypeDef> (*)();

constexpr Family kFamilies[] = {
    unitDelayTypes,  nameTypes,    listTypes,    logicTypes,      firstOutTypes,
    arithmeticTypes, compareTypes, limiterTypes, sampleHoldTypes, conversionTypes,
    dynamicTypes,
    latchListTypes,
    timerTypes,
    pidTypes,
    selectionTypes,
    chartTypes,
    calculationTypes,
    ratioLimiterTypes,
    forcingTypes,
    portStatusTypes,
    speedDiffTypes,
    proportionalTypes,
    customFunctionTypes,
    nvMemLogTypes,
    trendLogTypes,
    systemInformationTypes,
    textCompareTypes,
    sdoReplyTypes,
    deviceTypes,
};

struct Registry {
  std::vector<const BlockTypeDef*> all;
  std::unordered_map<std::string_view, const BlockTypeDef*> byName;
  Registry() {
    for (Family family : kFamilies)
      for (const BlockTypeDef& t : family()) {
        all.push_back(&t);
        // Emplace keeps the first entry, so for a duplicate name the earlier family in kFamilies
        // wins the lookup, while `all` lists both.
        byName.emplace(t.name, &t);
      }
  }
};

const Registry& registry() {
  static const Registry r;
  return r;
}

}  // namespace

const BlockTypeDef* findBlockType(std::string_view name) {
  const auto& r = registry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

std::span<const BlockTypeDef* const> allBlockTypes() { return registry().all; }

namespace {

struct GroupSpan {
  int first = -1;  // index of the group's first field in the type's list
  int size = 0;
};

GroupSpan repeatGroup(const BlockTypeDef& type) {
  GroupSpan g;
  for (int i = 0; i < static_cast<int>(type.fields.size()); ++i) {
    if (!type.fields[i].repeated) continue;
    if (g.first < 0) g.first = i;
    ++g.size;
  }
  return g;
}

// The field name without its repetition number: "IN_12" -> "IN", 12.
bool splitRepeated(std::string_view name, std::string_view& stem, int& number) {
  auto us = name.rfind('_');
  if (us == std::string_view::npos || us + 1 >= name.size()) return false;
  number = 0;
  for (char c : name.substr(us + 1)) {
    // Checking the bound before multiplying keeps the number near a million at most, so long digit
    // strings cannot overflow the int.
    if (c < '0' || c > '9' || number > 100000) return false;
    number = number * 10 + (c - '0');
  }
  // Refusing a leading zero gives each repetition one spelling and rules out IN_0.
  if (name[us + 1] == '0') return false;
  stem = name.substr(0, us);
  return number > 0;
}

}  // namespace

int frameSize(const BlockTypeDef& type, int repeatCount) {
  GroupSpan g = repeatGroup(type);
  return static_cast<int>(type.fields.size()) - g.size + g.size * repeatCount;
}

int frameIndex(const BlockTypeDef& type, std::string_view fieldName, int repeatCount) {
  GroupSpan g = repeatGroup(type);
  const int n = static_cast<int>(type.fields.size());
  for (int i = 0; i < n; ++i) {
    if (type.fields[i].repeated || fieldName != type.fields[i].name) continue;
    // With SFC_STEP at 3 repetitions, remain is list index 3 and lands at 3 - 2 + 2 * 3 = 7;
    // COND_2 goes through the stem path to 1 + 1 * 2 + 1 = 4.
    return i < g.first || g.first < 0 ? i : i - g.size + g.size * repeatCount;
  }
  std::string_view stem;
  int number = 0;
  if (g.first < 0 || !splitRepeated(fieldName, stem, number) || number > repeatCount) return -1;
  for (int j = 0; j < g.size; ++j)
    if (stem == type.fields[g.first + j].name) return g.first + (number - 1) * g.size + j;
  return -1;
}
