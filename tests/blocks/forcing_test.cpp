/*
 * Drives the AO_FORCE and BO_FORCE blocks through tables of passes and compares the outputs after
 * each run. The analog block puts out the forced value while enabled and not inhibited, then ramps
 * back to its normal input; the boolean block is forced through its tunable. Both keep state
 * between passes, so every row depends on the rows before it and a table cannot be reordered.
 */
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// One row holds the inputs set before a pass and the output and FRC expected after it. FRC stays 1
// during the ramp back, not just while the value is forced.
struct AnalogPass {
  BoolWord ena, inh;
  float forced, normal;
  float out;  // expected
  BoolWord frc;
};

// At 10 ms with RATE 500 a return step is 5 per pass.
TEST(AnalogForce, ForcesThenRampsBackToTheNormalInput) {
  // In the first ramp the output falls 30, 25, 20, 15; IN is then 11, less than a step of 5 away,
  // so the output lands on it and FRC drops in the same pass. When IN instead jumps across the
  // ramp, from 10 to 40 with the output at 25, the output goes to 40 at once but FRC drops one
  // pass later.
  const struct {
    const char* what;
    float rate;
    std::vector<AnalogPass> passes;
  } cases[] = {
      {"unforced follows IN", 500, {{0, 0, 50, 10, 10, 0}, {0, 0, 50, 12, 12, 0}}},
      {"inhibited does not force", 500, {{1, 1, 50, 10, 10, 0}}},
      {"forced, then back down by steps and within one step at once", 500,
       {{1, 0, 30, 10, 30, 1}, {0, 0, 30, 10, 25, 1}, {0, 0, 30, 10, 20, 1}, {0, 0, 30, 10, 15, 1},
        {0, 0, 30, 11, 11, 0}, {0, 0, 30, 12, 12, 0}}},
      {"back up from below", 500, {{1, 0, 0, 12, 0, 1}, {0, 0, 0, 12, 5, 1}, {0, 0, 0, 12, 10, 1}, {0, 0, 0, 12, 12, 0}}},
      {"IN crossing the ramp ends the return at once", 500,
       {{1, 0, 30, 10, 30, 1}, {0, 0, 30, 10, 25, 1}, {0, 0, 30, 40, 40, 1}, {0, 0, 30, 40, 40, 0}}},
      {"a negative RATE steps by its size", -500, {{1, 0, 30, 10, 30, 1}, {0, 0, 30, 10, 25, 1}}},
      {"a forced not-a-number ends the return at once", 500,
       {{1, 0, kNaN, 10, kNaN, 1}, {0, 0, 0, 10, 10, 0}, {0, 0, 0, 11, 11, 0}}},
      {"an infinite IN ends the return on IN", 500, {{1, 0, 30, 10, 30, 1}, {0, 0, 30, kInf, kInf, 0}}},
      {"an infinite forced value ends the return at once", 500, {{1, 0, kInf, 10, kInf, 1}, {0, 0, 0, 10, 10, 0}}},
      {"a not-a-number RATE returns at once", kNaN, {{1, 0, 30, 10, 30, 1}, {0, 0, 30, 10, 10, 0}}},
      {"an infinite RATE returns at once", kInf, {{1, 0, 30, 10, 30, 1}, {0, 0, 30, 10, 10, 0}}},
      {"a zero RATE holds until IN crosses", 0,
       {{1, 0, 30, 10, 30, 1}, {0, 0, 30, 10, 30, 1}, {0, 0, 30, 30, 30, 0}}},
  };
  for (const auto& c : cases) {
    // The output starts at 7, which no row expects, so a block that failed to write it would show.
    // Block and variables are made anew for each case, so no ramp leaks into the next.
    float out = 7, rate = c.rate, forced = 0, normal = 0;
    BoolWord frc = 0, ena = 0, inh = 0;
    TestBlock block("AO_FORCE");
    block.bind("AO_FORCE", out).bind("FRC", frc).bind("RATE", rate).bind("FRC_ENA", ena).bind("FRC_INH", inh);
    block.bind("FRC_VAL", forced).bind("IN", normal);
    int pass = 0;
    for (const AnalogPass& p : c.passes) {
      ena = p.ena;
      inh = p.inh;
      forced = p.forced;
      normal = p.normal;
      block.run(0.01f);
      // Some rows expect a not-a-number, which is unequal even to itself, so a plain equality
      // check would fail on them.
      EXPECT_TRUE(matches(out, p.out)) << c.what << ", pass " << pass << ": " << out;
      EXPECT_EQ(frc, p.frc) << c.what << ", pass " << pass;
      ++pass;
    }
  }
}

// The tunable is preset to the unforced output at each rising enable, then drives the output.
TEST(BooleanForce, StartsFromTheUnforcedStateAtEachRisingEnable) {
  // The last two rows show the preset: TUNE is still 1 after the release, and the next rising
  // enable overwrites it with the unforced 0.
  const struct {
    BoolWord ena, inh, in, tuneWritten;  // tuneWritten < 0: leave TUNE as the block left it
    BoolWord out, frc, tune;
  } passes[] = {
      {0, 0, 1, -1, 1, 0, 0}, {1, 0, 1, -1, 1, 1, 1},  // preset to the unforced 1
      {1, 0, 0, 0, 0, 1, 0},                          // a service write of 0 forces 0
      {1, 1, 1, -1, 1, 0, 0},                         // the inhibit ends forcing
      {1, 0, 1, 1, 1, 1, 1},                          // enable still 1: no new preset
      {0, 0, 0, -1, 0, 0, 1}, {1, 0, 0, -1, 0, 1, 0},  // rising again: preset to 0
  };
  BoolWord out = 0, frc = 0, tune = 0, ena = 0, inh = 0, in = 0;
  TestBlock block("BO_FORCE");
  block.bind("BO_FORCE", out).bind("FRC", frc).bind("TUNE", tune).bind("FRC_ENA", ena).bind("FRC_INH", inh);
  block.bind("IN", in);
  int n = 0;
  for (const auto& p : passes) {
    ena = p.ena;
    inh = p.inh;
    in = p.in;
    // The write comes before the run, as a change made between two passes, so the block meets it
    // in this pass.
    if (p.tuneWritten >= 0) tune = p.tuneWritten;
    block.run();
    EXPECT_EQ(out, p.out) << "pass " << n;
    EXPECT_EQ(frc, p.frc) << "pass " << n;
    EXPECT_EQ(tune, p.tune) << "pass " << n;
    ++n;
  }
}

TEST(BooleanForce, AnUnwiredNormalInputIsZero) {
  // The outputs start at 1, so the zeros checked below must have been written by the block.
  BoolWord out = 1, frc = 1, tune = 1, ena = 0, inh = 0;
  TestBlock("BO_FORCE").bind("BO_FORCE", out).bind("FRC", frc).bind("TUNE", tune).bind("FRC_ENA", ena).bind("FRC_INH", inh).run();
  EXPECT_EQ(out, 0);
  EXPECT_EQ(frc, 0);
}

}  // namespace
