// The block-type catalogue: every block type of the diagram, its fields in the type's own order
// and the step that computes it. The generator lays out and wires the blocks of the sheets from
// it; the runtime runs the steps over the wired fields.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "blocks/blockframe.h"
#include "blocks/recordblock.h"
#include "data/vartables.h"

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
  // A hidden word the block keeps in a table of its own beside the value arrays (an arrival
  // order, a ring of samples): no slot of the arrays, and not carried by a resynchronisation.
  bool own = false;
  // An input whose literal is a hidden word of the block, set at start, rather than folded into
  // the shared literals.
  bool literalWord = false;
};

// Handles: a step reaches a field of its type through a handle found by name in the type's own
// field list while the program compiles, so the list is the one place that says where a field
// stands and what it holds:
//
//   constexpr FieldDef kFields[] = {out("PROP", Real), in("IN", Real), in("GAIN", Real), ...};
//   constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");      // f[kGain] is a float&
//   constexpr EachField<Real> kX = fieldOf(kFields, "X");         // f.at(kX, k): X of repetition k
//
// A name the list lacks, or a handle of another type than the field's, does not compile.

template <ValueType V> struct StoreValue;
template <> struct StoreValue<ValueType::Bool> { using type = BoolWord; };
template <> struct StoreValue<ValueType::Real> { using type = float; };
template <> struct StoreValue<ValueType::Int> { using type = std::int32_t; };
template <> struct StoreValue<ValueType::Unsigned> { using type = std::int32_t; };
template <> struct StoreValue<ValueType::Time> { using type = TimeValue; };
template <> struct StoreValue<ValueType::String> { using type = StoreString; };

// Where a field stands in its type's list, as fieldOf finds it.
struct FieldPlace {
  int index;       // in the list
  int groupFirst;  // the repeat group's first field in the list, -1 when the type has none
  int groupSize;
  ValueType type;
  bool repeated;
};

// Not constexpr on purpose: a constant evaluation that reaches one of these fails, and the
// compiler names the function in its error.
void fieldOf_no_field_of_that_name();
void handle_type_differs_from_the_field_type();
void field_is_in_the_repeat_group_use_EachField();
void field_is_not_in_the_repeat_group_use_Field();

consteval FieldPlace fieldOf(std::span<const FieldDef> fields, std::string_view name) {
  FieldPlace p{-1, -1, 0, ValueType::Bool, false};
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    if (fields[i].repeated) {
      if (p.groupFirst < 0) p.groupFirst = i;
      ++p.groupSize;
    }
    if (p.index < 0 && name == fields[i].name) p.index = i;
  }
  if (p.index < 0) fieldOf_no_field_of_that_name();
  p.type = fields[p.index].type;
  p.repeated = fields[p.index].repeated;
  return p;
}

// A field outside the repeat group; one after the group moves with the number of repetitions.
template <ValueType V>
struct Field {
  using Value = typename StoreValue<V>::type;
  int base;
  int perRepeat;
  consteval Field(FieldPlace p)
      : base(p.groupFirst >= 0 && p.index > p.groupFirst ? p.index - p.groupSize : p.index),
        perRepeat(p.groupFirst >= 0 && p.index > p.groupFirst ? p.groupSize : 0) {
    if (p.type != V) handle_type_differs_from_the_field_type();
    if (p.repeated) field_is_in_the_repeat_group_use_EachField();
  }
  constexpr int frameIndex(int repeat) const { return base + perRepeat * repeat; }
};

// A member of the repeat group.
template <ValueType V>
struct EachField {
  using Value = typename StoreValue<V>::type;
  int first;
  int stride;
  consteval EachField(FieldPlace p) : first(p.index), stride(p.groupSize) {
    if (p.type != V) handle_type_differs_from_the_field_type();
    if (!p.repeated) field_is_not_in_the_repeat_group_use_Field();
  }
  constexpr int memberIndex(int k) const { return first + stride * k; }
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
