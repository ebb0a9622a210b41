// Every tunable at an end of its range at once, as a configuration may set them: the whole
// application runs on them with the drivers, the CAN stack and the turbine behind it, and the
// sanitizer build turns any undefined step (a real converted to an integer it does not fit, an
// index out of its table) into a failure.
#include <cstdint>

#include "data/sideeffects.h"
#include "data/vartables.h"
#include "tests/support/board_rig.h"

namespace {

using board::BoardRig;
using board::RigOptions;

enum class End { Low, High, Alternate };

struct Case {
  const char* name;
  End reals;
  End integers;
  End booleans;
};

bool high(End e, int k) { return e == End::High || (e == End::Alternate && k % 2 == 1); }

// Written as the service writer writes a tunable: the value, then what its write sets off (a lag's
// coefficient, a command's timer).
void setEveryTunable(const Case& c) {
  int reals = 0, integers = 0, booleans = 0;
  for (int r = 1; r < numDbugVar - 1; ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    if (v.kind == kKindPlain) continue;
    void* address = nullptr;
    if (v.type == kTypeReal) {
      auto* range = static_cast<RealTunableRange*>(v.address);
      *range->value = high(c.reals, reals++) ? range->maximum : range->minimum;
      address = range->value;
    } else if (v.type == kTypeInt) {
      auto* range = static_cast<IntTunableRange*>(v.address);
      *range->value = high(c.integers, integers++) ? range->maximum : range->minimum;
      address = range->value;
    } else if (v.type == kTypeBool) {
      address = v.address;
      *static_cast<BoolWord*>(address) = high(c.booleans, booleans++) ? 1 : 0;
    }
    if (address != nullptr && v.kind == kKindTunableSideEffect) special_case_tune(address);
  }
  EXPECT_EQ(reals, _numEEATUNE);
  EXPECT_EQ(integers, _numEEITUNES);
}

TEST(TunableExtremes, TheControllerRunsWithEveryTunableAtAnEndOfItsRange) {
  const Case cases[] = {
      {"all low", End::Low, End::Low, End::Low},
      {"all high", End::High, End::High, End::High},
      {"reals high, the rest low", End::High, End::Low, End::Low},
      {"reals low, the rest high", End::Low, End::High, End::High},
      {"alternating", End::Alternate, End::Alternate, End::Alternate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigOptions options;
    options.turbine = true;
    options.canNetworks = true;
    BoardRig rig(options);
    rig.passes10(50);
    setEveryTunable(c);
    // Ten seconds, every group released on time: 2,000 ticks of 5 ms.
    const int tens = rig.app().passes(board::kR10), slowest = rig.app().passes(board::kR160);
    for (int t = 0; t < 2000; ++t) rig.tick();
    EXPECT_EQ(rig.app().passes(board::kR10) - tens, 1000);
    EXPECT_NEAR(rig.app().passes(board::kR160) - slowest, 62.5, 0.5);
  }
}

}  // namespace
