// The PID block types as the generator sees them: their fields and, member by member, the record
// their runtime function works on.
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;
using F = MemberFill;

// ---- PID_2 ----

constexpr FieldDef kPid2Fields[] = {
    out("PID_2", Real),
    in("PV", Real),
    in("SP", Real),
    in("PROP_GN", Real),
    in("INT_GN", Real),
    in("S_D_R", Real),
    in("THRESH", Real),
    in("FDBK", Real),  // the demand applied downstream
    in("SEL", Bool),   // this block's output is the one applied
    optionalIn("THR_MODE", Int),
    optionalIn("RATE_MODE", Int),
    hidden("prev_err", Real),
    hidden("filt_err", Real),
    hidden("fdbk", Real),
    hidden("prev_fdbk", Real),
};

// Each row ties a record member to its source. State lives in the block's own fields: prevError,
// filtError, feedback and prevTrack receive the addresses of hidden fields, so what pid2 writes
// through them is still there on the next pass. THR_MODE and RATE_MODE are taken at start only, so
// a later change at those inputs does not reach the record; left unwired, both count as 0. The
// output limits are fixed at 0 and 100 here and cannot be set from the block.
constexpr RecordMember kPid2Members[] = {
    {"processValue", F::EachPass, "PV"},
    {"setPoint", F::EachPass, "SP"},
    {"intGain", F::EachPass, "INT_GN"},
    {"propGain", F::EachPass, "PROP_GN"},
    {"derivRatio", F::EachPass, "S_D_R"},
    {"propOnlyThreshold", F::Constant, nullptr, 0.0},
    {"prevError", F::Address, "prev_err"},
    {"filtError", F::Address, "filt_err"},
    {"feedback", F::Address, "fdbk"},
    {"prevTrack", F::Address, "prev_fdbk"},
    {"output", F::Address, "PID_2"},
    {"thresh", F::EachPass, "THRESH"},
    {"lowLimit", F::Constant, nullptr, 0.0},
    {"highLimit", F::Constant, nullptr, 100.0},
    {"track", F::EachPass, "FDBK"},
    {"dt", F::Period},
    {"threshMode", F::AtStart, "THR_MODE", 0.0},
    {"rateMode", F::AtStart, "RATE_MODE", 0.0},
    {"selected", F::EachPass, "SEL"},
    {"propOnlyEnable", F::Constant, nullptr, 0.0},
};

// No companions are needed, because the record points only at fields of the block. The %s in the
// call takes the record argument.
constexpr RecordDef kPid2Record = {
    .cppType = "Pid2Vars", .header = "blocks/pid2.h", .suffix = "_vars", .call = "pid2(%s)", .members = kPid2Members};

// ---- PID_OPTI ----

constexpr FieldDef kPidOptiFields[] = {
    out("PID_OPTI", Real),
    out("PROC_ERR", Real),
    out("CALC_P", Real),
    out("CALC_I", Real),
    out("CALC_SDR", Real),
    out("OPTI_STATUS", Int),
    out("OPTI_ALARM", Int),
    out("OPTI_FAULT", Int),
    in("PV", Real),
    in("SP", Real),
    in("INT_GN", Real),
    in("PROP_GN", Real),
    in("S_D_R", Real),
    optionalIn("DROOP", Real),
    optionalIn("THRESH", Real),
    in("FDBK", Real),
    optionalIn("SEL", Bool),
    in("CLR_STATE", Bool),  // reset
    in("OPTI_EN", Bool),    // the optimiser runs while it is 1
    in("PRC_MV_LMT", Real),
    in("OUT_MV_LMT", Real),
    in("DRP_MV_LMT", Real),
    in("RESP_TM_LMT", Real),
    in("P_PI_PID", Int),
    in("FAST_SLOW", Real),
    in("PROC_TYPE", Int),
    in("LSS_HSS", Int),
    optionalIn("RESTART", Real),  // 1.0 restarts the optimiser's test
    optionalIn("DRP_REF", Real),
    out("OPTI_MON", Real),
    hidden("prev_err", Real),
    hidden("filt_err", Real),
    hidden("fdbk", Real),
    hidden("prev_fdbk", Real),
    hidden("filt_meas", Real),
    hidden("filt_out", Real),
    hidden("fault_latch", Int),
    hidden("initialised", Bool),
    hidden("prev_reset", Bool),
    hidden("prev_enable", Bool),
};

// The first number is the value used for a constant or an unwired optional input: without SEL the
// block counts as selected, and without THRESH the threshold is 9e20. The pair after true bounds
// the input, so INT_GN has the range 1e-5 to 50 and its lower end stays above 0. P_PI_PID has no
// bounds since any value other than 1 or 2 means PID. prevReset, prevEnable and faultLatch get
// only their first value here; pid_opti owns them afterwards, and an EachPass fill would destroy
// what it remembers. Members that pid_opti computes itself, such as resetEdge and the snap values,
// have no row.
constexpr RecordMember kPidOptiMembers[] = {
    {"processValue", F::EachPass, "PV"},
    {"setPoint", F::EachPass, "SP"},
    {"intGain", F::EachPass, "INT_GN", 0.0, true, 1e-5, 50.0},
    {"propGain", F::EachPass, "PROP_GN", 0.0, true, 0.0, 9e20},
    {"derivRatio", F::EachPass, "S_D_R", 0.0, true, 0.01, 100.0},
    {"droop", F::EachPass, "DROOP", 0.0},
    {"prevError", F::Address, "prev_err"},
    {"filtError", F::Address, "filt_err"},
    {"feedback", F::Address, "fdbk"},
    {"prevTrack", F::Address, "prev_fdbk"},
    {"output", F::Address, "PID_OPTI"},
    {"thresh", F::EachPass, "THRESH", 9e20, true, 0.0, 9e20},
    {"track", F::EachPass, "FDBK"},
    {"selected", F::EachPass, "SEL", 1.0},
    {"reset", F::EachPass, "CLR_STATE"},
    {"prevReset", F::Constant, nullptr, 0.0},
    {"enable", F::EachPass, "OPTI_EN"},
    {"prevEnable", F::Constant, nullptr, 0.0},
    {"procMoveLimit", F::EachPass, "PRC_MV_LMT"},
    {"outMoveLimit", F::EachPass, "OUT_MV_LMT", 0.0, true, 0.0, 100.0},
    {"droopMoveLimit", F::EachPass, "DRP_MV_LMT"},
    {"respTimeLimit", F::EachPass, "RESP_TM_LMT", 0.0, true, 0.005, 10000.0},
    {"form", F::EachPass, "P_PI_PID"},
    {"fastSlow", F::EachPass, "FAST_SLOW", 0.0, true, 0.0, 200.0},
    {"procType", F::EachPass, "PROC_TYPE", 0.0, true, 1.0, 4.0, true},
    {"optiSpare", F::Constant, nullptr, 0.0},
    {"calcP", F::Address, "CALC_P"},
    {"calcI", F::Address, "CALC_I"},
    {"calcSdr", F::Address, "CALC_SDR"},
    {"status", F::Address, "OPTI_STATUS"},
    {"alarm", F::Address, "OPTI_ALARM"},
    {"fault", F::Address, "OPTI_FAULT"},
    {"faultLatch", F::Constant, nullptr, 0.0},
    {"procError", F::Address, "PROC_ERR"},
    {"dt", F::Period},
    {"threshMode", F::EachPass, "LSS_HSS", 0.0, true, 0.0, 2.0, true},
    {"rateMode", F::Constant, nullptr, 0.0},
    {"stateHandle", F::Companion, "_sData"},
    {"restart", F::EachPass, "RESTART", 0.0},
    {"subGate", F::Constant, nullptr, 0.0},
    {"spare", F::Constant, nullptr, 0.0},
    {"abortRequest", F::Constant, nullptr, 0.0},
    {"initialisedMirror", F::Address, "initialised"},
    {"reference", F::Companion, "_vars_UseRef"},
    {"monitor", F::Address, "OPTI_MON"},
    {"filtMeas", F::Address, "filt_meas"},
    {"filtOut", F::Address, "filt_out"},
    // The droop supervision of the test belongs to the loops that have a droop.
    {"movingLimitCheck", F::WiredFlag, "DROOP"},
    {"prevResetMirror", F::Address, "prev_reset"},
    {"prevEnableMirror", F::Address, "prev_enable"},
    {"faultLatchMirror", F::Address, "fault_latch"},
    {"droopRef", F::EachPass, "DRP_REF", 0.0},
};

// Variables that stand beside the record, one set per instance. stateHandle is a pointer to a
// pointer, hence the chain: it takes the address of _sData, which in turn points at the
// PidOptiState in _pData. _pData comes first so that it exists when _sData refers to it. The
// suffixes are repeated in the Companion rows of the member table and must change together with
// them.
constexpr RecordCompanion kPidOptiCompanions[] = {
    {"_pData", "PidOptiState"},
    {"_sData", "PidOptiState*", "_pData"},
    {"_vars_UseRef", "double"},
};

// The 0 in the call is the mode that runs both the optimiser and the law on every pass; OPTI_EN,
// not the mode, turns the optimiser on and off. Mode 2 would run the law alone.
constexpr RecordDef kPidOptiRecord = {.cppType = "PidOptiVars",
                                      .header = "blocks/pidopti.h",
                                      .suffix = "_vars",
                                      .call = "pid_opti(%s, 0)",
                                      .members = kPidOptiMembers,
                                      .companions = kPidOptiCompanions};

// Both types are of the Record kind and name a record instead of a step function, so their work is
// done by the call given in the record definition.
constexpr BlockTypeDef kTypes[] = {
    {.name = "PID_2", .fields = kPid2Fields, .kind = BlockKind::Record, .record = &kPid2Record},
    {.name = "PID_OPTI", .fields = kPidOptiFields, .kind = BlockKind::Record, .record = &kPidOptiRecord},
};

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run and can be
// kept without a copy. A type added above is visible outside only once it has an entry in kTypes.
std::span<const BlockTypeDef> pidTypes() { return kTypes; }
