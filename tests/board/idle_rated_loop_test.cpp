// The idle/rated start on the closed loop: the unit started to idle 1 and sent to rated by the
// rated command, generator breaker open. At rated every move of the reference drops the rated
// request, which asks for idle; the move itself must keep the start complete, so the reference
// stays where the operator put it instead of running back to idle.
#include <functional>
#include <ostream>
#include <string>

#include "tests/board/closed_loop.h"

namespace {

using namespace board;

constexpr float kIdleRatedRpm = 3600.0f;

struct IdleRatedLoop : ClosedLoop {
  IdleRatedLoop() {
    rig.write("CNFG_START.CONFIG_B.IN_5", true);
    writtenInWindow = writtenInWindow && windowOpen();
  }
  float reference() { return rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"); }
  void pulse(const std::string& name) {
    rig.write(name, true);
    passes10(40);
    rig.write(name, false);
  }
  // Started to idle 1, then the rated command and its ramp until start complete.
  bool toRated() {
    if (!ready() || !start()) return false;
    if (!passesUntil(10000, [&] { return speedStep("A02_STEP"); })) return false;
    pulse("IFACE_IN_START.IR_EN.IN");
    return passesUntil(60000, [&] { return speedStep("A08_STEP"); }) && reference() >= kIdleRatedRpm;
  }
};

// A raise seen by one 80 ms pass alone: the speed raise's own tunable input, written by the service
// tool and withdrawn as soon as the raise shows. (The tool's raise command is a 160 ms signal and so
// stands for two 80 ms passes at the least.)
void raiseForOne80msPass(IdleRatedLoop& loop) {
  loop.rig.write("SPD_R_L.NONDI_RAZ.IN_2", true);
  ASSERT_TRUE(loop.passesUntil(20, [&] { return loop.rig.getBool("SPD_R_L.RSE_LWR.OR"); }));
  loop.rig.write("SPD_R_L.NONDI_RAZ.IN_2", false);
  int seen = 0;
  while (loop.rig.getBool("SPD_R_L.RSE_LWR.OR") && seen <= 16) {
    loop.passes10(1);
    ++seen;
  }
  ASSERT_LE(seen, 8) << "the raise stood for one 80 ms pass";
}

void goToEntered3700(IdleRatedLoop& loop) {
  loop.rig.write("ENTR_SETPT.ENTR_SETPT.TUNE", 3700.0f);
  loop.passes10(100);
  loop.pulse("IFACE_IN_SPEED.GOTO_ENTR_SP.IN");
}

struct MoveAtRatedCase {
  const char* name;
  std::function<void(IdleRatedLoop&)> move;
  float lowest, highest;  // where the reference stands 30 s after the move
};

void PrintTo(const MoveAtRatedCase& c, std::ostream* os) { *os << c.name; }

class IdleRatedMoveAtRated : public ::testing::TestWithParam<MoveAtRatedCase> {};

TEST_P(IdleRatedMoveAtRated, KeepsTheStartCompleteAndTheReferenceWhereTheMovePutIt) {
  IdleRatedLoop loop;
  ASSERT_TRUE(loop.toRated());
  int passesAway = 0;  // 10 ms passes in which the start did not stand complete
  loop.onPass = [&](const LoopSample&) { passesAway += loop.speedStep("A08_STEP") ? 0 : 1; };
  GetParam().move(loop);
  if (::testing::Test::HasFatalFailure()) return;
  loop.passes10(3000);
  EXPECT_EQ(passesAway, 0) << "the chart left the completed start";
  EXPECT_TRUE(loop.speedStep("A08_STEP"));
  EXPECT_GE(loop.reference(), GetParam().lowest);
  EXPECT_LE(loop.reference(), GetParam().highest);
}

// The raise and lower of the service tool move the reference at 5 rpm/s.
void raiseFor2s(IdleRatedLoop& l) {
  l.raise(true);
  l.passes10(200);
  l.raise(false);
}
void lowerFor2s(IdleRatedLoop& l) {
  l.rig.write("IFACE_IN_SPEED.RSE_LWR.IN_2", true);
  l.passes10(200);
  l.rig.write("IFACE_IN_SPEED.RSE_LWR.IN_2", false);
}

// With idle given priority the idle request of a move would send the chart back to idle on its own
// transition, whatever the breaker.
void raiseForOnePassWithIdlePriority(IdleRatedLoop& l) {
  l.rig.write("IFACE_IN_START.IDLE_PRIORITY.IN", true);
  l.passes10(20);
  raiseForOne80msPass(l);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, IdleRatedMoveAtRated,
    ::testing::Values(MoveAtRatedCase{"EnteredSpeed", goToEntered3700, 3699.0f, 3701.0f},
                      MoveAtRatedCase{"RaiseForOnePass", raiseForOne80msPass, kIdleRatedRpm, kIdleRatedRpm + 5.0f},
                      MoveAtRatedCase{"RaiseForOnePassWithIdlePriority", raiseForOnePassWithIdlePriority, kIdleRatedRpm,
                                      kIdleRatedRpm + 5.0f},
                      MoveAtRatedCase{"RaiseHeld", raiseFor2s, kIdleRatedRpm + 5.0f, kIdleRatedRpm + 15.0f},
                      MoveAtRatedCase{"LowerHeld", lowerFor2s, kIdleRatedRpm - 15.0f, kIdleRatedRpm - 5.0f}),
    [](const ::testing::TestParamInfo<MoveAtRatedCase>& info) { return std::string(info.param.name); });

}  // namespace
