// Checks that hold for every type of the catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "tests/blocks/blocktest.h"

namespace {

TEST(AllTypes, FieldListsAreWellFormed) {
  for (const BlockTypeDef* t : allBlockTypes()) {
    std::set<std::string> names;
    int outputs = 0, runs = 0;
    bool inGroup = false;
    for (const FieldDef& f : t->fields) {
      EXPECT_TRUE(names.insert(f.name).second) << t->name << " repeats " << f.name;
      // An optional output is a table item of the repeat group, present where a sheet starts it.
      EXPECT_TRUE(!f.optional || f.role == FieldRole::Input || (f.role == FieldRole::Output && f.repeated))
          << t->name << "." << f.name;
      if (f.role == FieldRole::Output) ++outputs;
      if (f.repeated && !inGroup) ++runs;
      inGroup = f.repeated;
    }
    EXPECT_GT(outputs, 0) << t->name;
    EXPECT_LE(runs, 1) << t->name << ": the repeat group is split";
    if (runs == 1) {
      // Calculation blocks may name no input at all.
      EXPECT_GE(t->minRepeat, t->kind == BlockKind::Expression ? 0 : 1) << t->name;
      EXPECT_LE(t->minRepeat, t->maxRepeat) << t->name;
    } else {
      EXPECT_EQ(t->maxRepeat, 0) << t->name;
    }
  }
}

// Extreme and non-finite values in every field, optional inputs wired and not, the shortest and
// the longest repeat group: the sanitizer build turns any undefined behaviour or stray access
// of a step into a failure.
TEST(AllTypes, StepsTakeExtremeValues) {
  union Slot {
    std::int32_t word;
    float real;
    TimeValue time;
    StoreString text;
  };
  const float reals[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max(), -0.0f};
  const std::int32_t words[] = {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1,
                                0, 1, 2};
  for (const BlockTypeDef* t : allBlockTypes()) {
    if (t->kind != BlockKind::Step) continue;
    const int repeats[] = {t->minRepeat, t->maxRepeat};
    for (int repeat : repeats) {
      const auto defs = expandedFields(*t, repeat);
      for (int pattern = 0; pattern < 6; ++pattern) {
        std::vector<Slot> slots(defs.size());
        std::vector<void*> field(defs.size());
        for (std::size_t i = 0; i < defs.size(); ++i) {
          Slot& s = slots[i];
          const int v = (pattern + static_cast<int>(i)) % 6;
          switch (defs[i]->type) {
            case ValueType::Real: s.real = reals[v]; break;
            case ValueType::Time: s.time = {0xFFFFFFFFu, v % 2 ? 999999u : 0xFFFFFFFFu}; break;
            case ValueType::String:
              std::memset(s.text, 'A' + v, sizeof s.text - 1);
              s.text[sizeof s.text - 1] = '\0';
              break;
            default: s.word = words[v]; break;
          }
          field[i] = defs[i]->optional && pattern % 2 ? nullptr : &s;
        }
        for (float dt : {0.01f, 0.16f}) t->step(BlockFrame{field.data(), repeat, dt});
      }
    }
  }
}

}  // namespace
