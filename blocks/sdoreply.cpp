// SDO_IVALUE and SDO_AVALUE: the value of a client-SDO channel's last accepted upload answer, as an
// integer or as an IEEE-754 single (a word that is not 0 and whose exponent is all ones or all
// zeros reads 0.0, so that neither a non-finite nor a subnormal value reaches the stores).
#include "blocks/sdoreply.h"

#include <bit>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"
#include "image/kernel.h"

namespace sdoreply {
namespace {

struct Posted {
  Answer answer = Answer::None;
  std::uint32_t word = 0;
};
Posted posted[kChannels + 1];

bool inRange(int channel) { return channel >= 1 && channel <= kChannels; }

// The answer posted for the channel in this pass, taken once.
Posted take(int channel) {
  if (!inRange(channel)) return {};
  const Posted p = posted[channel];
  posted[channel] = {};
  return p;
}

using namespace fields;

constexpr FieldDef kIntFields[] = {
    out("IOUT", Int), out("ERROR", Bool), out("NOT_SUP", Bool), in("CHANNEL", Int), in("NEW", Bool),
};
constexpr Field<Int> kIout = fieldOf(kIntFields, "IOUT");
constexpr Field<Bool> kIntError = fieldOf(kIntFields, "ERROR");
constexpr Field<Int> kIntChannel = fieldOf(kIntFields, "CHANNEL");

constexpr FieldDef kRealFields[] = {out("AOUT", Real), out("ERROR", Bool), in("CHANNEL", Int), in("NEW", Bool)};
constexpr Field<Real> kAout = fieldOf(kRealFields, "AOUT");
constexpr Field<Bool> kRealError = fieldOf(kRealFields, "ERROR");
constexpr Field<Int> kRealChannel = fieldOf(kRealFields, "CHANNEL");

float realOf(std::uint32_t word) {
  const std::uint32_t exponent = (word >> 23) & 0xFFu;
  if (word == 0 || exponent == 0 || exponent == 0xFFu) return 0.0f;
  return std::bit_cast<float>(word);
}

template <typename Store>
void collect(const BlockFrame& f, Field<Int> channel, Field<Bool> error, Store store) {
  const Posted p = take(f[channel]);
  if (p.answer == Answer::Refused) f[error] = 1;
  if (p.answer != Answer::Accepted) return;
  f[error] = 0;
  const int key = vx::intLock();
  store(p.word);
  vx::intUnlock(key);
}

void intStep(const BlockFrame& f) {
  collect(f, kIntChannel, kIntError, [&](std::uint32_t w) { f[kIout] = static_cast<std::int32_t>(w); });
}

void realStep(const BlockFrame& f) {
  collect(f, kRealChannel, kRealError, [&](std::uint32_t w) { f[kAout] = realOf(w); });
}

void start(const BlockFrame&) { clear(); }

constexpr BlockTypeDef kTypes[] = {
    {.name = "SDO_IVALUE", .fields = kIntFields, .step = intStep, .start = start},
    {.name = "SDO_AVALUE", .fields = kRealFields, .step = realStep, .start = start},
};

}  // namespace

void post(int channel, Answer answer, std::uint32_t word) {
  if (inRange(channel)) posted[channel] = {answer, word};
}

void clear() {
  for (Posted& p : posted) p = {};
}

}  // namespace sdoreply

std::span<const BlockTypeDef> sdoReplyTypes() { return sdoreply::kTypes; }
