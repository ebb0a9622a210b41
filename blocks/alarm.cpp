// Alarm entry B_ALARM. While its condition IN is 1 and OVRD is not set, the alarm sets once the
// condition has held for DLY_TIME (the elapsed time is tested before it advances, so a delay of
// 0.1 s at 40 ms sets on the fourth pass); once set it stays set, whatever the condition does,
// until RST is 1 in a pass without the condition (or with the override). LIGHT and HORN always
// equal B_ALARM.
//
// OVRD and DLY_TIME unwired count as 0. An unwired RST counts as 1: such an alarm simply follows
// its condition, cleared as soon as the condition is gone.
#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr FieldDef kFields[] = {
    optionalIn("OVRD", Bool), out("B_ALARM", Bool),        out("LIGHT", Bool), out("HORN", Bool),
    optionalIn("DLY_TIME", Real), hidden("elapsed", Real), in("IN", Bool),     optionalIn("RST", Bool),
};
constexpr Field<Bool> kOvrd = fieldOf(kFields, "OVRD");
constexpr Field<Bool> kAlarm = fieldOf(kFields, "B_ALARM");
constexpr Field<Bool> kLight = fieldOf(kFields, "LIGHT");
constexpr Field<Bool> kHorn = fieldOf(kFields, "HORN");
constexpr Field<Real> kDelay = fieldOf(kFields, "DLY_TIME");
constexpr Field<Real> kElapsed = fieldOf(kFields, "elapsed");
constexpr Field<Bool> kIn = fieldOf(kFields, "IN");
constexpr Field<Bool> kRst = fieldOf(kFields, "RST");

void alarmStep(const BlockFrame& f) {
  BoolWord& alarm = f[kAlarm];
  float& elapsed = f[kElapsed];
  const bool overridden = f.wired(kOvrd) && f[kOvrd] != 0;
  BoolWord next = alarm;
  if (!overridden && f[kIn] == 1) {
    if (alarm == 0) {
      const float delay = f.wired(kDelay) ? f[kDelay] : 0.0f;
      if (elapsed >= delay)
        next = 1;
      else
        elapsed = elapsed + f.dt;
    }
  } else {
    elapsed = 0.0f;
    if (!f.wired(kRst) || f[kRst] == 1) next = 0;
  }
  alarm = f[kLight] = f[kHorn] = next;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_ALARM", .fields = kFields, .step = alarmStep},
};

}  // namespace

std::span<const BlockTypeDef> alarmTypes() { return kTypes; }
