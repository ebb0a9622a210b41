// The generated side effects of tunable writes in the PERSIST application: a lag's coefficient
// follows its time constant, a command input's write re-arms its hold timer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/sideeffects.h"
#include "tests/support/harness.h"

namespace {

// The value element of a variable by its full name (the lookup does not hand out the variables
// whose writes have side effects).
void* addressOf(const std::string& name) {
  for (std::int32_t s = 1; s < numDbugHdr - 1; ++s)
    for (std::int32_t r = _dbug_hdr[s].first; r <= _dbug_hdr[s].last; ++r) {
      const DbugVarEntry& v = _dbug_var[r];
      if (std::string(_dbug_hdr[s].name) + "." + v.name != name) continue;
      if (v.kind != kKindPlain && v.type == kTypeReal) return static_cast<RealTunableRange*>(v.address)->value;
      if (v.kind != kKindPlain && v.type == kTypeInt) return static_cast<IntTunableRange*>(v.address)->value;
      return v.address;
    }
  ADD_FAILURE() << "no variable " << name;
  return nullptr;
}

// The lag keeps its coefficient in the word after its time constant.
TEST(SideEffects, WritingALagTimeConstantRecomputesItsCoefficient) {
  AppHarness app;
  auto* tau = static_cast<float*>(addressOf("PLANT.FILTER.LAG_TAU"));
  struct Case {
    float tau;
    float coefficient;
  };
  const float dt = 0.02f;
  const Case cases[] = {
      {0.5f, dt / (2.0f * 0.5f + dt)},
      {0.0f, dt / (2.0f * (2.0f * dt / 3.14f) + dt)},  // the floor stands in for a time constant of 0
      {30.0f, dt / (60.0f + dt)},
  };
  for (const Case& k : cases) {
    *tau = k.tau;
    special_case_tune(tau);
    EXPECT_FLOAT_EQ(tau[1], k.coefficient) << k.tau;
  }
  // Other addresses change nothing: another tunable, the range record of the time constant.
  const float before = tau[1];
  *tau = 7.0f;
  special_case_tune(addressOf("PLANT.FLOW.IN"));
  void* range = nullptr;
  for (std::int32_t k = 0; k < _numEEATUNE; ++k)
    if (_an_tune[k].value == tau) range = const_cast<RealTunableRange*>(&_an_tune[k]);
  ASSERT_NE(range, nullptr);
  special_case_tune(range);
  EXPECT_EQ(tau[1], before);
}

// PULSES holds each command for 1 s in the 160 ms group.
TEST(SideEffects, WritingACommandInputReArmsItsTimer) {
  AppHarness app;
  constexpr int k160 = 4;
  app.runPass(k160);
  EXPECT_FALSE(app.getBool("OPS.PULSES.OUT_3"));

  app.setBool("OPS.PULSES.IN_3", true);
  app.runPass(k160);
  EXPECT_FALSE(app.getBool("OPS.PULSES.OUT_3")) << "without the side effect the timer stays expired";

  app.setBool("OPS.PULSES.IN_3", true);
  special_case_tune(addressOf("OPS.PULSES.IN_3"));
  int held = 0;
  for (int pass = 0; pass < 10 && (pass == 0 || app.getBool("OPS.PULSES.OUT_3")); ++pass) {
    app.runPass(k160);
    held += app.getBool("OPS.PULSES.OUT_3") ? 1 : 0;
  }
  EXPECT_EQ(held, 7);
  EXPECT_FALSE(app.getBool("OPS.PULSES.IN_3")) << "cleared together with its output";
  EXPECT_FALSE(app.getBool("OPS.PULSES.OUT_1"));

  // A 0 ends the command at the next pass.
  app.setBool("OPS.PULSES.IN_1", true);
  special_case_tune(addressOf("OPS.PULSES.IN_1"));
  app.runPass(k160);
  EXPECT_TRUE(app.getBool("OPS.PULSES.OUT_1"));
  app.setBool("OPS.PULSES.IN_1", false);
  special_case_tune(addressOf("OPS.PULSES.IN_1"));
  app.runPass(k160);
  EXPECT_FALSE(app.getBool("OPS.PULSES.OUT_1"));
}

// The output-touch routine forces nothing in this application: whatever address it is offered,
// it answers 0 and leaves the value and the caller's text as they are.
TEST(SideEffects, TouchingLeavesEveryValueAndTheNameAlone) {
  AppHarness app;
  for (const char* name : {"PLANT.HOURS.A_NAME", "PLANT.FLOW.IN", "OPS.RESETS.LIMIT", "PLANT.TAG.IN", "PLANT.ARMED.IN"}) {
    void* element = addressOf(name);
    char before[4];
    std::memcpy(before, element, 4);
    const std::int32_t one = 1;
    char text[40] = "kept";
    EXPECT_EQ(special_case_touch(element, &one, text), 0) << name;
    EXPECT_EQ(std::memcmp(before, element, 4), 0) << name;
    EXPECT_STREQ(text, "kept") << name;
  }
}

}  // namespace
