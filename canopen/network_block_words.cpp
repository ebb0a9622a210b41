#include "canopen/network_block_words.h"

#include "executive/startbindings.h"

CanNetworkBlockWords CanNetworkBlock = {};

namespace {

std::int32_t ownEnable = 0;
std::int32_t ownInUse[3] = {};
// The RED_LED outputs, before the step to the hidden flag after each.
std::int32_t* redLed[3] = {};

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kOptional = WordNeed::Optional;

const WordBinding kNetworkBlockBindings[] = {
    {"CNFG_CAN1.DRVRS_NTW.CAN_NTW_EN", kTypeBool, kFull, SlotOf(CanNetworkBlock.networkAEnable), kOptional},
    {"CNFG_CAN1.DRVRS_NTW.RED_LED", kTypeBool, kFull, SlotOf(redLed[0]), kOptional},
    {"CNFG_CAN2.CAN2_NTW1.RED_LED", kTypeBool, kFull, SlotOf(redLed[1]), kOptional},
    {"CNFG_CAN3.NETWORK3.RED_LED", kTypeBool, kFull, SlotOf(redLed[2]), kOptional},
};

}  // namespace

const WordTable kCanNetworkBlockWords = {"canopen", kNetworkBlockBindings};

void BindCanNetworkBlockWords() {
  CanNetworkBlock.networkAEnable = &ownEnable;
  for (std::int32_t*& led : redLed) led = nullptr;
  // Every word is optional: a network a configuration lacks stays on its private words (the
  // controller's application places network A's block so far; CNFG_CAN2 and CNFG_CAN3 will bring
  // the other two).
  static_cast<void>(BindWordsForStart(kCanNetworkBlockWords));  // optional words only: always 0
  for (int n = 0; n < 3; ++n) CanNetworkBlock.inUse[n] = redLed[n] != nullptr ? redLed[n] + 1 : &ownInUse[n];
}
