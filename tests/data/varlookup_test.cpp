/*
 * Checks the lookup from a full variable name to its type, value address and rate group, and the
 * way back from a record's address to its name, against the small application in the fixture
 * tables. Two case tables cover names that are found and names that are refused, and the splitting
 * of a name into sheet and rest is tested separately, down to the longest parts it takes. The last
 * test joins both directions: it names each real record from its address, then looks that name up
 * and expects the record's own value.
 */
#include "data/varlookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/data/fixture_tables.h"

namespace {

// These two stand in the outputs before a lookup. The refusal test compares them by address, so a
// failed lookup that still wrote an output would be noticed.
const char* const kUntouchedRateGroup = "untouched";
int untouchedValue;

struct LookupCase {
  const char* name;
  // Zero accepts whatever type the record has and receives it. A letter demands that type, and on
  // a mismatch the call gives -3 and leaves the letter as it was.
  char typeIn;
  // Nonzero asks for write access, which -4 refuses, even for the tunable R_SP_1. The type is
  // judged first: HSS_BUS asked for as 'I' with 1 gives -3, not -4.
  std::int32_t writable;
  // 1 is found, -2 an unknown or malformed name, -3 a wrong type or a tunable with a side effect,
  // -4 refused access.
  std::int32_t result;
  char typeOut;
  const void* value;      // expected value address when found
  const char* rateGroup;  // expected rate group when found
};

TEST(GetDbugAddress, FindsVariablesOfEveryKindAndOuterName) {
  // An instance's place in UserBlockNames, counted from 1, gives its inner sheet. IFACE_KB7.KB7_UB
  // is second, so its KB7_STAT.TMO is found on _ub2, where the record leads through _an_tune[3] to
  // mr_r[9]. A pin goes through UserBlockOutputMappings instead: AI_EVENT.EXH_PRESS.ALM_LVL1_OUT
  // becomes _ub1.ALARM_LVL1.B_NAME, which is mr_b[10].
  const LookupCase cases[] = {
      {"ACCEL.ACCEL_HOLD.HSS_BUS", 0, 0, 1, 'A', &mr_r[0], "_R10"},
      {"ACCEL.ACCEL_HOLD.SEL_1", 'B', 0, 1, 'B', &mr_b[0], "_R10"},
      {"ACCEL.ACCEL_TS.TIME", 0, 0, 1, 'T', &mr_t[0], "_R10"},
      // Tunables: the value element, never the range record.
      {"ACCEL.ACCEL_HOLD.SEL_2", 0, 0, 1, 'B', &mr_b[1], "_R10"},
      {"ACCEL_CTRL.ACCEL_EN.R_SP_1", 'A', 0, 1, 'A', &mr_r[3], "_R20"},
      {"ACCEL_CTRL.ACCEL_EN.SEL_IDX", 0, 0, 1, 'I', &mr_i[0], "_R20"},
      {"ACCEL_CTRL.ACCEL_EN.HOLD_TM", 0, 0, 1, 'T', &mr_t[1], "_R20"},
      {"ACCEL_CTRL.ACCEL_EN.A_NAME", 'C', 0, 1, 'C', mr_c[0], "_R20"},
      {"ACCEL_CTRL.NET_CFG.IP_ADDR", 0, 0, 1, 'U', &mr_i[1], "_RNone"},
      {"_APP_VARS.App Name", 0, 0, 1, 'C', fixture::appName, ""},
      {"_SYS_VARS.Product Name", 0, 0, 1, 'C', fixture::productName, ""},
      // Pins of a user-block instance; the pin reading wins over the instance reading.
      {"AI_EVENT.EXH_PRESS.ALM_LVL1_OUT", 0, 0, 1, 'B', &mr_b[10], "_R40"},
      {"AI_EVENT.EXH_PRESS.USE_SP1_IN", 0, 0, 1, 'B', &mr_b[11], "_R40"},
      {"IFACE_KB7.KB7_UB.KB7_OK", 0, 0, 1, 'B', &mr_b[12], "_R160"},
      // Inner names below an instance name.
      {"AI_EVENT.EXH_PRESS.ALARM_LVL1.B_NAME", 0, 0, 1, 'B', &mr_b[10], "_R40"},
      {"IFACE_KB7.KB7_UB.KB7_STAT.TMO", 'A', 0, 1, 'A', &mr_r[9], "_R160"},
      {"_ub1.USE_SP1.IN", 0, 0, 1, 'B', &mr_b[11], "_R40"},
      // Percent mappings lead to the feeding variable, or to the pin itself.
      {"%CNFG_CAN1.DRVR_SDS.IN_1", 0, 0, 1, 'B', &mr_b[9], "_R80"},
      {"%CNFG_CAN1.DRVR_SDS.IN_4", 0, 0, 1, 'B', &mr_b[8], "_R80"},
      {"CNFG_CAN1.DRVR_SDS.IN_1", 0, 0, 1, 'B', &mr_b[7], "_R80"},
      // The nested instance: below its name the enclosing instance's sheet is searched.
      {"IFACE_KB7.KB7_UB.KB7_DATA.RX.COUNT", 0, 0, -2, 0, nullptr, nullptr},
      {"_ub3.RX.COUNT", 0, 0, 1, 'I', &mr_i[3], "_R160"},
      // A signal of a sheet not written yet, in storage of its own.
      {"IFACE_IN_VLV.AUX_USE.A_NAME", 'A', 0, 1, 'A', &fixture::pendingLimit, "_R20"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    char type = c.typeIn;
    void* value = &untouchedValue;
    const char* rateGroup = kUntouchedRateGroup;
    EXPECT_EQ(get_dbug_address(c.name, &type, c.writable, &value, &rateGroup), c.result);
    EXPECT_EQ(type, c.typeOut);
    // The nested-instance case in this table expects -2 and has no address or group to compare.
    if (c.result == 1) {
      EXPECT_EQ(value, c.value);
      EXPECT_STREQ(rateGroup, c.rateGroup);
    }
  }
}

TEST(GetDbugAddress, RefusesWrongTypeKindOrAccessAndUnknownNames) {
  // The sheet here has 70 characters and the rest 161, against the 63 and 147 that the split test
  // below shows to be the longest accepted. The third name is too long only in the part after the
  // instance name.
  const std::string longSheet = std::string(70, 'S') + ".ACCEL_HOLD.HSS_BUS";
  const std::string longRest = "ACCEL.ACCEL_HOLD." + std::string(150, 'F');
  const std::string beyondInstance = "AI_EVENT.EXH_PRESS." + std::string(300, 'X');
  const LookupCase cases[] = {
      // The type is reported even when the lookup then fails.
      {"ACCEL.ACCEL_HOLD.HSS_BUS", 'B', 0, -3, 'B', nullptr, nullptr},
      {"ACCEL_CTRL.ACC_LAG.LAG_TAU", 0, 0, -3, 'A', nullptr, nullptr},
      {"ACCEL_CTRL.CMD.IN_1", 'B', 0, -3, 'B', nullptr, nullptr},
      {"ACCEL.ACCEL_HOLD.HSS_BUS", 0, 1, -4, 'A', nullptr, nullptr},
      {"ACCEL_CTRL.ACCEL_EN.R_SP_1", 'A', 1, -4, 'A', nullptr, nullptr},
      {"ACCEL.ACCEL_HOLD.HSS_BUS", 'I', 1, -3, 'I', nullptr, nullptr},
      {"ACCEL_HOLD", 0, 0, -2, 0, nullptr, nullptr},
      {".ACCEL_HOLD.HSS_BUS", 0, 0, -2, 0, nullptr, nullptr},
      {"ACCEL.", 0, 0, -2, 0, nullptr, nullptr},
      {"", 0, 0, -2, 0, nullptr, nullptr},
      {"NOSHEET.ACCEL_HOLD.HSS_BUS", 0, 0, -2, 0, nullptr, nullptr},
      {"accel.ACCEL_HOLD.HSS_BUS", 0, 0, -2, 0, nullptr, nullptr},
      {"ACCEL.ACCEL_HOLD.NOFIELD", 0, 0, -2, 0, nullptr, nullptr},
      {"ACCEL_CTRL.ACCEL_HOLD.HSS_BUS", 0, 0, -2, 0, nullptr, nullptr},  // another sheet's
      {"AI_EVENT.EXH_PRESS.USE_SP1", 0, 0, -2, 0, nullptr, nullptr},     // a pin's prefix
      {"AI_EVENT.EXH_PRESS.", 0, 0, -2, 0, nullptr, nullptr},
      {"CNFG_CAN1.ACT_RATE", 0, 0, -2, 0, nullptr, nullptr},
      // A pending signal: the type checked, never a tunable, only its full name.
      {"IFACE_IN_VLV.AUX_USE.A_NAME", 'B', 0, -3, 'B', nullptr, nullptr},
      {"IFACE_IN_VLV.AUX_USE.A_NAME", 0, 1, -4, 'A', nullptr, nullptr},
      {"IFACE_IN_VLV.AUX_USE", 0, 0, -2, 0, nullptr, nullptr},
      // Parts longer than the lookup's buffers are refused, not cut or overrun.
      {longSheet.c_str(), 0, 0, -2, 0, nullptr, nullptr},
      {longRest.c_str(), 0, 0, -2, 0, nullptr, nullptr},
      {beyondInstance.c_str(), 0, 0, -2, 0, nullptr, nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    char type = c.typeIn;
    void* value = &untouchedValue;
    const char* rateGroup = kUntouchedRateGroup;
    EXPECT_EQ(get_dbug_address(c.name, &type, c.writable, &value, &rateGroup), c.result);
    EXPECT_EQ(type, c.typeOut);
    // A refusal leaves the value and rate group as they were passed in, so a caller must go by the
    // result. The type is different: it may already be filled, as when HSS_BUS returns -4 with
    // 'A'.
    EXPECT_EQ(value, &untouchedValue);
    EXPECT_EQ(rateGroup, kUntouchedRateGroup);
  }
}

struct SplitCase {
  std::string name;
  std::int32_t result;
  const char* sheet;
  const char* rest;
};

TEST(ParseCatBlkFld, SplitsAtTheSheetAndKeepsPartsWithinTheirBuffers) {
  // The longest parts that still split; one character more in either gives 0. Both strings need
  // names because the cases keep their c_str() pointers, which must stay valid through the loop.
  const std::string sheet63(63, 'S');
  const std::string rest147(147, 'R');
  // An instance name is replaced by its inner sheet, and the limit on the rest then applies to
  // what follows it. A name with a percent sign is replaced only if a mapping exists; otherwise
  // the sign stays part of the sheet, as in %UNMAPPED.
  const SplitCase cases[] = {
      {"ACCEL.ACCEL_HOLD.HSS_BUS", 1, "ACCEL", "ACCEL_HOLD.HSS_BUS"},
      {"AI_EVENT.EXH_PRESS.ALM_LVL1_OUT", 1, "_ub1", "ALARM_LVL1.B_NAME"},
      {"AI_EVENT.EXH_PRESS.ALARM_LVL1.B_NAME", 1, "_ub1", "ALARM_LVL1.B_NAME"},
      {"IFACE_KB7.KB7_UB.KB7_DATA.RX.COUNT", 1, "_ub2", "KB7_DATA.RX.COUNT"},
      {"%CNFG_CAN1.DRVR_SDS.IN_1", 1, "DRVR_SCALE", "SDDRV_HP.B_NAME"},
      {"%UNMAPPED.X", 1, "%UNMAPPED", "X"},
      {"NOPOINT", 0, "", ""},
      {".X", 0, "", ""},
      {"X.", 0, "", ""},
      {"AI_EVENT.EXH_PRESS.", 0, "", ""},
      {sheet63 + "." + rest147, 1, sheet63.c_str(), rest147.c_str()},
      {sheet63 + "S." + rest147, 0, "", ""},
      {sheet63 + "." + rest147 + "R", 0, "", ""},
      {"AI_EVENT.EXH_PRESS." + rest147, 1, "_ub1", rest147.c_str()},
      {"AI_EVENT.EXH_PRESS." + rest147 + "R", 0, "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    char sheet[kSheetPartBytes];
    char rest[kRestPartBytes];
    // Filling the buffers first proves that a failed split writes two empty strings, rather than
    // leaving whatever the stack held.
    std::memset(sheet, '#', sizeof sheet);
    std::memset(rest, '#', sizeof rest);
    EXPECT_EQ(parseCatBlkFld(c.name.c_str(), sheet, rest), c.result);
    EXPECT_STREQ(sheet, c.sheet);
    EXPECT_STREQ(rest, c.rest);
  }
}

struct NameCase {
  const void* address;
  const char* name;
};

// The search compares the address a record holds, so a range record finds its tunable. zedDate is
// held by two records, ZEDfile1 Date and ZEDfile2 Date, and the lower one gives the name. The
// result is 0 even when nothing matches, which leaves the empty name as the only sign of a miss.
TEST(GetBlockName, NamesTheLowestRecordHoldingTheAddress) {
  const NameCase cases[] = {
      {&mr_r[0], "ACCEL.ACCEL_HOLD.HSS_BUS"},
      {&mr_b[1], "ACCEL.ACCEL_HOLD.SEL_2"},
      {&_an_tune[0], "ACCEL_CTRL.ACCEL_EN.R_SP_1"},
      {&_int_tune[0], "ACCEL_CTRL.ACCEL_EN.SEL_IDX"},
      {&_tmr_tune[0], "ACCEL_CTRL.ACCEL_EN.HOLD_TM"},
      {&_an_tune[1], "ACCEL_CTRL.ACC_LAG.LAG_TAU"},
      {&mr_i[3], "_ub3.RX.COUNT"},
      {fixture::zedDate, "_APP_VARS.ZEDfile1 Date"},
      // A tunable's value element is not what its record holds; hidden slots have no record.
      {&mr_r[3], ""},
      {&mr_r[5], ""},
      {nullptr, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    char name[kFullNameBytes];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(get_block_name(c.address, name), 0);
    EXPECT_STREQ(name, c.name);
  }
}

// Every variable record named from its address is found again by that name, at its value.
TEST(VariableLookup, NameAndAddressAgreeOverTheWholeTable) {
  // The first and last records are blank, with a null address and no name, so the loop skips both.
  for (std::int32_t v = 1; v < numDbugVar - 1; ++v) {
    const DbugVarEntry& record = _dbug_var[v];
    SCOPED_TRACE(record.name);
    char fullName[kFullNameBytes];
    // The record for ZEDfile2 Date comes back under the name ZEDfile1 Date, because they share an
    // address. The checks below still hold, since type, value and rate group are the same for
    // both.
    get_block_name(record.address, fullName);
    ASSERT_STRNE(fullName, "");

    char type = 0;
    void* value = nullptr;
    const char* rateGroup = nullptr;
    const std::int32_t result = get_dbug_address(fullName, &type, 0, &value, &rateGroup);
    EXPECT_EQ(type, record.type);
    // These records are refused with -3 even for reading and without a demanded type, yet the type
    // is filled in, which is why it is checked before this branch.
    if (record.kind == kKindTunableSideEffect) {
      EXPECT_EQ(result, -3);
      continue;
    }
    ASSERT_EQ(result, 1);
    // Real, integer and timer tunables hold the address of a range record, whose value member
    // points at the element. Boolean and string tunables such as SEL_2 and A_NAME hold the
    // element's address directly and must not be followed further.
    const bool viaRange =
        record.kind == kKindTunable &&
        (record.type == kTypeReal || record.type == kTypeInt || record.type == kTypeTime);
    const void* element = record.address;
    if (viaRange && record.type == kTypeReal) {
      // The address is an untyped pointer, so the record's type has to pick the matching range
      // structure. For R_SP_1 this goes from _an_tune[0] to &mr_r[3].
      element = static_cast<const RealTunableRange*>(record.address)->value;
    } else if (viaRange && record.type == kTypeInt) {
      element = static_cast<const IntTunableRange*>(record.address)->value;
    } else if (viaRange) {
      element = static_cast<const TimerTunableRange*>(record.address)->value;
    }
    EXPECT_EQ(value, element);
    EXPECT_STREQ(rateGroup, record.rateGroup);
  }
}

}  // namespace
