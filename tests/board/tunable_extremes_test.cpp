// Every tunable at an end of its range at once, as a configuration may set them: the whole
// application runs on them with the drivers, the CAN stack and the turbine behind it, and the
// sanitizer build turns any undefined step (a real converted to an integer it does not fit, an
// index out of its table) into a failure.
#include <cstdint>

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

void setEveryTunable(const Case& c) {
  for (int k = 0; k < _numEEATUNE; ++k)
    *_an_tune[k].value = high(c.reals, k) ? _an_tune[k].maximum : _an_tune[k].minimum;
  for (int k = 0; k < _numEEITUNES; ++k)
    *_int_tune[k].value = high(c.integers, k) ? _int_tune[k].maximum : _int_tune[k].minimum;
  int k = 0;
  for (int r = 1; r < numDbugVar - 1; ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    if (v.type == kTypeBool && v.kind != kKindPlain) *static_cast<BoolWord*>(v.address) = high(c.booleans, k++) ? 1 : 0;
  }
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
    rig.passes10(1000);
  }
}

}  // namespace
