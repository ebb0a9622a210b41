// Handles of a run of numbered fields that is not the type's repeat group ("A_IN_1" .. "A_IN_80",
// the keys of the keypad): one handle per name, each found and checked like a single field's, so
// that the step code walks the run as f[kRun[k]].
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "blocks/catalogue.h"

namespace fieldruns {
template <ValueType V, typename Names, std::size_t... I>
consteval std::array<Field<V>, sizeof...(I)> handles(std::span<const FieldDef> fields, const Names& names,
                                                     std::index_sequence<I...>) {
  return {Field<V>(fieldOf(fields, names[I]))...};
}
}  // namespace fieldruns

// names: any list of N names indexable from 0 (an array of texts, NumberedNames::text).
template <ValueType V, std::size_t N, typename Names>
consteval std::array<Field<V>, N> fieldRunOf(std::span<const FieldDef> fields, const Names& names) {
  return fieldruns::handles<V>(fields, names, std::make_index_sequence<N>());
}
