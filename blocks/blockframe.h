// What a block's step sees: one pointer per field of the block, in the order of its type's
// fields with the repeat group expanded, and the number of repetitions.
#pragma once
#include <cstdint>

// The handles of blocks/catalogue.h: one of a single field, one of a repeat-group member.
template <typename H>
concept FieldHandle = requires(H h) { h.frameIndex(0); };
template <typename H>
concept EachHandle = requires(H h) { h.memberIndex(0); };

struct BlockFrame {
  void* const* field;
  std::int32_t repeat;
  float dt = 0.0f;  // the period of the block's rate group, seconds

  // By raw position: for the generated steps and the custom function blocks, whose positions the
  // generator or the pin counts give. Hand-written steps reach their fields through handles
  // (blocks/catalogue.h), which carry the field's type and its place after any repeat group.
  template <typename T>
  T& at(int index) const {
    return *static_cast<T*>(field[index]);
  }
  bool wired(int index) const { return field[index] != nullptr; }

  // A field outside the repeat group: f[kGain].
  template <FieldHandle Handle>
  typename Handle::Value& operator[](Handle h) const {
    return *static_cast<typename Handle::Value*>(field[h.frameIndex(repeat)]);
  }
  // A member of the repeat group in repetition k (from 0): f.at(kX, k).
  template <EachHandle Handle>
  typename Handle::Value& at(Handle h, int k) const {
    return *static_cast<typename Handle::Value*>(field[h.memberIndex(k)]);
  }
  template <FieldHandle Handle>
  bool wired(Handle h) const {
    return slot(h) != nullptr;
  }
  template <EachHandle Handle>
  bool wired(Handle h, int k) const {
    return slot(h, k) != nullptr;
  }
  // The field's word untyped, for copies that serve every type.
  template <FieldHandle Handle>
  void* slot(Handle h) const {
    return field[h.frameIndex(repeat)];
  }
  template <EachHandle Handle>
  void* slot(Handle h, int k) const {
    return field[h.memberIndex(k)];
  }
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
