// The front-panel, clock and chassis device types: their fields, for the catalogue
// (blocks/devicetypes.cpp), and the handles through which the code that drivers/ registers for
// them reaches the fields.
#pragma once
#include <array>

#include "blocks/devicefields.h"
#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

// RTC: the calendar clock of the application, read each pass, with its set commands.
namespace rtcfields {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("YEARS", Int),     out("MONTHS", Int),    out("DAYS", Int),        out("DAYOFWEEK", Int),
    out("HOURS", Int),     out("MINUTES", Int),   out("SECONDS", Int),     out("F_SECS", Int),
    out("TOD", Time),      out("FAULT", Bool),    out("DST_ACTIVE", Bool), in("YEAR_IN", Int),
    in("MONTH_IN", Int),   in("DAY_IN", Int),     in("DOW_IN", Int),       in("HOUR_IN", Int),
    in("MIN_IN", Int),     in("SEC_IN", Int),     in("RST", Bool),         in("SET_DATE", Bool),
    in("SET_TIME", Bool),  in("ZONE", Real),      hidden("last_ms", Int),  hidden("still_passes", Int),
    hidden("armed", Int),
};
inline constexpr Field<Int> kYears = fieldOf(kFields, "YEARS");  // four digits
inline constexpr Field<Int> kMonths = fieldOf(kFields, "MONTHS");
inline constexpr Field<Int> kDays = fieldOf(kFields, "DAYS");
inline constexpr Field<Int> kDayOfWeek = fieldOf(kFields, "DAYOFWEEK");  // 1 Sunday .. 7 Saturday
inline constexpr Field<Int> kHours = fieldOf(kFields, "HOURS");
inline constexpr Field<Int> kMinutes = fieldOf(kFields, "MINUTES");
inline constexpr Field<Int> kSeconds = fieldOf(kFields, "SECONDS");
inline constexpr Field<Int> kMillis = fieldOf(kFields, "F_SECS");
inline constexpr Field<Time> kTod = fieldOf(kFields, "TOD");      // local time
inline constexpr Field<Bool> kFault = fieldOf(kFields, "FAULT");  // the clock stood still
inline constexpr Field<Bool> kDst = fieldOf(kFields, "DST_ACTIVE");
inline constexpr Field<Int> kYearIn = fieldOf(kFields, "YEAR_IN");  // two digits
inline constexpr Field<Int> kMonthIn = fieldOf(kFields, "MONTH_IN");
inline constexpr Field<Int> kDayIn = fieldOf(kFields, "DAY_IN");
inline constexpr Field<Int> kDowIn = fieldOf(kFields, "DOW_IN");
inline constexpr Field<Int> kHourIn = fieldOf(kFields, "HOUR_IN");
inline constexpr Field<Int> kMinIn = fieldOf(kFields, "MIN_IN");
inline constexpr Field<Int> kSecIn = fieldOf(kFields, "SEC_IN");
inline constexpr Field<Bool> kSetAll = fieldOf(kFields, "RST");         // everything at once
inline constexpr Field<Bool> kSetDate = fieldOf(kFields, "SET_DATE");   // the date (the time through SET_TIME)
inline constexpr Field<Bool> kSetTime = fieldOf(kFields, "SET_TIME");   // the time of day
inline constexpr Field<Real> kZone = fieldOf(kFields, "ZONE");          // hours from UTC
inline constexpr Field<Int> kLastMs = fieldOf(kFields, "last_ms");      // F_SECS of the last pass that changed it
inline constexpr Field<Int> kStillPasses = fieldOf(kFields, "still_passes");  // passes since then
inline constexpr Field<Int> kArmed = fieldOf(kFields, "armed");  // bit k: set operation k may run at its next 1
}  // namespace rtcfields

// KEYPAD_TARN: the front panel's keys, e-stop pushbutton and backlight.
namespace keypadfields {
using namespace fields;
inline constexpr int kKeys = 34;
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
inline constexpr NumberedNames<kKeys> kRawKeyNames("raw_", "");
inline constexpr NumberedNames<kKeys> kKeyTimerNames("timer_", "");

// The e-stop, the key outputs, the backlight, then per key its register bit and its timer.
inline constexpr auto kFields = [] {
  std::array<FieldDef, 1 + kKeys + 6 + 2 * kKeys> f{};
  int at = 0;
  f[at++] = out("ESTOP", Bool);
  for (int k = 0; k < kKeys; ++k) f[at++] = out(kKeyNames[k], Bool);
  f[at++] = out("BRIGHTNESS_OUT", Real);
  f[at++] = out("DISP_BKLT_FLT", Bool);
  f[at++] = in("DELAY_TIME", Real);
  f[at++] = in("BRIGHT_SP", Int);
  f[at++] = hidden(kEstopWord, Real);
  f[at++] = hidden("last_sent", Real);
  for (int k = 0; k < kKeys; ++k) f[at++] = hidden(kRawKeyNames.text[k], Int);
  for (int k = 0; k < kKeys; ++k) f[at++] = hidden(kKeyTimerNames.text[k], Real);
  return f;
}();
inline constexpr Field<Bool> kEstop = fieldOf(kFields, "ESTOP");
inline constexpr auto kKey = fieldRun<Field<Bool>>(kFields, kKeyNames);  // in stretcher order
inline constexpr Field<Real> kBrightnessOut = fieldOf(kFields, "BRIGHTNESS_OUT");  // the backlight's level, %
inline constexpr Field<Bool> kBacklightFault = fieldOf(kFields, "DISP_BKLT_FLT");
inline constexpr Field<Real> kDelay = fieldOf(kFields, "DELAY_TIME");  // ms a key output stays 1 at least
inline constexpr Field<Int> kSetPoint = fieldOf(kFields, "BRIGHT_SP");  // the brightness to show, %
inline constexpr Field<Real> kEstopIn = fieldOf(kFields, kEstopWord);  // as the 10 ms gather read it (0.0, 1.0)
inline constexpr Field<Real> kLastSent = fieldOf(kFields, "last_sent");  // the brightness last sent
inline constexpr auto kRaw = fieldRun<Field<Int>>(kFields, kRawKeyNames);       // the key's register bit
inline constexpr auto kTimer = fieldRun<Field<Real>>(kFields, kKeyTimerNames);  // ms
}  // namespace keypadfields

// CHASS_STATUS: the chassis monitors, identity and LEDs, read by a task of their own.
namespace chassisfields {
using namespace fields;
inline constexpr int kRails = 8;
inline constexpr const char* kRailNames[kRails] = {"PS_1_2V", "PS_1_4V", "PS_1_8V", "PS_3_3V",
                                                   "PS_5V",   "PS_15V",  "PS_N15V", "PS_24V"};
inline constexpr FieldDef kFields[] = {
    out("CELSIUS", Real),       out("FPGA_ADC_FLT", Bool), out("CAL_FLT", Bool),      out(kRailNames[0], Real),
    out(kRailNames[1], Real),   out(kRailNames[2], Real),  out(kRailNames[3], Real),  out(kRailNames[4], Real),
    out(kRailNames[5], Real),   out(kRailNames[6], Real),  out(kRailNames[7], Real),  out("PRODUCT_MODEL", String),
    out("CONTROL_PN", Int),     out("CONTROL_REV", String), out("CONTROL_SN", Int),   out("CPU_SN", Int),
    out("FOOTPRINT_PN", Int),   out("FOOTPRINT_REV", String), in("CPU_RED_LED", Bool), in("CPU_GREEN_LED", Bool),
    in("ALARM_LED", Bool),      in("TRIP_LED", Bool),      hidden("red_driven", Bool), hidden("green_driven", Bool),
    hidden("taken_over", Bool),
};
inline constexpr Field<Real> kCelsius = fieldOf(kFields, "CELSIUS");  // board temperature for the pieces
inline constexpr auto kRail = fieldRun<Field<Real>>(kFields, kRailNames);
inline constexpr Field<String> kModel = fieldOf(kFields, "PRODUCT_MODEL");
inline constexpr Field<Int> kControlPn = fieldOf(kFields, "CONTROL_PN");
inline constexpr Field<String> kControlRev = fieldOf(kFields, "CONTROL_REV");
inline constexpr Field<Int> kControlSn = fieldOf(kFields, "CONTROL_SN");
inline constexpr Field<Int> kCpuSn = fieldOf(kFields, "CPU_SN");
inline constexpr Field<Int> kFootprintPn = fieldOf(kFields, "FOOTPRINT_PN");
inline constexpr Field<String> kFootprintRev = fieldOf(kFields, "FOOTPRINT_REV");
inline constexpr Field<Bool> kRedLed = fieldOf(kFields, "CPU_RED_LED");
inline constexpr Field<Bool> kGreenLed = fieldOf(kFields, "CPU_GREEN_LED");
inline constexpr Field<Bool> kAlarmLed = fieldOf(kFields, "ALARM_LED");  // the front alarm LED's state
inline constexpr Field<Bool> kTripLed = fieldOf(kFields, "TRIP_LED");    // the tripped LED's state
// The CPU LED states last driven, and whether the task has taken them over.
inline constexpr Field<Bool> kRedDriven = fieldOf(kFields, "red_driven");
inline constexpr Field<Bool> kGreenDriven = fieldOf(kFields, "green_driven");
inline constexpr Field<Bool> kTakenOver = fieldOf(kFields, "taken_over");
}  // namespace chassisfields
