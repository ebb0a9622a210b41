// The names the runtime's folders bind, against the application generated from app/: every table
// binds, so a misspelt name or a renamed block fails here and names itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/supervisor.h"
#include "canopen/network_a_setup.h"
#include "canopen/network_bc_setup.h"
#include "canopen/znnode.h"
#include "canopen/network_block_words.h"
#include "canopen/syncgather.h"
#include "data/appcode.h"
#include "data/wordbindings.h"
#include "drivers/OpenWireTest.h"
#include "drivers/driverlayer.h"
#include "drivers/iogather.h"
#include "executive/appinit.h"
#include "executive/masterclock.h"
#include "executive/startbindings.h"
#include "logs/trendlog.h"
#include "modbus/modbuslayer.h"

namespace {

// Every table of the runtime.
const WordTable* const kAllTables[] = {
    &kMasterClockWords, &kComm1Words,          &kIoGatherWords,   &kDriverLayerWords, &kOpenWireTestWords,
    &kSyncGatherWords,  &kCanNetworkBlockWords, &kTrendWords,      &kPortStatusWords, &kSupervisorWords,
};

struct Misses {
  std::vector<std::string> lines;  // "folder: name (required|optional)"
  static void collect(void* context, const WordMiss& miss) {
    static_cast<Misses*>(context)->lines.push_back(std::string(miss.folder) + ": " + miss.name +
                                                   (miss.required ? " (required)" : " (optional)"));
  }
};

// Every name binds, optional or not.
TEST(WordBindings, EveryTableBindsAgainstTheApplication) {
  Misses misses;
  for (const WordTable* table : kAllTables) {
    SCOPED_TRACE(table->folder);
    EXPECT_TRUE(BindWordTable(*table, Misses::collect, &misses));
  }
  EXPECT_TRUE(BindWordTable(NetworkASetupWords(), Misses::collect, &misses));
  EXPECT_TRUE(BindWordTable(kNetworkBCSetupWords, Misses::collect, &misses));
  EXPECT_TRUE(BindWordTable(kZnNodeWords, Misses::collect, &misses));
  // One name a line, so that a difference shows as the lines that differ.
  const auto lines = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + "\n";
    return text;
  };
  EXPECT_EQ(lines(misses.lines), "");
}

// A table of one wrong entry: the report names the name and the folder; a required word fails the
// binding, an optional one does not; the slot keeps the folder's own word either way.
TEST(WordBindings, AMisspeltNameIsReportedWithItsFolder) {
  struct Case {
    WordNeed need;
    bool bound;
    const char* line;
  };
  const Case cases[] = {
      {WordNeed::Required, false, "executive: MASTER.EE_UPDATE.B_NAEM (required)"},
      {WordNeed::Optional, true, "executive: MASTER.EE_UPDATE.B_NAEM (optional)"},
  };
  for (const Case& k : cases) {
    std::int32_t own = 0;
    std::int32_t* slot = &own;
    const WordBinding wrong[] = {
        {"MASTER.EE_UPDATE.B_NAEM", kTypeBool, WordLookup::FullName, SlotOf(slot), k.need}};
    Misses misses;
    EXPECT_EQ(BindWordTable({"executive", wrong}, Misses::collect, &misses), k.bound);
    EXPECT_EQ(misses.lines, std::vector<std::string>{k.line});
    EXPECT_EQ(slot, &own);
  }
}

// A value held for another group binds to the copy that group reads, which the movers refresh at
// the slower group's release; it is held only for the group the sheet names.
TEST(WordBindings, AHeldValueBindsTheCopyOfItsReadingGroup) {
  const char* const name = "CNFG_CAN1.BAUD_SEL.I_NAME";
  auto* own = static_cast<std::int32_t*>(FindWord(name, kTypeInt, WordLookup::FullName));
  auto* held = static_cast<std::int32_t*>(FindWord(name, kTypeInt, WordLookup::HeldFor10ms));
  ASSERT_NE(own, nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, own);
  EXPECT_EQ(FindWord(name, kTypeInt, WordLookup::HeldFor20ms), nullptr);
  EXPECT_EQ(FindWord(name, kTypeBool, WordLookup::HeldFor10ms), nullptr) << "of its own type only";
  const std::int32_t before = *own;
  *own = before + 1;
  _R10_R160_move_vals();
  EXPECT_EQ(*held, before + 1);
  *own = before;
  _R10_R160_move_vals();
}

// The open-wire test of the speed inputs takes the configuration's request, an 80 ms value, as the
// 10 ms group holds it.
TEST(WordBindings, TheOpenWireTestTakesItsRequestAsTheTenMillisecondGroupHoldsIt) {
  ASSERT_EQ(BindOpenWireTestWords(), 0);
  for (int probe = 0; probe < 2; ++probe) {
    const std::string name = "CNFG_SPEED.WAIT4RST" + std::to_string(probe + 1) + ".DELAY";
    SCOPED_TRACE(name);
    auto* live = static_cast<BoolWord*>(FindWord(name.c_str(), kTypeBool, WordLookup::FullName));
    ASSERT_NE(live, nullptr);
    const std::int32_t* request = OpenWireTestWordsOf(probe).checkRequest;
    *live = 1;
    EXPECT_EQ(*request, 0) << "not before the 80 ms release";
    _R10_R80_move_vals();
    EXPECT_EQ(*request, 1);
    *live = 0;
    _R10_R80_move_vals();
  }
}

// The controller's application is whole: each required word it lacked would refuse its start. In
// an application of some of its sheets (a test's) the same miss stands in with the folder's word.
TEST(WordBindings, OnlyTheWholeApplicationMustHaveTheRequiredWords) {
  EXPECT_EQ(_app_is_complete, 1);
  std::int32_t own = 0;
  std::int32_t* slot = &own;
  const WordBinding missing[] = {
      {"MASTER.NO_SUCH.B_NAME", kTypeBool, WordLookup::FullName, SlotOf(slot), WordNeed::Required}};
  const std::int32_t before = MissingRequiredWords();
  EXPECT_EQ(BindWordsForStart({"drivers", missing}, false), 0);
  EXPECT_EQ(MissingRequiredWords(), before);
  EXPECT_EQ(slot, &own);
}

}  // namespace
