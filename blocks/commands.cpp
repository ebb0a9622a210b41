// Operator command blocks. Each pass, per command: once its timer has reached the hold time LIMIT
// the block clears both OUT_n and IN_n, so a command lasts at most LIMIT; before that the timer
// advances by dt and OUT_n follows IN_n. HMI_VAL is never written.
//
// At start every output is 0 and every timer stands at LIMIT, so a command input still at 1 from
// before the start is cleared on the first pass rather than acted on.
#include "blocks/commands.h"

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxCommands = 32;

constexpr FieldDef kFields[] = {
    out("HMI_VAL", Bool),
    outEach("OUT", Bool),
    {"IN", FieldRole::Input, Bool, true, false, true},
    hiddenEach("timer", Real),
    in("LIMIT", Real),
};
constexpr EachField<Bool> kOut = fieldOf(kFields, "OUT");
constexpr EachField<Bool> kIn = fieldOf(kFields, "IN");
constexpr EachField<Real> kTimer = fieldOf(kFields, "timer");
constexpr Field<Real> kLimit = fieldOf(kFields, "LIMIT");

void commandStep(const BlockFrame& f) {
  const float limit = f[kLimit];
  for (int k = 0; k < f.repeat; ++k) {
    float& timer = f.at(kTimer, k);
    if (timer >= limit) {
      f.at(kOut, k) = 0;
      f.at(kIn, k) = 0;
    } else {
      timer = timer + f.dt;
      f.at(kOut, k) = f.at(kIn, k);
    }
  }
}

void commandStart(const BlockFrame& f) {
  const float limit = f[kLimit];
  for (int k = 0; k < f.repeat; ++k) {
    f.at(kOut, k) = 0;
    f.at(kTimer, k) = limit;
  }
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "COMMANDS", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxCommands, .step = commandStep,
     .start = commandStart},
};

}  // namespace

void commandInputWritten(const BlockFrame& f, int channel) {
  if (channel < 1 || channel > f.repeat) return;
  const int k = channel - 1;
  f.at(kTimer, k) = f.at(kIn, k) != 0 ? 0.0f : f[kLimit];
}

std::span<const BlockTypeDef> commandTypes() { return kTypes; }
