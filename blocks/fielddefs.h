// Short builders for the field lists of the catalogue, so a type's fields read as a list of what
// the type is: `out("AND", Bool), inEach("IN", Bool)`.
#pragma once
#include "blocks/catalogue.h"

namespace fields {

inline constexpr ValueType Bool = ValueType::Bool;
inline constexpr ValueType Real = ValueType::Real;
inline constexpr ValueType Int = ValueType::Int;
inline constexpr ValueType Unsigned = ValueType::Unsigned;  // an int32 word read as unsigned (addresses)
inline constexpr ValueType Time = ValueType::Time;
inline constexpr ValueType String = ValueType::String;

constexpr FieldDef out(const char* name, ValueType t) { return {name, FieldRole::Output, t}; }
constexpr FieldDef in(const char* name, ValueType t) { return {name, FieldRole::Input, t}; }
constexpr FieldDef optionalIn(const char* name, ValueType t) {
  return {name, FieldRole::Input, t, false, true};
}
// Hidden words have no variable name; theirs are lower case so that no sheet can name them.
constexpr FieldDef hidden(const char* name, ValueType t) { return {name, FieldRole::Hidden, t}; }
// A hidden word kept outside the value arrays, in the block's own table.
constexpr FieldDef own(const char* name, ValueType t) {
  return {.name = name, .role = FieldRole::Hidden, .type = t, .own = true};
}

// Members of the repeat group.
constexpr FieldDef outEach(const char* stem, ValueType t) {
  return {stem, FieldRole::Output, t, true};
}
constexpr FieldDef inEach(const char* stem, ValueType t) { return {stem, FieldRole::Input, t, true}; }
constexpr FieldDef optionalInEach(const char* stem, ValueType t) {
  return {stem, FieldRole::Input, t, true, true};
}
// A member whose literal, where the sheet gives one, is a hidden word of the block.
constexpr FieldDef inEachWord(const char* stem, ValueType t) {
  return {.name = stem, .role = FieldRole::Input, .type = t, .repeated = true, .literalWord = true};
}
constexpr FieldDef hiddenEach(const char* stem, ValueType t) {
  return {stem, FieldRole::Hidden, t, true};
}
constexpr FieldDef ownEach(const char* stem, ValueType t) {
  return {.name = stem, .role = FieldRole::Hidden, .type = t, .repeated = true, .own = true};
}

}  // namespace fields
