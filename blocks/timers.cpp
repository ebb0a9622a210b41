// The family of types that remember events: delay and pulse timers, latches, the toggle, the
// edge counter, the elapsed-time accumulator and the conversions of its time value.
#include "blocks/families.h"
#include "blocks/timerblocks.h"

namespace {

using namespace timerblocks;

constexpr BlockTypeDef kTypes[] = {
    {.name = "DELAY", .fields = kDelayFields, .step = delayStep},
    {.name = "ONE_SHOT", .fields = kOneShotFields, .step = oneShotStep},
    {.name = "LATCH", .fields = kLatchFields, .step = latchStep},
    {.name = "LATCH_R", .fields = kLatchRFields, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = latchResetStep},
    {.name = "T_FLIPFLOP", .fields = kFlipFlopFields, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = flipFlopStep},
    {.name = "COUNTER", .fields = kCounterFields, .step = counterStep, .start = counterStart},
    {.name = "ELAP_TIME", .fields = kElapsedFields, .step = elapsedTimeStep},
    {.name = "T_TO_AN", .fields = kTimeToRealFields, .step = timeToRealStep},
    {.name = "A_TO_T", .fields = kRealToTimeFields, .step = realToTimeStep},
    {.name = "T_TO_HMS", .fields = kBreakdownFields, .step = breakdownStep},
};

}  // namespace

std::span<const BlockTypeDef> timerTypes() { return kTypes; }
