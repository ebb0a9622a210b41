// One value of a given type copied from one field to another, by the copy rule of its type:
// reals, booleans and integers as words, a time as both words, a text by string copy from its
// 40-byte variable.
#pragma once
#include "blocks/blockvalues.h"
#include "data/vartables.h"

template <typename T>
inline void assignValue(void* dest, const void* src) {
  *static_cast<T*>(dest) = *static_cast<const T*>(src);
}
template <>
inline void assignValue<StoreString>(void* dest, const void* src) {
  copyStoreString(static_cast<char*>(dest), static_cast<const char*>(src));
}
