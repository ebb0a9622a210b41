#include "blocks/customfunc.h"

namespace {

constexpr std::int32_t kBelowGroup = 1;
constexpr std::int32_t kAboveGroup = 2;

using namespace cfuncpins;

constexpr CFuncBodyDef kBodies[] = {
    {"opti_ratio", "_efeb5802_cc79_4b84_99ca_4df50a574719_", opti_ratio, kOptiRatio, 0},
    {"ratio_lim_fdbk", "_aec54277_79d1_4460_be61_783db42fe06f_", ratio_lim_fdbk, kRatioLimFdbk, 0},
    {"rev_map", "_72ac0537_5f96_4261_bb2f_91862562b5c8_", rev_map, kRevMap, 0},
    {"kb7_demux", "_de80066e_8112_403d_bded_57a9de2fb56e_", kb7_demux, kKb7Demux, 0},
    {"c_ub1", "_e6fbb037_6856_4c45_83fc_48a887b4446d_", c_ub1, kCUb1, 0},
    {"vlv_cnfg_check", "_4c297dc1_d177_49d4_b11b_7b2f78fa36d2_", vlv_cnfg_check, kVlvCnfgCheck, kVlvCnfgCheckRepeat},
    {"k_calc", "_77ba5a57_cdff_4729_9be8_44ba30a91762_", k_calc, kKCalc, 0},
    {"map_check", "_62671fd3_7811_4649_bc9b_0a8b71f51ec8_", map_check, kMapCheck, 0},
    {"duplicate_chk", "_b8c65009_bc49_4c0c_b73a_cdadaa18ea92_", duplicate_chk, kDuplicateChk, kDuplicateChkRepeat},
};

}  // namespace

void _sendRptErrorMsg_(const char*, const char*, std::int32_t, std::int32_t) {}

// An index above the group gives its last member; with an empty group that would be the offset
// −1, in front of the group, so it gives the group's first place instead, as an index at or below
// 0 does.
std::int32_t _rpt_(std::int32_t index, std::int32_t count, std::int32_t* errorWord, const char* name,
                   const char* group) {
  if (index > 0 && index <= count) return index - 1;
  const std::int32_t bit = index > count ? kAboveGroup : kBelowGroup;
  if ((*errorWord & bit) == 0) {
    _sendRptErrorMsg_(name, group, index, count);
    *errorWord |= bit;
  }
  return bit == kAboveGroup && count > 0 ? count - 1 : 0;
}

void cFuncCompanion(float*, std::int32_t*, std::int32_t*) {}

std::span<const CFuncBodyDef> cFuncBodies() { return kBodies; }

const CFuncBodyDef* findCFuncBody(std::string_view nameOrEntry) {
  for (const CFuncBodyDef& d : kBodies)
    if (nameOrEntry == d.name || nameOrEntry == d.entry) return &d;
  return nullptr;
}
