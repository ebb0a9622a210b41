// Arithmetic: float32 at every step, integers in 32-bit two's complement that wraps. Nothing
// here tests for finiteness: an infinity or a not-a-number goes on to the next block, and a
// zero divisor gives a large value of the dividend's sign instead of creating one.
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr int kMaxInputs = 255;

// What a division by zero gives: the float32 nearest to 10^34, signed by the dividend.
constexpr float kDivideByZero = 1e34f;

// Summed and multiplied in input order, each partial result a float32.
void addStep(const BlockFrame& f) {
  float sum = f.at<float>(1);
  for (int k = 2; k <= f.repeat; ++k) sum = sum + f.at<float>(k);
  f.at<float>(0) = sum;
}

void multiplyStep(const BlockFrame& f) {
  float product = f.at<float>(1);
  for (int k = 2; k <= f.repeat; ++k) product = product * f.at<float>(k);
  f.at<float>(0) = product;
}

void subtractStep(const BlockFrame& f) { f.at<float>(0) = f.at<float>(1) - f.at<float>(2); }

// -0.0 counts as a dividend of 0 or more; a not-a-number dividend as a negative one.
void divideStep(const BlockFrame& f) {
  const float dividend = f.at<float>(1);
  const float divisor = f.at<float>(2);
  if (divisor == 0.0f)
    f.at<float>(0) = dividend >= 0.0f ? kDivideByZero : -kDivideByZero;
  else
    f.at<float>(0) = dividend / divisor;
}

// -0.0 is not below zero and stays -0.0.
void absoluteStep(const BlockFrame& f) {
  const float x = f.at<float>(1);
  f.at<float>(0) = x < 0.0f ? -x : x;
}

void negateStep(const BlockFrame& f) { f.at<float>(0) = -f.at<float>(1); }

// Integers are added and multiplied as unsigned words, which wrap where signed ones may not.
std::uint32_t word(const BlockFrame& f, int index) { return static_cast<std::uint32_t>(f.at<std::int32_t>(index)); }

void intAddStep(const BlockFrame& f) {
  std::uint32_t sum = word(f, 1);
  for (int k = 2; k <= f.repeat; ++k) sum += word(f, k);
  f.at<std::int32_t>(0) = static_cast<std::int32_t>(sum);
}

void intSubtractStep(const BlockFrame& f) {
  f.at<std::int32_t>(0) = static_cast<std::int32_t>(word(f, 1) - word(f, 2));
}

// The low 32 bits of the product.
void intMultiplyStep(const BlockFrame& f) {
  f.at<std::int32_t>(0) = static_cast<std::int32_t>(word(f, 1) * word(f, 2));
}

constexpr FieldDef kAdd[] = {out("ADD", Real), inEach("IN", Real)};
constexpr FieldDef kSubtract[] = {out("SUBTRACT", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kMultiply[] = {out("MULTIPLY", Real), inEach("IN", Real)};
constexpr FieldDef kDivide[] = {out("DIVIDE", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kAbsolute[] = {out("ABSOLUTE", Real), in("IN", Real)};
constexpr FieldDef kNegate[] = {out("NEGATE", Real), in("IN", Real)};
constexpr FieldDef kIntAdd[] = {out("I_ADD", Int), inEach("IN", Int)};
constexpr FieldDef kIntSubtract[] = {out("I_SUBTRACT", Int), in("IN_1", Int), in("IN_2", Int)};
constexpr FieldDef kIntMultiply[] = {out("I_MULTIPLY", Int), in("IN_1", Int), in("IN_2", Int)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "ADD", .fields = kAdd, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = addStep},
    {.name = "SUBTRACT", .fields = kSubtract, .step = subtractStep},
    {.name = "MULTIPLY", .fields = kMultiply, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = multiplyStep},
    {.name = "DIVIDE", .fields = kDivide, .step = divideStep},
    {.name = "ABSOLUTE", .fields = kAbsolute, .step = absoluteStep},
    {.name = "NEGATE", .fields = kNegate, .step = negateStep},
    {.name = "I_ADD", .fields = kIntAdd, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = intAddStep},
    {.name = "I_SUBTRACT", .fields = kIntSubtract, .step = intSubtractStep},
    {.name = "I_MULTIPLY", .fields = kIntMultiply, .step = intMultiplyStep},
};

}  // namespace

std::span<const BlockTypeDef> arithmeticTypes() { return kTypes; }
