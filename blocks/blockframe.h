// What a block's step sees: one pointer per field of the block, in the order of its type's
// fields with the repeat group expanded, and the number of repetitions.
#pragma once
#include <cstdint>

struct BlockFrame {
  void* const* field;
  std::int32_t repeat;

  template <typename T>
  T& at(int index) const {
    return *static_cast<T*>(field[index]);
  }
  bool wired(int index) const { return field[index] != nullptr; }
};

using BlockStep = void (*)(const BlockFrame& frame);
