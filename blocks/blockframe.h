// What a block's step sees: one pointer per field of the block, in the order of its type's
// fields with the repeat group expanded, and the number of repetitions.
#pragma once
#include <cstdint>

struct BlockFrame {
  void* const* field;
  std::int32_t repeat;
  float dt = 0.0f;  // the period of the block's rate group, seconds

  template <typename T>
  T& at(int index) const {
    return *static_cast<T*>(field[index]);
  }
  bool wired(int index) const { return field[index] != nullptr; }
};

using BlockStep = void (*)(const BlockFrame& frame);

// One block of a generated piece: its step, its frame, the enable that gates it (null: none) and
// what the block shows while its gate is off (null: it keeps all its values).
struct BlockCall {
  BlockStep step;
  void* const* field;
  std::int32_t repeat;
  float dt;
  const std::int32_t* enable;
  BlockStep idle;
};

// Runs the blocks of a piece in order; a gated block runs only while its enable is exactly 1.
inline void runBlocks(const BlockCall* calls, int count) {
  for (int i = 0; i < count; ++i) {
    const BlockCall& c = calls[i];
    if (c.enable && *c.enable != 1) {
      if (c.idle) c.idle(BlockFrame{c.field, c.repeat, c.dt});
      continue;
    }
    c.step(BlockFrame{c.field, c.repeat, c.dt});
  }
}
