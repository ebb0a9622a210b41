// Block types whose behaviour is a runtime function working on a per-instance record. The
// catalogue describes the record member by member, in the record's order, so that the generator
// can write the record, the per-pass fill of its inputs before the call and its wiring at
// start-up, for any such type. Members not listed are the function's own: start-up zeroes them.
#pragma once
#include <cstdint>
#include <span>

enum class MemberFill : std::uint8_t {
  EachPass,   // the piece stores the block's input `field` before every call (clamped to lo..hi
              // when wired from another block, or always with clampTunable); an optional input
              // left unwired is stored once at start-up as `value`
  AtStart,    // stored once at start-up: the literal, constant or tunable wired to `field`, or
              // `value` when that optional input is unwired
  Address,    // start-up: the address of the block's variable or hidden word `field`
  Constant,   // start-up: `value`
  Period,     // start-up: the period of the block's group, seconds
  WiredFlag,  // start-up: 1 when the optional input `field` is wired, else 0
  Companion,  // start-up: the address of the instance's companion object `field` (below)
};

struct RecordMember {
  const char* member;  // the C++ member of the record
  MemberFill fill;
  const char* field = nullptr;
  double value = 0.0;
  bool clamped = false;
  double lo = 0.0, hi = 0.0;
  bool clampTunable = false;
};

// A static object that goes with each record: named like the record, with `suffix` in place of
// its own suffix. A handle companion holds the address of another companion.
struct RecordCompanion {
  const char* suffix;
  const char* cppType;
  const char* pointsTo = nullptr;  // a handle: the suffix of the companion it points at
  bool cleared = true;             // zeroed at start-up
};

struct RecordDef {
  const char* cppType;  // the record's type
  const char* header;   // where the type and the function are declared
  const char* suffix;   // the record is named SHEET_BLOCK_N followed by this
  // The call, with %s for the record's address and %a for the arguments: "pid2(%s)",
  // "ratiolim(%a, %s)".
  const char* call;
  std::span<const RecordMember> members;
  std::span<const RecordCompanion> companions = {};
  // Inputs of the block passed by value, in this order, where the call says %a (an optional input
  // left unwired passes 0).
  std::span<const char* const> arguments = {};
  // Real outputs the piece sets to 0 after the call when they are not finite.
  std::span<const char* const> finiteOutputs = {};
  // Wired at the start of its group's start states rather than with the records that block
  // start-up wires before them.
  bool wiredWithStartStates = false;
};

// The clamp of a record input: above the range gives its top, below it its bottom.
template <typename T>
inline T recordClamp(T v, T lo, T hi) {
  return v > hi ? hi : v < lo ? lo : v;
}
