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

constexpr FieldDef kAdd[] = {out("ADD", Real), inEach("IN", Real)};
constexpr FieldDef kSubtract[] = {out("SUBTRACT", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kMultiply[] = {out("MULTIPLY", Real), inEach("IN", Real)};
constexpr FieldDef kDivide[] = {out("DIVIDE", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kAbsolute[] = {out("ABSOLUTE", Real), in("IN", Real)};
constexpr FieldDef kNegate[] = {out("NEGATE", Real), in("IN", Real)};
constexpr FieldDef kIntAdd[] = {out("I_ADD", Int), inEach("IN", Int)};
constexpr FieldDef kIntSubtract[] = {out("I_SUBTRACT", Int), in("IN_1", Int), in("IN_2", Int)};
constexpr FieldDef kIntMultiply[] = {out("I_MULTIPLY", Int), in("IN_1", Int), in("IN_2", Int)};

// Each type's output is its first field, named after the type; its operands are the repeat
// group IN, the pair IN_1 and IN_2, or the one IN.
template <ValueType V, const auto& kFields>
struct Series {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr EachField<V> kIn = fieldOf(kFields, "IN");
};
template <ValueType V, const auto& kFields>
struct Pair {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<V> kIn1 = fieldOf(kFields, "IN_1");
  static constexpr Field<V> kIn2 = fieldOf(kFields, "IN_2");
};
template <ValueType V, const auto& kFields>
struct Single {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<V> kIn = fieldOf(kFields, "IN");
};
using Add = Series<Real, kAdd>;
using Subtract = Pair<Real, kSubtract>;
using Multiply = Series<Real, kMultiply>;
using Divide = Pair<Real, kDivide>;
using Absolute = Single<Real, kAbsolute>;
using Negate = Single<Real, kNegate>;
using IntAdd = Series<Int, kIntAdd>;
using IntSubtract = Pair<Int, kIntSubtract>;
using IntMultiply = Pair<Int, kIntMultiply>;

// Summed and multiplied in input order, each partial result a float32.
void addStep(const BlockFrame& f) {
  float sum = f.at(Add::kIn, 0);
  for (int k = 1; k < f.repeat; ++k) sum = sum + f.at(Add::kIn, k);
  f[Add::kOut] = sum;
}

void multiplyStep(const BlockFrame& f) {
  float product = f.at(Multiply::kIn, 0);
  for (int k = 1; k < f.repeat; ++k) product = product * f.at(Multiply::kIn, k);
  f[Multiply::kOut] = product;
}

void subtractStep(const BlockFrame& f) { f[Subtract::kOut] = f[Subtract::kIn1] - f[Subtract::kIn2]; }

// -0.0 counts as a dividend of 0 or more; a not-a-number dividend as a negative one.
void divideStep(const BlockFrame& f) {
  const float dividend = f[Divide::kIn1];
  const float divisor = f[Divide::kIn2];
  if (divisor == 0.0f)
    f[Divide::kOut] = dividend >= 0.0f ? kDivideByZero : -kDivideByZero;
  else
    f[Divide::kOut] = dividend / divisor;
}

// -0.0 is not below zero and stays -0.0.
void absoluteStep(const BlockFrame& f) {
  const float x = f[Absolute::kIn];
  f[Absolute::kOut] = x < 0.0f ? -x : x;
}

void negateStep(const BlockFrame& f) { f[Negate::kOut] = -f[Negate::kIn]; }

// Integers are added and multiplied as unsigned words, which wrap where signed ones may not.
std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

void intAddStep(const BlockFrame& f) {
  std::uint32_t sum = word(f.at(IntAdd::kIn, 0));
  for (int k = 1; k < f.repeat; ++k) sum += word(f.at(IntAdd::kIn, k));
  f[IntAdd::kOut] = static_cast<std::int32_t>(sum);
}

void intSubtractStep(const BlockFrame& f) {
  f[IntSubtract::kOut] = static_cast<std::int32_t>(word(f[IntSubtract::kIn1]) - word(f[IntSubtract::kIn2]));
}

// The low 32 bits of the product.
void intMultiplyStep(const BlockFrame& f) {
  f[IntMultiply::kOut] = static_cast<std::int32_t>(word(f[IntMultiply::kIn1]) * word(f[IntMultiply::kIn2]));
}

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
