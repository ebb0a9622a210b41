#include "tools/diagramc/cfunc_names.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "blocks/customfunc.h"
#include "data/vartables.h"

namespace diagramc {

namespace {

constexpr std::size_t kMaxName = kStoreStringBytes - 1;

// A body names itself by its user-block instance as the sheet that places it names it: the
// instance table's "SHEET.BLOCK". An instance placed inside another user block has no sheet of
// its own to be named by, and passes its block name alone.
std::string calledName(const std::string& instance, const std::vector<std::string>& instances) {
  const auto dot = instance.rfind('.');
  const bool nested = std::find(instances.begin(), instances.end(), instance.substr(0, dot)) != instances.end();
  return nested ? instance.substr(dot + 1) : instance;
}

// Where the instance is placed, for a name too long to pass: its block on its sheet.
Where placedAt(const Inputs& in, const std::string& instance, const Where& fallback) {
  const auto dot = instance.find('.');
  for (const SheetDecl& s : in.files)
    if (!s.userBlock && s.name == instance.substr(0, dot))
      for (const BlockDecl& b : s.blocks)
        if (b.name == instance.substr(dot + 1)) return b.where;
  return fallback;
}

}  // namespace

void nameCustomFunctionBlocks(const Inputs& in, Model& m, std::vector<Diagnostic>& diags) {
  for (const Instance& inst : m.instances) {
    if (!inst.type || !findCFuncBody(inst.type->name) || !inst.sheet.starts_with("_ub") || inst.frame.empty())
      continue;
    const std::size_t number = std::strtoul(inst.sheet.c_str() + 3, nullptr, 10);
    const FrameField& word = inst.frame.back();
    if (number < 1 || number > m.userBlockNames.size() || word.role != FieldRole::Hidden || word.var < 0) continue;
    const std::string& instance = m.userBlockNames[number - 1];
    if (instance.empty()) continue;
    const std::string name = calledName(instance, m.userBlockNames);
    if (name.size() > kMaxName) {
      diags.push_back({placedAt(in, instance, inst.where), "custom function instance " + instance + ": its name \"" +
                                                              name + "\" is longer than 39 characters"});
      continue;
    }
    Var& v = m.vars[word.var];
    v.hasInit = true;
    v.init = Literal{.isText = true, .text = name};
  }
}

}  // namespace diagramc
