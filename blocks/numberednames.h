// Field names numbered into their middle or end ("SEL_7", "OUT_12_1"), made at compile time for
// types whose numbered fields are not the type's one repeat group.
#pragma once
#include <array>
#include <span>
#include <utility>

#include "blocks/catalogue.h"

template <int kCount, int kWidth = 16>
struct NumberedNames {
  char text[kCount][kWidth] = {};

  // Name k (from 0) is the prefix, k + 1 in decimal, then the suffix.
  constexpr NumberedNames(const char* prefix, const char* suffix) {
    for (int k = 0; k < kCount; ++k) {
      char* p = text[k];
      int at = 0;
      for (const char* s = prefix; *s; ++s) p[at++] = *s;
      char digits[12] = {};
      int n = 0;
      for (int v = k + 1; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
      while (n > 0) p[at++] = digits[--n];
      for (const char* s = suffix; *s; ++s) p[at++] = *s;
      p[at] = '\0';
    }
  }
};

// The handles of such a run of fields, name k of the run at [k]; each is found and checked as
// fieldOf finds a single one.
template <typename Handle, int kCount, int kWidth, std::size_t... K>
consteval std::array<Handle, kCount> fieldRun(std::span<const FieldDef> fields,
                                              const NumberedNames<kCount, kWidth>& names,
                                              std::index_sequence<K...>) {
  return {Handle(fieldOf(fields, names.text[K]))...};
}
template <typename Handle, int kCount, int kWidth>
consteval std::array<Handle, kCount> fieldRun(std::span<const FieldDef> fields,
                                              const NumberedNames<kCount, kWidth>& names) {
  return fieldRun<Handle>(fields, names, std::make_index_sequence<kCount>{});
}

// The same for a run whose names are listed rather than numbered (the keys of the keypad).
template <typename Handle, std::size_t kCount, std::size_t... K>
consteval std::array<Handle, kCount> fieldRun(std::span<const FieldDef> fields, const char* const (&names)[kCount],
                                              std::index_sequence<K...>) {
  return {Handle(fieldOf(fields, names[K]))...};
}
template <typename Handle, std::size_t kCount>
consteval std::array<Handle, kCount> fieldRun(std::span<const FieldDef> fields, const char* const (&names)[kCount]) {
  return fieldRun<Handle>(fields, names, std::make_index_sequence<kCount>{});
}
