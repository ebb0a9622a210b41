/*
 * Registers enumerations and extra variable names in a model whose variables and instances are
 * already built. Enumerations come first, since service lines refer to them by name; then the
 * service lines of plain sheets, and last the user-block instances, whose variables are found
 * under sheet names _ub1, _ub2 and so on. Both kinds of item pass one duplicate check, so a full
 * name can be taken once across the whole definition. A mistake becomes a diagnostic and the work
 * goes on.
 */
#include "tools/diagramc/service_items.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <unordered_map>

#include "tools/diagramc/service_spaces.h"

namespace diagramc {
namespace {

// A trailing point adds no part ("A.B." gives A and B), but a double one gives an empty part
// between; an empty text gives no parts at all.
std::vector<std::string> split(const std::string& dotted) {
  std::vector<std::string> out;
  std::stringstream in(dotted);
  for (std::string part; std::getline(in, part, '.');) out.push_back(part);
  return out;
}

const BlockDecl* findBlock(const SheetDecl& s, const std::string& name) {
  for (const BlockDecl& b : s.blocks)
    if (b.name == name) return &b;
  return nullptr;
}

class ItemBuilder {
 public:
  ItemBuilder(const Inputs& in, Model& m, std::vector<Diagnostic>& diags)
      : in_(in), m_(m), diags_(diags), sheetSpaces_(sheetNamespaces(in, m)) {
    // The maps point into in.files, which must stay unchanged while the builder lives. Of two
    // files with one name and kind the later wins.
    for (const SheetDecl& s : in.files) (s.userBlock ? userBlocks_ : sheets_)[s.name] = &s;
    for (std::size_t v = 0; v < m.vars.size(); ++v)
      if (m.vars[v].record >= 0) vars_[m.vars[v].fullName()] = static_cast<int>(v);
    for (std::size_t i = 0; i < m.instances.size(); ++i)
      if (!m.instances[i].pinCopy) instances_[m.instances[i].sheet + "." + m.instances[i].name] = static_cast<int>(i);
  }

  void run() {
    for (const SheetDecl& s : in_.files)
      for (const EnumDecl& e : s.enums) enumeration(e);
    for (const SheetDecl& s : in_.files) {
      if (s.userBlock) continue;
      for (const BlockDecl& b : s.blocks) serviceNames(b, s.name, {s.name});
    }
    // Instances count from 1, so entry 0 belongs to _ub1. An empty name is skipped but still uses
    // up its number.
    for (std::size_t n = 0; n < m_.userBlockNames.size(); ++n)
      if (!m_.userBlockNames[n].empty()) instance(m_.userBlockNames[n], n + 1);
  }

 private:
  void error(const Where& w, const std::string& message) { diags_.push_back({w, message}); }

  void enumeration(const EnumDecl& e) {
    // The index is taken before the entry is stored, so from here on the push_back at the end must
    // be reached: a bad value is dropped alone, and even an empty enumeration is kept, or later
    // indices would point at the wrong entry.
    if (!enumIndex_.emplace(e.name, static_cast<int>(m_.enumerations.size())).second)
      return error(e.where, "enumeration " + e.name + " is declared twice");
    Enumeration out{e.name, e.otherwise, {}};
    std::set<std::int32_t> values;
    for (const EnumDecl::Element& el : e.elements) {
      const double v = el.value.number;
      // The bounds are tested before the cast, which is undefined for a double outside the
      // integer's range. 2.5 fails the floor test, 2147483648 the upper bound.
      if (el.value.isText || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) {
        error(el.where, "enumeration value " + el.value.text + " of " + e.name + " is out of range (a 32-bit integer)");
        continue;
      }
      if (!values.insert(static_cast<std::int32_t>(v)).second) {
        error(el.where, "enumeration value " + el.value.text + " of " + e.name + " is given twice");
        continue;
      }
      out.elements.emplace_back(static_cast<std::int32_t>(v), el.text);
    }
    // Looks at the values as written, so an enumeration whose values were all refused gets no
    // second message.
    if (e.elements.empty()) error(e.where, "enumeration " + e.name + " has no values");
    m_.enumerations.push_back(std::move(out));
  }

  // The variable a field of a block shows: its own, or for an input wired from elsewhere (another
  // sheet's value shown under an instance, say) the variable that feeds it; -1 for none.
  int variableOf(const std::string& sheet, const std::string& block, const std::string& field) const {
    // The block's own variable goes before the one wired to it.
    if (auto own = vars_.find(sheet + "." + block + "." + field); own != vars_.end()) return own->second;
    auto inst = instances_.find(sheet + "." + block);
    if (inst == instances_.end()) return -1;
    for (const FrameField& ff : m_.instances[static_cast<std::size_t>(inst->second)].frame) {
      if (ff.name != field || ff.role != FieldRole::Input) continue;
      if (ff.source.kind == Source::Var) return ff.source.var;
      if (ff.source.kind == Source::Exchange) return m_.exchanges[static_cast<std::size_t>(ff.source.exchange)].var;
    }
    return -1;
  }

  // The "service" lines of a block on `sheet`, shown in `path`.
  void serviceNames(const BlockDecl& b, const std::string& sheet, const std::vector<std::string>& path) {
    for (const BlockDecl::ServiceName& s : b.service) {
      const int found = variableOf(sheet, b.name, s.field);
      // The record is tested again because a variable reached through an instance's wiring did not
      // come from vars_, which leaves out those without a record.
      if (found < 0 || m_.vars[static_cast<std::size_t>(found)].record < 0) {
        error(s.where, "service " + s.field + ": not a variable of block " + b.name + ", nor wired from one");
        continue;
      }
      // A wrong enumeration is reported, yet the name below is still added. The link belongs to
      // the variable, so the last line that gives one decides.
      if (!s.enumeration.empty()) {
        auto e = enumIndex_.find(s.enumeration);
        const ValueType t = m_.vars[static_cast<std::size_t>(found)].type;
        if (e == enumIndex_.end())
          error(s.where, "unknown enumeration " + s.enumeration);
        else if (t != ValueType::Int && t != ValueType::Unsigned)
          error(s.where, "enumeration " + s.enumeration + " on " + b.name + "." + s.field + ", which is not an integer");
        else
          m_.varEnumeration[found] = e->second;
      }
      const ServiceNameParts n = splitServiceName(s.name);
      if (n.space.empty()) {
        // With an empty name the line adds no item and can serve just to link an enumeration.
        if (!n.name.empty()) item(path, n.name, found, s.where);
      } else if (std::string why = serviceSpaceProblem(n, sheetSpaces_, path.size() > 1); !why.empty()) {
        error(s.where, why);  // a sheet's path is its name alone; an instance's is longer
      } else {
        // The written namespace replaces the path: X.S1 on sheet MAIN is shown as X.S1, not as
        // MAIN.X.S1.
        item({n.space}, n.name, found, s.where);
      }
    }
  }

  void item(const std::vector<std::string>& path, const std::string& name, int var, const Where& where) {
    std::string key;
    for (const std::string& p : path) key += p + ".";
    // Compares the joined text, so path A.B with name C collides with path A with name B.C. The
    // first one stays.
    if (!itemNames_.insert(key + name).second)
      return error(where, "service item " + key + name + " is named twice");
    m_.serviceItems.push_back({path, name, var});
  }

  // Instance `number` named `name`: its user block's service lines, pins and aliases, shown in
  // the instance's namespace. A user block's mistakes are told once, not once an instance.
  void instance(const std::string& name, std::size_t number) {
    const std::vector<std::string> path = split(name);
    auto sheet = sheets_.find(path[0]);
    if (sheet == sheets_.end()) return;
    const SheetDecl* owner = sheet->second;
    const SheetDecl* ub = nullptr;
    const BlockDecl* block = nullptr;
    // Walks down from the host sheet: for MAIN.U1.U2, `block` ends as U2's declaration inside U1's
    // type and `ub` as U2's own type. A part that is no user block clears `owner` and ends the
    // walk.
    for (std::size_t i = 1; i < path.size() && owner != nullptr; ++i) {
      block = findBlock(*owner, path[i]);
      auto it = block != nullptr ? userBlocks_.find(block->type) : userBlocks_.end();
      ub = it != userBlocks_.end() ? it->second : nullptr;
      owner = ub;
    }
    if (ub == nullptr) return;
    const std::string ubSheet = "_ub" + std::to_string(number), inner = ubSheet + ".";
    // Later instances of a type still add their items, but the diagnostics from `before` on are
    // cut off again below.
    const bool first = checked_.insert(ub->name).second;
    const std::size_t before = diags_.size();
    for (const BlockDecl& b : ub->blocks) serviceNames(b, ubSheet, path);
    for (const PinDecl& p : ub->pins) {
      auto var = vars_.find(inner + p.inner);
      if (var != vars_.end()) {
        item(path, p.name, var->second, p.where);
      } else if (p.alias && findBlock(*ub, p.inner.substr(0, p.inner.find('.'))) != nullptr) {
        error(p.where, "alias " + p.name + " to unknown name " + p.inner + " of user block " + ub->name);
      }
    }
    if (!first) diags_.erase(diags_.begin() + static_cast<std::ptrdiff_t>(before), diags_.end());
    // Written on the instance itself, so these come after the cut and their errors are kept for
    // each instance. `block` is set whenever `ub` is.
    for (const PinDecl& p : block->aliases) {
      auto var = vars_.find(inner + p.inner);
      if (var == vars_.end()) {
        error(p.where, "alias " + p.name + " to " + p.inner + ", which instance " + name + " has no variable for");
        continue;
      }
      item(path, p.name, var->second, p.where);
    }
  }

  const Inputs& in_;
  Model& m_;
  std::vector<Diagnostic>& diags_;
  std::map<std::string, const SheetDecl*> sheets_, userBlocks_;
  // Indices into m_.vars and m_.instances by dotted full name.
  std::unordered_map<std::string, int> vars_, instances_;
  std::map<std::string, int> enumIndex_;
  std::set<std::string> itemNames_, checked_;
  const std::set<std::string> sheetSpaces_;
};

}  // namespace

void addServiceItems(const Inputs& in, Model& model, std::vector<Diagnostic>& diags) {
  ItemBuilder(in, model, diags).run();
}

}  // namespace diagramc
