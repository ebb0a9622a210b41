// The block-type catalogue: every block type of the diagram, its fields in the type's own order
// and the step that computes it. The generator lays out and wires the blocks of the sheets from
// it; the runtime runs the steps over the wired fields.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "blocks/blockframe.h"
#include "blocks/recordblock.h"

enum class ValueType : std::uint8_t { Bool, Real, Int, Unsigned, Time, String };

enum class FieldRole : std::uint8_t {
  Output,  // a variable of the block, always
  Input,   // wired to another block's output, to a literal, or to a constant or tunable of the
           // block (then a variable of the block named after the input)
  Hidden,  // a state word of the block: a slot with no name
};

struct FieldDef {
  // The field's name; for a field of the repeat group its stem ("IN" stands for IN_1, IN_2, ...).
  const char* name;
  FieldRole role;
  ValueType type;
  bool repeated = false;    // a member of the type's repeat group
  bool optional = false;    // an input that may stay unwired; the step then sees a null field
  bool sideEffect = false;  // a tunable wired here has a side effect on write (kind S)
  // Not a value: the generator points this field at the range record of the named tunable field
  // of the same block (null when that field is not a real or integer tunable).
  const char* rangeOf = nullptr;
};

// How the generator treats a type beyond its fields.
enum class BlockKind : std::uint8_t {
  Step,       // its step runs at its place in the pass
  UnitDelay,  // no step: the group's end-of-pass tail stages its IN and writes its output
  Expression,  // a calculation block: its outputs and their expressions belong to the instance,
               // and the generator writes its step
  ChartStep,  // a step of a sequential chart: its flag (the first field) moves only in the group's
              // end-of-pass tail, from its remain word (after its TRAN_n) and the transitions
              // that enter it
  Record,     // a runtime function on a per-instance record (`record`): the generator writes the
              // record, its wiring at start-up and the fill of its inputs before each call
};

struct BlockTypeDef {
  const char* name;
  std::span<const FieldDef> fields;  // the repeat group, when any, is one contiguous run
  int minRepeat = 0;                 // how often the repeat group may stand
  int maxRepeat = 0;
  BlockStep step = nullptr;
  BlockKind kind = BlockKind::Step;
  // The block's start state, set once by block start-up (derived constants such as filter
  // coefficients, initial latch states); null when the type has none.
  BlockStep start = nullptr;
  const RecordDef* record = nullptr;  // Record kind only
  // At the application's stop: what the block's start left running (device types only).
  BlockStep stop = nullptr;
};

// The type of that name, or nullptr.
const BlockTypeDef* findBlockType(std::string_view name);

// Every type, in no particular order.
std::span<const BlockTypeDef* const> allBlockTypes();

// Position of a field in a block's frame: fields before the repeat group, the group once per
// repetition, then the fields after it. -1 for a field the type does not have.
int frameIndex(const BlockTypeDef& type, std::string_view fieldName, int repeatCount);
int frameSize(const BlockTypeDef& type, int repeatCount);
