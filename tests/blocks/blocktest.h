// Runs one block type's step over the test's own variables: each field is bound by its name to
// a local of the field's value type, then the step runs on that frame. Hidden words the test
// does not bind live in the helper and persist from one run to the next, as the block's state.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "blocks/catalogue.h"
#include "data/vartables.h"
#include "tests/blocks/frame_fields.h"
#include "tests/support/special_floats.h"

class TestBlock {
 public:
  explicit TestBlock(const char* typeName, int repeat = 0) : type_(findBlockType(typeName)), repeat_(repeat) {
    if (!type_) {
      ADD_FAILURE() << "no block type " << typeName;
      return;
    }
    def_ = expandedFields(*type_, repeat);
    field_.assign(def_.size(), nullptr);
    state_.assign(def_.size(), Slot{});
  }

  template <typename T>
  TestBlock& bind(std::string_view name, T& var) {
    const int i = type_ ? frameIndex(*type_, name, repeat_) : -1;
    if (i < 0) {
      ADD_FAILURE() << "no field " << name;
    } else if (!holds<T>(def_[i]->type)) {
      ADD_FAILURE() << "field " << name << " has another value type";
    } else {
      field_[i] = &var;
    }
    return *this;
  }

  // Binds STEM_1 .. STEM_repeat to vars[0] .. vars[repeat - 1].
  template <typename T>
  TestBlock& bindEach(const char* stem, T* vars) {
    for (int k = 1; k <= repeat_; ++k) bind(std::string(stem) + "_" + std::to_string(k), vars[k - 1]);
    return *this;
  }

  // Binds the inputs as the naming rule numbers them: the repeat group IN_1 .., else IN for a
  // single input and IN_1, IN_2 .. for several.
  template <typename T>
  TestBlock& bindInputs(std::vector<T>& in) {
    if (repeat_ > 0) return bindEach("IN", in.data());
    if (in.size() == 1) return bind("IN", in[0]);
    for (std::size_t k = 0; k < in.size(); ++k) bind("IN_" + std::to_string(k + 1), in[k]);
    return *this;
  }

  void run(float dt = 0.01f) {
    if (!type_) return;
    for (std::size_t i = 0; i < field_.size(); ++i) {
      if (field_[i] || def_[i]->optional) continue;
      if (def_[i]->role == FieldRole::Hidden) {
        field_[i] = &state_[i];
        continue;
      }
      ADD_FAILURE() << type_->name << ": field " << i << " (" << def_[i]->name << ") is not bound";
      return;
    }
    type_->step(BlockFrame{field_.data(), repeat_, dt});
  }

 private:
  union Slot {
    std::int32_t word;
    float real;
    TimeValue time;
    StoreString text;
  };

  template <typename T>
  static bool holds(ValueType t) {
    switch (t) {
      case ValueType::Bool:
      case ValueType::Int:
      case ValueType::Unsigned: return std::is_same_v<T, std::int32_t>;
      case ValueType::Real: return std::is_same_v<T, float>;
      case ValueType::Time: return std::is_same_v<T, TimeValue>;
      case ValueType::String: return std::is_same_v<T, StoreString>;
    }
    return false;
  }

  const BlockTypeDef* type_;
  int repeat_;
  std::vector<const FieldDef*> def_;
  std::vector<void*> field_;
  std::vector<Slot> state_;
};

// Same value, bit for bit: tells -0.0 from 0.0 and keeps a not-a-number equal to itself.
inline bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Bit for bit, except that any not-a-number matches an expected not-a-number.
inline bool matches(float actual, float expected) {
  return expected != expected ? actual != actual : sameBits(actual, expected);
}

// The repeat count for a block of this type with so many inputs: 0 for a type without a group.
inline int inputRepeat(const char* typeName, std::size_t inputs) {
  const BlockTypeDef* t = findBlockType(typeName);
  return t && t->maxRepeat > 0 ? static_cast<int>(inputs) : 0;
}
