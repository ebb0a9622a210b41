// Sequential charts: the step, which decides each pass which of its transitions fires (the step
// flags themselves move only at the end of the pass), and the qualified action that supplies
// conditions and timed or stored actions.
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxTransitions = 10;
constexpr int kMaxResets = 16;

// TRAN and COND alternate in the frame: with two repetitions the order is SFC_STEP 0, TRAN_1 1,
// COND_1 2, TRAN_2 3, COND_2 4, remain 5, ACTIVETIME 6.
constexpr FieldDef kStepFields[] = {
    out("SFC_STEP", Bool),
    outEach("TRAN", Bool),
    inEach("COND", Bool),
    hidden("remain", Bool),
    out("ACTIVETIME", Real),
};
constexpr Field<Bool> kFlag = fieldOf(kStepFields, "SFC_STEP");
constexpr EachField<Bool> kTran = fieldOf(kStepFields, "TRAN");
constexpr EachField<Bool> kCond = fieldOf(kStepFields, "COND");
constexpr Field<Bool> kRemain = fieldOf(kStepFields, "remain");
constexpr Field<Real> kActiveTime = fieldOf(kStepFields, "ACTIVETIME");

// Reads the step flag but never writes it, so the flag stays steady for the whole pass. At most
// one transition fires: when several conditions are 1, the lowest-numbered wins. An inactive step
// clears its transitions, its remain word and its active time.
void stepStep(const BlockFrame& f) {
  const int n = f.repeat;
  const bool active = f[kFlag] == 1;
  BoolWord& remain = f[kRemain];
  int fired = -1;
  if (active)
    for (int k = 0; k < n && fired < 0; ++k)
      if (f.at(kCond, k) == 1) fired = k;
  for (int k = 0; k < n; ++k) f.at(kTran, k) = k == fired ? 1 : 0;
  remain = active && fired < 0 ? 1 : 0;
  float& activeTime = f[kActiveTime];
  // The pass in which a transition fires still adds its dt; the time returns to 0 on the first
  // pass that finds the flag off.
  activeTime = active ? activeTime + f.dt : 0.0f;
}

constexpr FieldDef kActionFields[] = {
    out("B_ACTION", Bool),
    hidden("q", Bool),
    hidden("s", Bool),
    hidden("reserved_1", Bool),
    hidden("reserved_2", Bool),
    out("ACT_OUT", Int),
    in("ACT_Q", Int),
    out("E_TIME", Real),
    out("R_TIME", Real),
    optionalIn("D_TIME", Real),
    inEach("IN", Bool),
    optionalIn("RST_1", Bool),
    optionalIn("RST_2", Bool),
    optionalIn("RST_3", Bool),
    optionalIn("RST_4", Bool),
    optionalIn("RST_5", Bool),
    optionalIn("RST_6", Bool),
    optionalIn("RST_7", Bool),
    optionalIn("RST_8", Bool),
    optionalIn("RST_9", Bool),
    optionalIn("RST_10", Bool),
    optionalIn("RST_11", Bool),
    optionalIn("RST_12", Bool),
    optionalIn("RST_13", Bool),
    optionalIn("RST_14", Bool),
    optionalIn("RST_15", Bool),
    optionalIn("RST_16", Bool),
};
constexpr Field<Bool> kOut = fieldOf(kActionFields, "B_ACTION");
constexpr Field<Bool> kQ = fieldOf(kActionFields, "q");
constexpr Field<Bool> kS = fieldOf(kActionFields, "s");
constexpr Field<Int> kActOut = fieldOf(kActionFields, "ACT_OUT");
constexpr Field<Int> kActQ = fieldOf(kActionFields, "ACT_Q");
constexpr Field<Real> kETime = fieldOf(kActionFields, "E_TIME");
constexpr Field<Real> kRTime = fieldOf(kActionFields, "R_TIME");
constexpr Field<Real> kDTime = fieldOf(kActionFields, "D_TIME");
// The resets stand after the repeated IN, so their positions shift with the repetition count: with
// three inputs RST_1 sits at 13, behind IN_1 to IN_3 at 10 to 12.
constexpr auto kRst = fieldRun<Field<Bool>>(kActionFields, NumberedNames<kMaxResets>("RST_", ""));
constexpr EachField<Bool> kIn = fieldOf(kActionFields, "IN");

// A view onto the frame's words with no state of its own. The word q means "time is up" for the
// timed qualifiers but holds the previous input for P; s remembers a stored request.
struct Action {
  const BlockFrame& f;
  BoolWord& out() const { return f[kOut]; }
  BoolWord& q() const { return f[kQ]; }
  BoolWord& s() const { return f[kS]; }
  float& elapsed() const { return f[kETime]; }

  // The timer of the delayed and limited qualifiers.
  void run(float t) const {
    // The test comes before the increment, so q rises one pass after the time is reached. With t =
    // 1.0 and dt = 0.5, elapsed reads 0.5, then 1.0, and q turns 1 on the third pass; with t = 0
    // it is 1 at once.
    if (elapsed() >= t)
      q() = 1;
    else
      elapsed() = elapsed() + f.dt;
    // Trims the overshoot of the last step, and a D_TIME lowered while running, so the remaining
    // time does not go negative.
    if (elapsed() > t) elapsed() = t;
    f[kRTime] = t - elapsed();
  }
  void stop(float t) const {
    q() = 0;
    elapsed() = 0.0f;
    f[kRTime] = t - elapsed();
  }
};

void actionStep(const BlockFrame& f) {
  const Action a{f};
  bool in = false, rst = false;
  for (int k = 0; k < f.repeat; ++k) in = in || f.at(kIn, k) != 0;
  for (const Field<Bool> r : kRst) rst = rst || (f.wired(r) && f[r] != 0);
  const std::int32_t q = f[kActQ];
  const float t = f.wired(kDTime) ? f[kDTime] : 0.0f;
  if (q < 1 || q > 8) {
    f[kActOut] = 0;  // an invalid qualifier freezes the action
    return;
  }
  auto timedByInput = [&] {
    if (in && !rst)
      a.run(t);
    else
      a.stop(t);
  };
  // Once s is set, the timer keeps running after the inputs drop, and only a reset stops it.
  auto storedTimer = [&] {
    if (rst) {
      a.s() = 0;
      a.stop(t);
    } else if (in) {
      a.s() = 1;
      a.run(t);
    } else if (a.s() == 1) {
      a.run(t);
    } else {
      a.stop(t);
    }
  };
  switch (q) {
    case 1:  // N
      a.out() = in && !rst ? 1 : 0;
      break;
    case 2:  // S
      if (rst)
        a.out() = 0;
      else if (in)
        a.out() = 1;
      break;
    case 3:  // L
      timedByInput();
      // The late rise of q gives the full limit: at t = 1.0 and dt = 0.5 the output is on for two
      // passes and off from the third.
      a.out() = !in || rst ? 0 : (a.q() ? 0 : 1);
      break;
    case 4:  // D
      timedByInput();
      a.out() = a.q();
      break;
    case 5:  // P
      a.out() = in && !rst && a.q() == 0 ? 1 : 0;
      // Recorded even under reset, so releasing a reset while the input is still on gives no late
      // pulse.
      a.q() = in ? 1 : 0;
      break;
    case 6:  // SD
      storedTimer();
      a.out() = a.q();
      break;
    case 7:  // DS
      timedByInput();
      // The input must last through the delay to set the output; after that its loss changes
      // nothing and only a reset clears it.
      if (rst)
        a.out() = 0;
      else if (a.q() == 1)
        a.out() = 1;
      break;
    case 8:  // SL
      storedTimer();
      // After the limit expires s and q both stay 1, so a new input cannot start another period
      // until a reset.
      a.out() = a.s() == 1 ? (a.q() ? 0 : 1) : 0;
      break;
  }
  f[kActOut] = q;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "SFC_STEP",
     .fields = kStepFields,
     .minRepeat = 1,
     .maxRepeat = kMaxTransitions,
     .step = stepStep,
     .kind = BlockKind::ChartStep},
    {.name = "B_ACTION", .fields = kActionFields, .minRepeat = 1, .maxRepeat = 255, .step = actionStep},
};

}  // namespace

std::span<const BlockTypeDef> chartTypes() { return kTypes; }
