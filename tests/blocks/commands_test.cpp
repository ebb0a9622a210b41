#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "blocks/commands.h"
#include "tests/blocks/blocktest.h"

namespace {

// A command block of three commands over its own frame, so that the pass, the start and the
// write side effect all work on the same words.
struct Commands {
  static constexpr int kCount = 3;
  const BlockTypeDef* type = findBlockType("COMMANDS");
  BoolWord hmiVal = 0;
  BoolWord out[kCount] = {}, in[kCount] = {};
  float timer[kCount] = {};
  float limit;
  float dt;
  std::vector<void*> field;

  Commands(float limit, float dt) : limit(limit), dt(dt) {
    field.assign(frameSize(*type, kCount), nullptr);
    bind("HMI_VAL", &hmiVal);
    bind("LIMIT", &limit);
    for (int k = 0; k < kCount; ++k) {
      const std::string n = "_" + std::to_string(k + 1);
      bind("OUT" + n, &out[k]);
      bind("IN" + n, &in[k]);
      bind("timer" + n, &timer[k]);
    }
  }
  void bind(const std::string& name, void* var) { field.at(frameIndex(*type, name, kCount)) = var; }
  BlockFrame frame() const { return BlockFrame{field.data(), kCount, dt}; }
  void start() { type->start(frame()); }
  void pass() { type->step(frame()); }
  // What the service write path does: store the value, then redo the side effect.
  void write(int channel, BoolWord value) {
    in[channel - 1] = value;
    commandInputWritten(frame(), channel);
  }
};

TEST(Commands, StartLeavesNoCommandPending) {
  Commands c(2.0f, 0.08f);
  c.out[0] = c.in[0] = c.in[2] = 1;  // e.g. restored before the start
  c.start();
  for (int k = 0; k < Commands::kCount; ++k) {
    EXPECT_EQ(c.out[k], 0);
    EXPECT_EQ(c.timer[k], 2.0f);
  }
  c.pass();  // the first pass clears what was left at 1
  for (int k = 0; k < Commands::kCount; ++k) {
    EXPECT_EQ(c.out[k], 0);
    EXPECT_EQ(c.in[k], 0);
  }
  EXPECT_EQ(c.hmiVal, 0);
}

TEST(Commands, WrittenCommandLastsUntilTheTimerReachesTheLimit) {
  Commands c(1.0f, 0.16f);  // MASTER.COMMANDS: 1.0 s at 160 ms
  c.start();
  c.write(3, 1);
  for (int pass = 1; pass <= 7; ++pass) {
    c.pass();
    EXPECT_EQ(c.out[2], 1) << "pass " << pass;
    EXPECT_EQ(c.in[2], 1) << "pass " << pass;
    EXPECT_EQ(c.out[0], 0);
  }
  c.pass();  // timer 1.12 >= 1.0: the block ends the command itself
  EXPECT_EQ(c.out[2], 0);
  EXPECT_EQ(c.in[2], 0);

  c.write(3, 1);  // a new write starts a new pulse
  c.pass();
  EXPECT_EQ(c.out[2], 1);
}

TEST(Commands, WritingZeroEndsTheCommandOnTheNextPass) {
  Commands c(60.0f, 0.01f);
  c.start();
  c.write(1, 1);
  c.write(2, 1);
  c.pass();
  c.write(1, 0);
  EXPECT_EQ(c.timer[0], 60.0f);
  c.pass();
  EXPECT_EQ(c.out[0], 0);
  EXPECT_EQ(c.out[1], 1);  // the other command runs on
}

TEST(Commands, WriteOfAChannelTheBlockLacksChangesNothing) {
  Commands c(5.0f, 0.16f);
  c.start();
  for (int channel : {0, 4, -1}) commandInputWritten(c.frame(), channel);
  for (int k = 0; k < Commands::kCount; ++k) EXPECT_EQ(c.timer[k], 5.0f);
}

TEST(Commands, InputsAreMarkedAsWritesWithSideEffect) {
  const BlockTypeDef* t = findBlockType("COMMANDS");
  ASSERT_NE(t, nullptr);
  for (const FieldDef& f : t->fields) EXPECT_EQ(f.sideEffect, std::string(f.name) == "IN") << f.name;
}

}  // namespace
