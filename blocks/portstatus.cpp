// P_STAT, the link supervision of one CAN port (PORT, a constant of the instance): while this
// controller is in charge, every pass without a new received frame adds the group period in
// milliseconds to two silence times; LNK_ALM is set once the first reaches A_TIMEOUT, LNK_ERR once
// the second reaches E_TIMEOUT, and a new frame sets both times back to 0. The block never clears
// its flags: a reset input RST of 1 clears LNK_ALM and LNK_ERR before the pass. BKUP_ERR is 1
// after every pass, and the count is remembered whether or not this controller is in charge.
//
// The silence times stop growing at an hour: far past any time-out, and never near the end of
// the integer range, however long a network stays silent.
#include <cmath>
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/portstatus.h"
#include "data/vartables.h"
#include "executive/runwords.h"

namespace {

using namespace fields;

PortFrameCount frameCountSource = nullptr;

constexpr std::int32_t kLongestSilenceMs = 3600000;

constexpr FieldDef kFields[] = {
    out("LNK_ALM", Bool),   out("LNK_ERR", Bool),       out("BKUP_ERR", Bool),     in("A_TIMEOUT", Int),
    in("E_TIMEOUT", Int),   in("PORT", Int),            hidden("last_count", Int), hidden("alarm_ms", Int),
    hidden("error_ms", Int), optionalIn("RST", Bool),
};
constexpr Field<Bool> kAlarm = fieldOf(kFields, "LNK_ALM");
constexpr Field<Bool> kError = fieldOf(kFields, "LNK_ERR");
constexpr Field<Bool> kBackup = fieldOf(kFields, "BKUP_ERR");
constexpr Field<Int> kAlarmTimeout = fieldOf(kFields, "A_TIMEOUT");
constexpr Field<Int> kErrorTimeout = fieldOf(kFields, "E_TIMEOUT");
constexpr Field<Int> kPort = fieldOf(kFields, "PORT");
constexpr Field<Int> kLastCount = fieldOf(kFields, "last_count");
constexpr Field<Int> kAlarmMs = fieldOf(kFields, "alarm_ms");
constexpr Field<Int> kErrorMs = fieldOf(kFields, "error_ms");
constexpr Field<Bool> kRst = fieldOf(kFields, "RST");

std::int32_t grown(std::int32_t silence, std::int32_t passMs) {
  return silence >= kLongestSilenceMs - passMs ? kLongestSilenceMs : silence + passMs;
}

void portStatusStep(const BlockFrame& f) {
  BoolWord& alarm = f[kAlarm];
  BoolWord& error = f[kError];
  if (f.wired(kRst) && f[kRst] == 1) alarm = error = 0;
  const std::int32_t count = frameCountSource ? frameCountSource(f[kPort]) : 0;
  std::int32_t& last = f[kLastCount];
  std::int32_t& alarmMs = f[kAlarmMs];
  std::int32_t& errorMs = f[kErrorMs];
  if (VmeMasterController == 1) {
    if (count == last) {
      const auto passMs = static_cast<std::int32_t>(std::lround(f.dt * 1000.0f));
      alarmMs = grown(alarmMs, passMs);
      errorMs = grown(errorMs, passMs);
      if (alarmMs >= f[kAlarmTimeout]) alarm = 1;
      if (errorMs >= f[kErrorTimeout]) error = 1;
    } else {
      alarmMs = errorMs = 0;
    }
  }
  f[kBackup] = 1;
  last = count;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "P_STAT", .fields = kFields, .step = portStatusStep},
};

}  // namespace

void setPortFrameCountSource(PortFrameCount source) { frameCountSource = source; }

std::span<const BlockTypeDef> portStatusTypes() { return kTypes; }
