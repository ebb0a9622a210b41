// A service write of a block output stores the value once, as if the block had computed it; the
// block's next pass computes it anew. The write path checks the handle's flags before it comes
// here, so the routine only has to find the element and the entry that names it: one sorted table
// of slots per value array, searched by halving, because the boolean and time writes run with
// interrupts locked.
#include "tools/diagramc/emit_touch.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "tools/diagramc/emit_sid.h"

namespace diagramc {
namespace {

struct ArrayInfo {
  const char* array;
  const char* count;
  const char* element;
};

// By ValueType: booleans, reals, integers (signed and unsigned share mr_i), times.
constexpr ArrayInfo kArrays[] = {
    {"mr_b", "NUM_mr_b", "BoolWord"},
    {"mr_r", "NUM_mr_r", "float"},
    {"mr_i", "NUM_mr_i", "std::int32_t"},
    {"mr_t", "NUM_mr_t", "TimeValue"},
};

int arrayOf(ValueType t) {
  switch (t) {
    case ValueType::Bool: return 0;
    case ValueType::Real: return 1;
    case ValueType::Int:
    case ValueType::Unsigned: return 2;
    case ValueType::Time: return 3;
    case ValueType::String: break;
  }
  return -1;
}

}  // namespace

std::string touchSource(const Model& m, const std::vector<ServiceEntry>& entries) {
  std::vector<std::pair<int, int>> slots[4];  // slot, service entry
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].flags != kFlagsOutput) continue;
    const Var& v = m.vars[entries[i].var];
    if (const int a = arrayOf(v.type); a >= 0) slots[a].emplace_back(v.slot, static_cast<int>(i));
  }
  std::ostringstream o;
  o << "\nnamespace {\n\nstruct TouchSlot {\n  std::int32_t slot;\n  std::int32_t entry;\n};\n\n";
  for (int a = 0; a < 4; ++a) {
    std::sort(slots[a].begin(), slots[a].end());
    o << "constexpr TouchSlot _touch_" << kArrays[a].array << "[] = {";
    for (const auto& [slot, entry] : slots[a]) o << "{" << slot << ", " << entry << "}, ";
    o << "{-1, -1}};\n";
  }
  o << "\n// The entry that names `address` as a block output of this array, or null.\n"
       "template <typename T, std::size_t N>\n"
       "const TouchSlot* touchSlot(const void* address, const T* array, std::int32_t count,\n"
       "                           const TouchSlot (&slots)[N]) {\n"
       "  const auto* p = static_cast<const T*>(address);\n"
       "  const std::less<const T*> before;\n"
       "  if (before(p, array) || !before(p, array + count)) return nullptr;\n"
       "  const auto slot = static_cast<std::int32_t>(p - array);\n"
       "  const TouchSlot* end = slots + (N - 1);\n"
       "  const TouchSlot* s = std::lower_bound(slots, end, slot, [](const TouchSlot& e, std::int32_t k) { return e.slot < k; });\n"
       "  return s != end && s->slot == slot ? s : nullptr;\n"
       "}\n\n}  // namespace\n\n"
       "std::int32_t special_case_touch(void* address, const void* value, char* name) {\n"
       "  const TouchSlot* s = nullptr;\n  std::size_t bytes = 0;\n";
  for (const ArrayInfo& a : kArrays)
    o << "  if (s == nullptr && (s = touchSlot(address, " << a.array << ", " << a.count << ", _touch_" << a.array
      << ")) != nullptr) bytes = sizeof(" << a.element << ");\n";
  o << "  if (s == nullptr) return 1;  // not an output the service may force\n"
       "  std::memcpy(address, value, bytes);\n"
       "  std::strncpy(name, HmiDataName[s->entry], kStoreStringBytes - 1);\n"
       "  name[kStoreStringBytes - 1] = '\\0';\n"
       "  return 0;\n}\n";
  return o.str();
}

}  // namespace diagramc
