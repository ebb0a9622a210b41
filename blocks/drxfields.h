// CAN_DRVR: the message exchange with one DRX servo position controller on network A, for the
// catalogue (blocks/devicetypes.cpp) and for the code that canopen/ registers for it
// (canopen/drxblock.h): the seven messages the DRX sends decoded with their ages, rates and
// time-outs, the demand sent to it, the identifiers the network set-up shows, and the identity
// that the identity task reads.
#pragma once
#include <array>
#include <string_view>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace drxfields {
using namespace fields;

inline constexpr int kMessages = 7;    // received from the DRX
inline constexpr int kIdentifiers = 12;  // MSG1IDOUT .. MSG12IDOUT

inline constexpr NumberedNames<kMessages> kNewNames("NEW_MSG", "");
inline constexpr NumberedNames<kMessages> kAgeNames("MSG", "ODATA");
inline constexpr NumberedNames<kMessages> kRateNames("MSG", "DRATE");
inline constexpr NumberedNames<kIdentifiers> kIdNames("MSG", "IDOUT");

// The outputs, then the tunables and the wired inputs, then the hidden words.
inline constexpr const char* kMsg1Bools[] = {
    "DRX_SD",    "DRX_AL",     "DEMAND_SD", "DEMAND_AL", "DRV_FLT",   "POS_ERR_SD", "POS_ERR_AL",
    "FB_DIF_SD", "FB_DIF_ALM", "FB_FLT_SD", "FB_FLT_AL", "FB_RNG_1",  "FB_RNG_2",   "POS_RNG_1",
    "POS_RNG_2", "FB_OPEN_1",  "FB_OPEN_2", "FB_FAIL_1", "FB_FAIL_2",
};
inline constexpr const char* kMsg7Bools[] = {
    "EXTERN_SD", "CO_SD",    "INTERN_FLT", "IN_V_ERR",  "DMD_TRK_AL", "CO_DMD_AL",
    "DRV_OVRCT", "AN_DMD_AL", "CURR_FLT",  "DRV_SHORT", "DRV_OPEN",   "EXC_FLT",
};

inline constexpr auto kFields = [] {
  std::array<FieldDef, 3 * kMessages + 2 + kIdentifiers + 2 + 19 + 10 + 5 + 12 + 3 + 6 + 5 + 11 + 3> f{};
  int at = 0;
  for (int m = 0; m < kMessages; ++m) f[at++] = out(kNewNames.text[m], Bool);
  for (int m = 0; m < kMessages; ++m) f[at++] = out(kAgeNames.text[m], Int);
  for (int m = 0; m < kMessages; ++m) f[at++] = out(kRateNames.text[m], Real);
  f[at++] = out("MSG_TO1", Bool);
  f[at++] = out("MSG_TO2", Bool);
  for (int k = 0; k < kIdentifiers; ++k) f[at++] = out(kIdNames.text[k], Int);
  f[at++] = out("POS_RDBK", Real);
  f[at++] = out("CURENT_DMD", Real);
  for (const char* name : kMsg1Bools) f[at++] = out(name, Bool);
  for (const char* name : {"FDBK_V_1A", "FDBK_V_1B", "FDBK_V_2A", "FDBK_V_2B", "ANALOG_DMD", "COPEN_DMD", "POSN_DMD",
                           "MA_OUT", "POS_RDBK_1", "POS_RDBK_2"})
    f[at++] = out(name, Real);
  f[at++] = out("ACT_OHMS", Int);
  f[at++] = out("DRX_CAL_ST", Int);
  f[at++] = out("CAL_CMPLT", Bool);
  f[at++] = out("OP_STATUS", Int);
  f[at++] = out("ACTIVE_DMD", Bool);
  for (const char* name : kMsg7Bools) f[at++] = out(name, Bool);
  f[at++] = out("DRX", Real);
  f[at++] = out("FB_WEIGHT_1", Real);
  f[at++] = out("FB_WEIGHT_2", Real);
  for (const char* name : {"RD_ID_STAT", "VENDOR_ID", "PRODUCT_ID", "REV_NUM", "SER_NUM", "CAL_STAT_R"})
    f[at++] = out(name, Int);
  // The DRX's settings (tunables on the sheet).
  f[at++] = in("NODE_ID", Int);
  f[at++] = in("TIMEOUT1", Int);
  f[at++] = in("TIMEOUT2", Int);
  f[at++] = in("FB_1_FAIL", Bool);
  f[at++] = in("FB_2_FAIL", Bool);
  // Which DRX of the family (0 .. 3 for DRX11 .. DRX14): its receive buffer entries, transmit
  // PDOs and client SDO.
  f[at++] = in("DRX_INDEX", Int);
  // From the DRX's configuration block, its sheet and the configuration sheet.
  f[at++] = in("DMD_IN", Real);
  f[at++] = optionalIn("SD_IN", Bool);
  f[at++] = in("RST_IN", Bool);
  f[at++] = optionalIn("FBDIFF_OVR_IN", Bool);
  f[at++] = optionalIn("POSERR_OVR_IN", Bool);
  f[at++] = optionalIn("CT_ENA_IN", Bool);
  f[at++] = in("USED_IN", Bool);
  // Read by the slow-message and identity tasks.
  f[at++] = optionalIn("KP_IN", Real);
  f[at++] = optionalIn("KI_IN", Real);
  f[at++] = in("CHK_INFO_IN", Bool);
  // Bit m - 1 set while message m is timed out; the identity read request and latch.
  f[at++] = hidden("msg_timeouts", Int);
  f[at++] = hidden("id_request", Int);
  f[at++] = hidden("id_latch", Int);
  return f;
}();
// The count above matches the list: its last place holds the last field.
static_assert(std::string_view(kFields.back().name) == "id_latch");

inline constexpr auto kNewMsg = fieldRun<Field<Bool>>(kFields, kNewNames);
inline constexpr auto kAge = fieldRun<Field<Int>>(kFields, kAgeNames);
inline constexpr auto kRate = fieldRun<Field<Real>>(kFields, kRateNames);
inline constexpr auto kCobIdOut = fieldRun<Field<Int>>(kFields, kIdNames);
inline constexpr Field<Bool> kMsgTo1 = fieldOf(kFields, "MSG_TO1");
inline constexpr Field<Bool> kMsgTo2 = fieldOf(kFields, "MSG_TO2");
inline constexpr Field<Real> kPosRdbk = fieldOf(kFields, "POS_RDBK");
inline constexpr Field<Real> kCurrentDmd = fieldOf(kFields, "CURENT_DMD");
inline constexpr auto kMsg1Bit = fieldRun<Field<Bool>>(kFields, kMsg1Bools);
inline constexpr Field<Real> kFdbk1A = fieldOf(kFields, "FDBK_V_1A");
inline constexpr Field<Real> kFdbk1B = fieldOf(kFields, "FDBK_V_1B");
inline constexpr Field<Real> kFdbk2A = fieldOf(kFields, "FDBK_V_2A");
inline constexpr Field<Real> kFdbk2B = fieldOf(kFields, "FDBK_V_2B");
inline constexpr Field<Real> kAnalogDmd = fieldOf(kFields, "ANALOG_DMD");
inline constexpr Field<Real> kCopenDmd = fieldOf(kFields, "COPEN_DMD");
inline constexpr Field<Real> kPosnDmd = fieldOf(kFields, "POSN_DMD");
inline constexpr Field<Real> kMaOut = fieldOf(kFields, "MA_OUT");
inline constexpr Field<Real> kPosRdbk1 = fieldOf(kFields, "POS_RDBK_1");
inline constexpr Field<Real> kPosRdbk2 = fieldOf(kFields, "POS_RDBK_2");
inline constexpr Field<Int> kActOhms = fieldOf(kFields, "ACT_OHMS");
inline constexpr Field<Int> kCalState = fieldOf(kFields, "DRX_CAL_ST");
inline constexpr Field<Bool> kCalComplete = fieldOf(kFields, "CAL_CMPLT");
inline constexpr Field<Int> kOpStatus = fieldOf(kFields, "OP_STATUS");
inline constexpr Field<Bool> kActiveDmd = fieldOf(kFields, "ACTIVE_DMD");
inline constexpr auto kMsg7Bit = fieldRun<Field<Bool>>(kFields, kMsg7Bools);
inline constexpr Field<Real> kDrx = fieldOf(kFields, "DRX");
inline constexpr Field<Real> kFbWeight1 = fieldOf(kFields, "FB_WEIGHT_1");
inline constexpr Field<Real> kFbWeight2 = fieldOf(kFields, "FB_WEIGHT_2");
inline constexpr Field<Int> kReadStatus = fieldOf(kFields, "RD_ID_STAT");
// The identity values by sub-index of 0x1018: vendor, product, revision, serial number.
inline constexpr std::array<Field<Int>, 4> kIdentity = {fieldOf(kFields, "VENDOR_ID"), fieldOf(kFields, "PRODUCT_ID"),
                                                        fieldOf(kFields, "REV_NUM"), fieldOf(kFields, "SER_NUM")};
inline constexpr Field<Int> kCalStatR = fieldOf(kFields, "CAL_STAT_R");
inline constexpr Field<Int> kNodeId = fieldOf(kFields, "NODE_ID");
inline constexpr Field<Int> kTimeout1 = fieldOf(kFields, "TIMEOUT1");
inline constexpr Field<Int> kTimeout2 = fieldOf(kFields, "TIMEOUT2");
inline constexpr Field<Bool> kFb1Fail = fieldOf(kFields, "FB_1_FAIL");
inline constexpr Field<Bool> kFb2Fail = fieldOf(kFields, "FB_2_FAIL");
inline constexpr Field<Int> kIndex = fieldOf(kFields, "DRX_INDEX");
inline constexpr Field<Real> kDemandIn = fieldOf(kFields, "DMD_IN");
inline constexpr Field<Bool> kShutdownIn = fieldOf(kFields, "SD_IN");
inline constexpr Field<Bool> kResetIn = fieldOf(kFields, "RST_IN");
inline constexpr Field<Bool> kFbDiffOvrIn = fieldOf(kFields, "FBDIFF_OVR_IN");
inline constexpr Field<Bool> kPosErrOvrIn = fieldOf(kFields, "POSERR_OVR_IN");
inline constexpr Field<Bool> kCtEnaIn = fieldOf(kFields, "CT_ENA_IN");
inline constexpr Field<Bool> kUsedIn = fieldOf(kFields, "USED_IN");
inline constexpr Field<Real> kKpIn = fieldOf(kFields, "KP_IN");
inline constexpr Field<Real> kKiIn = fieldOf(kFields, "KI_IN");
inline constexpr Field<Bool> kCheckInfoIn = fieldOf(kFields, "CHK_INFO_IN");
inline constexpr Field<Int> kTimeouts = fieldOf(kFields, "msg_timeouts");
inline constexpr Field<Int> kIdRequest = fieldOf(kFields, "id_request");
inline constexpr Field<Int> kIdLatch = fieldOf(kFields, "id_latch");

}  // namespace drxfields
