/*
 * Picks by value type the step that copies a frame's second slot into its first, so the step
 * itself tests no type.
 */
#include "blocks/copysteps.h"

#include <cstring>

#include "data/vartables.h"

namespace {

template <typename T>
void copyWord(const BlockFrame& f) {
  f.at<T>(0) = f.at<T>(1);
}

void copyText(const BlockFrame& f) {
  char* dest = static_cast<char*>(f.field[0]);
  std::strncpy(dest, static_cast<const char*>(f.field[1]), kStoreStringBytes - 1);
  // strncpy adds no terminator when the text has kStoreStringBytes - 1 or more characters; longer
  // text is cut.
  dest[kStoreStringBytes - 1] = '\0';
}

}  // namespace

BlockStep copyStep(ValueType type) {
  switch (type) {
    case ValueType::Bool: return copyWord<BoolWord>;
    case ValueType::Real: return copyWord<float>;
    case ValueType::Int:
    case ValueType::Unsigned: return copyWord<std::int32_t>;
    case ValueType::Time: return copyWord<TimeValue>;
    case ValueType::String: return copyText;
  }
  // Reached only by a value with no case above.
  return nullptr;
}
