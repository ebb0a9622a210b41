// The front-panel, clock and chassis device types: their fields and positions, for the catalogue
// (blocks/devicetypes.cpp) and for the code that drivers/ registers for them.
#pragma once
#include <array>

#include "blocks/devicefields.h"
#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

// RTC: the calendar clock of the application, read each pass, with its set commands.
namespace rtcfields {
enum : int {
  kYears,      // YEARS: four digits
  kMonths,     // MONTHS
  kDays,       // DAYS
  kDayOfWeek,  // DAYOFWEEK: 1 Sunday .. 7 Saturday
  kHours,      // HOURS
  kMinutes,    // MINUTES
  kSeconds,    // SECONDS
  kMillis,     // F_SECS
  kTod,        // TOD: local time
  kFault,      // FAULT: the clock stood still
  kDst,        // DST_ACTIVE
  kYearIn,     // YEAR_IN: two digits
  kMonthIn,    // MONTH_IN
  kDayIn,      // DAY_IN
  kDowIn,      // DOW_IN
  kHourIn,     // HOUR_IN
  kMinIn,      // MIN_IN
  kSecIn,      // SEC_IN
  kSetAll,     // RST: everything at once
  kSetDate,    // SET_DATE: the date (with the time of day through SET_TIME)
  kSetTime,    // SET_TIME: the time of day
  kZone,       // ZONE: hours from UTC
  kLastMs,     // F_SECS of the last pass that changed it
  kStillPasses,  // passes since then
  kArmed,        // bit k: set operation k may run at its command's next 1
};
}  // namespace rtcfields

// KEYPAD_TARN: the front panel's keys, e-stop pushbutton and backlight.
namespace keypadfields {
inline constexpr int kKeys = 34;
enum : int {
  kEstop,          // ESTOP
  kFirstKey,       // the 34 key outputs, in the order the stretchers run
  kBrightnessOut = kFirstKey + kKeys,  // BRIGHTNESS_OUT: the backlight's level, %
  kBacklightFault,                     // DISP_BKLT_FLT
  kDelay,                              // DELAY_TIME: ms a key output stays 1 at least
  kSetPoint,                           // BRIGHT_SP: the brightness to show, %
  kEstopIn,                            // the e-stop contact as the 10 ms gather read it (0.0, 1.0)
  kLastSent,                           // the brightness last sent
  kFirstRaw,                           // per key its register bit, then per key its timer (ms)
  kFirstTimer = kFirstRaw + kKeys,
  kFieldCount = kFirstTimer + kKeys,
};
// Key outputs in stretcher order.
inline constexpr const char* kKeyNames[kKeys] = {
    "TRIP_VIEW", "MODE",   "ALARM_VIEW", "SOFT_KEY_1", "SOFT_KEY_2", "SOFT_KEY_3", "SOFT_KEY_4",
    "STOP",      "ESC",    "SCRN_L",     "SCRN_UP",    "SCRN_R",     "SCRN_DN",    "ENTER",
    "HOME",      "START",  "ADJ_UP",     "ADJ_DN",     "RESET",      "ONE",        "TWO",
    "THREE",     "FOUR",   "FIVE",       "SIX",        "SEVEN",      "EIGHT",      "NINE",
    "ZERO",      "BACK_SPACE", "DECIMAL_PT", "PLUS_MINUS", "SHIFT",  "BRIGHTNESS",
};
// The key record's slots (the driver's register and bit order) by stretcher position.
inline constexpr int kSlotOfKey[kKeys] = {1,  2,  0,  3,  4,  5,  6,  12, 13, 7,  8,  9,  10, 11, 14, 15, 16,
                                          17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 19, 31, 29, 30, 32, 33};
}  // namespace keypadfields

// CHASS_STATUS: the chassis monitors, identity and LEDs, read by a task of their own.
namespace chassisfields {
inline constexpr int kRails = 8;
enum : int {
  kCelsius,       // CELSIUS: board temperature for the pieces
  kAdcFault,      // FPGA_ADC_FLT: written by the 20 ms gather
  kCalFault,      // CAL_FLT: written by the start of the local I/O
  kFirstRail,     // PS_1_2V .. PS_24V
  kModel = kFirstRail + kRails,  // PRODUCT_MODEL
  kControlPn,     // CONTROL_PN
  kControlRev,    // CONTROL_REV
  kControlSn,     // CONTROL_SN
  kCpuSn,         // CPU_SN
  kFootprintPn,   // FOOTPRINT_PN
  kFootprintRev,  // FOOTPRINT_REV
  kRedLed,        // CPU_RED_LED
  kGreenLed,      // CPU_GREEN_LED
  kAlarmLed,      // ALARM_LED: the front alarm LED's state
  kTripLed,       // TRIP_LED: the tripped LED's state
  kRedDriven,     // the CPU LED states last driven, and whether the task has taken them over
  kGreenDriven,
  kTakenOver,
  kFieldCount,
};
}  // namespace chassisfields

namespace panelfields {

using namespace fields;

inline constexpr FieldDef kRtc[] = {
    out("YEARS", Int),     out("MONTHS", Int),    out("DAYS", Int),        out("DAYOFWEEK", Int),
    out("HOURS", Int),     out("MINUTES", Int),   out("SECONDS", Int),     out("F_SECS", Int),
    out("TOD", Time),      out("FAULT", Bool),    out("DST_ACTIVE", Bool), in("YEAR_IN", Int),
    in("MONTH_IN", Int),   in("DAY_IN", Int),     in("DOW_IN", Int),       in("HOUR_IN", Int),
    in("MIN_IN", Int),     in("SEC_IN", Int),     in("RST", Bool),         in("SET_DATE", Bool),
    in("SET_TIME", Bool),  in("ZONE", Real),      hidden("last_ms", Int),  hidden("still_passes", Int),
    hidden("armed", Int),
};
static_assert(std::size(kRtc) == rtcfields::kArmed + 1);

inline constexpr NumberedNames<keypadfields::kKeys> kRawKeyNames("raw_", "");
inline constexpr NumberedNames<keypadfields::kKeys> kKeyTimerNames("timer_", "");
inline constexpr auto kKeypad = [] {
  using namespace keypadfields;
  std::array<FieldDef, kFieldCount> f{};
  f[kEstop] = out("ESTOP", Bool);
  for (int k = 0; k < kKeys; ++k) {
    f[kFirstKey + k] = out(kKeyNames[k], Bool);
    f[kFirstRaw + k] = hidden(kRawKeyNames.text[k], Int);
    f[kFirstTimer + k] = hidden(kKeyTimerNames.text[k], Real);
  }
  f[kBrightnessOut] = out("BRIGHTNESS_OUT", Real);
  f[kBacklightFault] = out("DISP_BKLT_FLT", Bool);
  f[kDelay] = in("DELAY_TIME", Real);
  f[kSetPoint] = in("BRIGHT_SP", Int);
  f[kEstopIn] = hidden(kEstopWord, Real);
  f[kLastSent] = hidden("last_sent", Real);
  return f;
}();

inline constexpr FieldDef kChassis[] = {
    out("CELSIUS", Real),       out("FPGA_ADC_FLT", Bool), out("CAL_FLT", Bool),      out("PS_1_2V", Real),
    out("PS_1_4V", Real),       out("PS_1_8V", Real),      out("PS_3_3V", Real),      out("PS_5V", Real),
    out("PS_15V", Real),        out("PS_N15V", Real),      out("PS_24V", Real),       out("PRODUCT_MODEL", String),
    out("CONTROL_PN", Int),     out("CONTROL_REV", String), out("CONTROL_SN", Int),   out("CPU_SN", Int),
    out("FOOTPRINT_PN", Int),   out("FOOTPRINT_REV", String), in("CPU_RED_LED", Bool), in("CPU_GREEN_LED", Bool),
    in("ALARM_LED", Bool),      in("TRIP_LED", Bool),      hidden("red_driven", Bool), hidden("green_driven", Bool),
    hidden("taken_over", Bool),
};
static_assert(std::size(kChassis) == chassisfields::kFieldCount);

}  // namespace panelfields
