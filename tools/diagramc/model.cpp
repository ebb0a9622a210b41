#include "tools/diagramc/model.h"
#include "tools/diagramc/listtexts.h"

#include "tools/diagramc/instance_numbers.h"
#include "tools/diagramc/latchlists.h"
#include "tools/diagramc/namedlists.h"
#include "tools/diagramc/number.h"
#include "tools/diagramc/placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <set>
#include <tuple>
#include <unordered_map>

#include "blocks/customfunc.h"
#include "tools/diagramc/cfunc_check.h"
#include "tools/diagramc/cfunc_names.h"
#include "tools/diagramc/service_items.h"

namespace diagramc {

const char* const kGroupNames[6] = {"_R10", "_R20", "_R40", "_R80", "_R160", "_RNone"};
const char* const kGroupPeriods[5] = {"0.01f", "0.02f", "0.04f", "0.08f", "0.16f"};

namespace {

constexpr std::size_t kMaxSheetName = 63;   // the lookup's sheet buffer holds 63 characters
constexpr std::size_t kMaxBlockField = 147;  // and its block-and-field buffer 147
constexpr std::size_t kMaxText = 39;

ValueType pendingType(const std::string& t) {
  if (t == "bool") return ValueType::Bool;
  if (t == "real") return ValueType::Real;
  if (t == "int") return ValueType::Int;
  if (t == "uint") return ValueType::Unsigned;
  if (t == "time") return ValueType::Time;
  return ValueType::String;
}

const char* typeWord(ValueType t) {
  switch (t) {
    case ValueType::Bool: return "boolean";
    case ValueType::Real: return "real";
    case ValueType::Int: return "integer";
    case ValueType::Unsigned: return "unsigned";
    case ValueType::Time: return "time";
    case ValueType::String: return "string";
  }
  return "?";
}

bool compatible(ValueType a, ValueType b) {
  auto word = [](ValueType t) { return t == ValueType::Unsigned ? ValueType::Int : t; };
  return word(a) == word(b);
}

// The expanded fields of a block: names with repetition numbers, in frame order.
std::vector<std::pair<std::string, const FieldDef*>> expandFields(const BlockTypeDef& type, int repeat) {
  std::vector<std::pair<std::string, const FieldDef*>> out;
  std::vector<const FieldDef*> group;
  bool groupDone = false;
  for (const FieldDef& f : type.fields) {
    if (f.repeated) {
      group.push_back(&f);
      continue;
    }
    if (!group.empty() && !groupDone) {
      for (int k = 1; k <= repeat; ++k)
        for (const FieldDef* g : group) out.emplace_back(std::string(g->name) + "_" + std::to_string(k), g);
      groupDone = true;
    }
    out.emplace_back(f.name, &f);
  }
  if (!group.empty() && !groupDone)
    for (int k = 1; k <= repeat; ++k)
      for (const FieldDef* g : group) out.emplace_back(std::string(g->name) + "_" + std::to_string(k), g);
  return out;
}

// The highest repetition number a field name carries for this type's repeat group, or 0.
int repetitionOf(const BlockTypeDef& type, const std::string& field) {
  auto us = field.rfind('_');
  if (us == std::string::npos || us + 1 >= field.size() || field[us + 1] == '0') return 0;
  int n = 0;
  for (char c : field.substr(us + 1)) {
    if (c < '0' || c > '9' || n > 100000) return 0;
    n = n * 10 + (c - '0');
  }
  std::string stem = field.substr(0, us);
  for (const FieldDef& f : type.fields)
    if (f.repeated && stem == f.name) return n;
  return 0;
}

// A large user block may be written over several files, one per part of its logic: their pins,
// cuts (merged by name), enumerations and blocks make one type, kept where its main file
// `NAME.ublock` stands. A sheet stays one file; a block in two parts is refused as defined twice.
std::vector<SheetDecl> withUserBlockPartsMerged(const std::vector<SheetDecl>& files) {
  auto base = [](const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  std::vector<SheetDecl> out;
  std::map<std::string, std::size_t> typeAt;  // user-block name -> its merged entry in `out`
  for (const SheetDecl& f : files) {
    if (!f.userBlock || f.name.empty()) {
      out.push_back(f);
      continue;
    }
    auto [it, fresh] = typeAt.try_emplace(f.name, out.size());
    if (fresh) {
      out.push_back(f);
      continue;
    }
    SheetDecl& merged = out[it->second];
    const SheetDecl* main = &f;
    const SheetDecl* part = &merged;
    if (base(merged.where.file) == f.name + ".ublock") std::swap(main, part);
    SheetDecl joined = *main;
    joined.pins.insert(joined.pins.end(), part->pins.begin(), part->pins.end());
    joined.enums.insert(joined.enums.end(), part->enums.begin(), part->enums.end());
    joined.blocks.insert(joined.blocks.end(), part->blocks.begin(), part->blocks.end());
    joined.logged.insert(joined.logged.end(), part->logged.begin(), part->logged.end());
    for (const CutDecl& c : part->cuts) {
      auto same = std::find_if(joined.cuts.begin(), joined.cuts.end(), [&](const CutDecl& m) { return m.name == c.name; });
      if (same == joined.cuts.end())
        joined.cuts.push_back(c);
      else
        same->places.insert(same->places.end(), c.places.begin(), c.places.end());
    }
    merged = std::move(joined);
  }
  return out;
}

struct UserBlock {
  const SheetDecl* decl;
};

class Builder {
 public:
  Builder(const Inputs& in, std::vector<Diagnostic>& diags) : in_(in), diags_(diags) {}

  Model run() {
    collectFiles();
    numberInstances();
    createInstances();
    resolveWiring();
    heldCopies();
    linkCharts();
    orderPieces();
    layOut();
    exchangeSlots();
    serviceTable();
    dropRepeats();
    return std::move(m_);
  }

 private:
  void error(const Where& w, const std::string& msg) { diags_.push_back({w, msg}); }

  // A problem inside a user block is found once for each of its instances: report it once.
  void dropRepeats() {
    std::set<std::tuple<std::string, int, std::string>> seen;
    std::vector<Diagnostic> kept;
    for (Diagnostic& d : diags_)
      if (seen.insert({d.where.file, d.where.line, d.message}).second) kept.push_back(std::move(d));
    diags_ = std::move(kept);
  }

  // --- files -------------------------------------------------------------------------------

  void collectFiles() {
    std::map<std::string, Where> seen;
    for (const SheetDecl& f : in_.files) {
      if (f.name.empty()) continue;
      auto [it, fresh] = seen.emplace(f.name, f.where);
      if (!fresh) {
        error(f.where, "'" + f.name + "' is also defined at " + it->second.file + ":" + std::to_string(it->second.line));
        continue;
      }
      if (f.userBlock) {
        userBlocks_[f.name] = &f;
        continue;
      }
      if (f.name.size() > kMaxSheetName) error(f.where, "sheet name longer than 63 characters: " + f.name);
      if (f.name.rfind("_ub", 0) == 0 || f.name == "_SYS_VARS" || f.name == "_APP_VARS")
        error(f.where, "sheet name " + f.name + " is reserved");
      sheets_.push_back(&f);
    }
    for (const PendingDecl& p : in_.pending) {
      if (!pending_.emplace(p.fullName, &p).second) error(p.where, p.fullName + " is listed twice");
      if (p.start) checkValue(pendingType(p.type), *p.start, p.where);
    }
  }

  // --- user-block instances ----------------------------------------------------------------

  const SheetDecl* userBlockOf(const BlockDecl& b) const {
    auto it = userBlocks_.find(b.type);
    return it == userBlocks_.end() ? nullptr : it->second;
  }

  void collectInstanceNames(const SheetDecl& decl, const std::string& prefix, std::vector<std::string>& stack) {
    for (const BlockDecl& b : decl.blocks) {
      const SheetDecl* ub = userBlockOf(b);
      if (!ub) continue;
      if (std::find(stack.begin(), stack.end(), ub->name) != stack.end()) {
        error(b.where, "user block " + ub->name + " contains itself");
        continue;
      }
      std::string name = prefix + "." + b.name;
      instanceNames_.push_back(name);
      stack.push_back(ub->name);
      collectInstanceNames(*ub, name, stack);
      stack.pop_back();
    }
  }

  void numberInstances() {
    for (const SheetDecl* s : sheets_) {
      std::vector<std::string> stack;
      collectInstanceNames(*s, s->name, stack);
    }
    std::sort(instanceNames_.begin(), instanceNames_.end());
    std::set<std::string> written;
    for (const SheetDecl* s : sheets_) written.insert(s->name);
    m_.userBlockNames = numberedInstances(instanceNames_, in_.numbers, written, diags_);
    for (std::size_t i = 0; i < m_.userBlockNames.size(); ++i)
      if (!m_.userBlockNames[i].empty()) instanceNumber_[m_.userBlockNames[i]] = static_cast<int>(i) + 1;
  }

  // --- instances and their variables ---------------------------------------------------------

  struct Context {
    std::string sheet;            // the table sheet the blocks belong to
    std::string instanceName;     // the dotted name of the enclosing instance ("" on a plain sheet)
    const SheetDecl* userBlock = nullptr;
    const BlockDecl* outer = nullptr;  // the instance's block on its parent
    std::string outerSheet;            // sheet of the outer block
    int group = 0, piece = 0, order = 0;
    std::map<std::string, PlaceDecl> places;  // inner blocks placed by the instance or its cut
  };

  // What wires an instance's input pins and overrides, by inner "BLOCK.FIELD".
  struct InnerWire {
    Wire wire;
    std::string resolveSheet;  // the sheet whose names the wire's reference uses
    bool fromPin = false;
  };

  void createInstances() {
    int sheetIndex = 0;
    for (const SheetDecl* s : sheets_) {
      Context c;
      c.sheet = s->name;
      for (const BlockDecl& b : s->blocks) placeBlock(c, b, {}, sheetIndex);
      ++sheetIndex;
    }
  }

  // An inner block's placement for its instance: the instance's or its cut's, else the type's.
  bool placeInner(const Context& c, const BlockDecl& b, Placed& at) {
    auto it = c.places.find(b.name);
    Placement p = it != c.places.end() ? it->second.at : b.at;
    std::string why;
    if (resolvePlacement(p, {c.group, c.piece, c.order}, at, why)) return true;
    error(it != c.places.end() ? it->second.where : c.outer->where,
          "inner block " + b.name + " of instance " + c.instanceName + " " + why);
    return false;
  }

  // A block being placed: what the steps below learn of it and hand on.
  struct Placing {
    Placing(const Context& context, const BlockDecl& block, Placed placed, int sheet)
        : c(context), b(block), at(placed), sheetIndex(sheet) {}
    const Context& c;
    const BlockDecl& b;
    Placed at;
    int sheetIndex;
    const BlockTypeDef* type = nullptr;
    Instance inst;
    int instIndex = 0;
    std::vector<std::pair<std::string, InnerWire>> wires;
    std::vector<std::pair<std::string, const FieldDef*>> fields;
    std::map<std::string, int> index;  // field name -> frame position
    std::vector<bool> wired;
  };

  // A block of a sheet or of a user block's instance, placed by the rules of the sheet language:
  // where it runs, its name and type, its wiring, its repetitions and gate, its fields and their
  // variables, and what its further lines add.
  void placeBlock(const Context& c, const BlockDecl& b, const std::map<std::string, InnerWire>& inner, int sheetIndex) {
    Placing p(c, b, {groupIndex(b.at.group), b.at.piece, b.at.order}, sheetIndex);
    if (c.userBlock && !placeInner(c, b, p.at)) return;
    if (const SheetDecl* ub = userBlockOf(b)) {
      expandInstance(c, b, *ub, p.at.group, p.at.piece, p.at.order, inner, sheetIndex);
      return;
    }
    if (!declareBlock(p)) return;
    collectWiring(p, inner);
    if (!countRepetitions(p)) return;
    if (!b.when.empty()) enableRefs_.push_back({p.instIndex, b.when, c.sheet, b.where});
    layOutFrame(p);
    for (auto& [field, iw] : p.wires) wireField(p, field, iw);
    giveFieldsVariables(p);
    bindRangeFields(p);
    if (b.type == "SAMP_TUNE" || b.type == "SAMP_ITUNE") noteSampledTunable(p);
    applyRetain(p);
    applyIdle(p);
    applyLive(p);
    applyHeld(p);
    applyStartValues(p);
    if (p.type->kind == BlockKind::Expression) parseExprs(b, p.inst);
    else if (!b.exprs.empty())
      error(b.exprs.front().where, "only calculation blocks take expressions");
    blockIndex_[p.inst.sheet + "." + p.inst.name] = p.instIndex;
    applyMaps(p);
    addListTexts(b, p.inst, m_, diags_);
    if (p.type->kind == BlockKind::ChartStep)
      chartDecls_.push_back({p.instIndex, &b});
    else if (!b.targets.empty())
      error(b.where, "only chart steps have transition targets");
    m_.instances.push_back(std::move(p.inst));
  }

  // `block NAME TYPE @GROUP.PIECE`: a name once per sheet, a type of the catalogue, and a rate
  // group for a block on a record.
  bool declareBlock(Placing& p) {
    const BlockDecl& b = p.b;
    if (!b.cut.empty() || !b.places.empty() || !b.aliases.empty())
      error(b.where, "block " + b.name + " is not a user-block instance: 'cut', 'place' and 'alias' are for instances");
    if (!blockNames_.emplace(p.c.sheet + "." + b.name, b.where).second) {
      error(b.where, "block " + b.name + " is defined twice on sheet " + p.c.sheet);
      return false;
    }
    p.type = findBlockType(b.type);
    if (!p.type) {
      error(b.where, "unknown block type " + b.type);
      return false;
    }
    if (p.type->kind == BlockKind::Record && p.at.group == kGroupNone) {
      error(b.where, "block " + b.name + " of type " + b.type + " is called by a piece: it needs a rate group");
      return false;
    }
    Instance& inst = p.inst;
    inst.sheet = p.c.sheet;
    inst.name = b.name;
    inst.type = p.type;
    inst.group = p.at.group;
    inst.piece = p.at.piece;
    inst.order = p.at.order;
    inst.where = b.where;
    inst.sheetIndex = p.sheetIndex;
    inst.declIndex = static_cast<int>(m_.instances.size());
    p.instIndex = static_cast<int>(m_.instances.size());
    return true;
  }

  // The wiring written on the block, then what the enclosing instance adds (pins, overrides).
  void collectWiring(Placing& p, const std::map<std::string, InnerWire>& inner) {
    for (const auto& [field, w] : p.b.inputs) p.wires.push_back({field, {w, p.c.sheet, false}});
    for (const auto& [innerName, w] : inner) {
      auto dot = innerName.find('.');
      if (innerName.substr(0, dot) != p.b.name) continue;
      std::string field = innerName.substr(dot + 1);
      auto it = std::find_if(p.wires.begin(), p.wires.end(), [&](const auto& f) { return f.first == field; });
      if (it != p.wires.end())
        it->second = w;
      else
        p.wires.push_back({field, w});
    }
  }

  // `TYPE[N]`, else the highest number wired or given a start value, within the type's bounds.
  bool countRepetitions(Placing& p) {
    const BlockDecl& b = p.b;
    int repeat = b.repeat;
    if (repeat == 0) {
      for (const auto& [field, w] : p.wires) repeat = std::max(repeat, repetitionOf(*p.type, field));
      for (const auto& [field, v] : b.starts) repeat = std::max(repeat, repetitionOf(*p.type, field));
    }
    bool hasGroup = std::any_of(p.type->fields.begin(), p.type->fields.end(), [](const FieldDef& f) { return f.repeated; });
    if (hasGroup && (repeat < p.type->minRepeat || repeat > p.type->maxRepeat)) {
      error(b.where, "block " + b.name + " of type " + b.type + " has " + std::to_string(repeat) +
                         " repetitions; the type takes " + std::to_string(p.type->minRepeat) + " to " +
                         std::to_string(p.type->maxRepeat));
      return false;
    }
    p.inst.repeat = hasGroup ? repeat : 0;
    return true;
  }

  // The type's fields with their repetitions (and a calculation block's declared outputs).
  void layOutFrame(Placing& p) {
    p.fields = expandFields(*p.type, p.inst.repeat);
    if (p.type->kind == BlockKind::Expression) declareExprOutputs(p.b, p.fields);
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
      const FieldDef* f = p.fields[i].second;
      p.inst.frame.push_back({p.fields[i].first, f->role, f->type});
      p.index[p.fields[i].first] = static_cast<int>(i);
    }
    p.wired.assign(p.fields.size(), false);
  }

  // `FIELD = WIRE`: an input takes a reference, a literal, a constant or a tunable; inside a user
  // block an input pin makes a variable fed from outside.
  void wireField(Placing& p, const std::string& field, const InnerWire& iw) {
    const BlockDecl& b = p.b;
    auto it = p.index.find(field);
    if (it == p.index.end()) {
      error(iw.wire.where, "block type " + b.type + " has no field " + field);
      return;
    }
    FrameField& ff = p.inst.frame[it->second];
    if (ff.role != FieldRole::Input) {
      error(iw.wire.where, "field " + field + " of block " + b.name + " is an output of " + b.type + " and cannot be wired");
      return;
    }
    p.wired[it->second] = true;
    const Wire& w = iw.wire;
    if (iw.fromPin && !passedByValue(b, w)) {
      // An input pin of the instance: a variable of the inner block, fed from outside, or the
      // instance's own tunable when the outer sheet gives it one.
      const FieldDef* def = p.fields[it->second].second;
      const VarKind kind = w.kind != WireKind::Tune ? VarKind::Plain
                           : def->sideEffect       ? VarKind::TunableSideEffect
                                                   : VarKind::Tunable;
      ff.var = newVar(p.inst, ff, kind, b.where);
      pinVars_[p.c.sheet + "." + b.name + "." + field] = ff.var;
      if (w.kind == WireKind::Ref) {
        pinFeeds_.push_back({ff.var, w, iw.resolveSheet, p.at.group, p.at.piece, p.at.order, p.sheetIndex});
      } else if (w.kind != WireKind::Pin) {
        setValue(m_.vars[ff.var], ff, w);
      }
      return;
    }
    switch (w.kind) {
      case WireKind::Ref:
        refs_.push_back({p.instIndex, it->second, w.ref, iw.resolveSheet, w.where});
        ff.previousPass = w.previousPass;
        break;
      case WireKind::Literal:
        if (p.fields[it->second].second->literalWord) {
          ff.var = newVar(p.inst, ff, VarKind::Hidden, w.where);
          setValue(m_.vars[ff.var], ff, w);
          ff.source.kind = Source::Var;
          ff.source.var = ff.var;
          break;
        }
        ff.source.kind = Source::Literal;
        ff.source.literal = literal(ff.type, w.value, w.where);
        break;
      case WireKind::Const:
      case WireKind::Tune: {
        const FieldDef* def = p.fields[it->second].second;
        // A stored constant is a word of the block's record like its hidden state: no record, but
        // kept with the persistent values, so a value put in the EE file holds from the next start.
        VarKind kind = w.kind == WireKind::Const ? (w.unnamed ? VarKind::Hidden : VarKind::Plain)
                       : def->sideEffect         ? VarKind::TunableSideEffect
                                                 : VarKind::Tunable;
        ff.var = newVar(p.inst, ff, kind, w.where);
        m_.vars[ff.var].retained = w.kind == WireKind::Const && w.unnamed;
        setValue(m_.vars[ff.var], ff, w);
        ff.source.kind = Source::Var;
        ff.source.var = ff.var;
        break;
      }
      case WireKind::Pin:
        error(w.where, "'pin' is not a wiring here");
        break;
    }
  }

  // A custom function body takes its inputs by value: an input pin wired from a variable or a
  // literal hands the body what feeds it, read at the call, and holds no value of its own. A
  // constant or tunable given to the pin is a variable of the block like any other.
  static bool passedByValue(const BlockDecl& b, const Wire& w) {
    return (w.kind == WireKind::Ref || w.kind == WireKind::Literal) && findCFuncBody(b.type) != nullptr;
  }

  // Outputs and hidden words get their variables; an input left unwired is refused unless optional.
  void giveFieldsVariables(Placing& p) {
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
      FrameField& ff = p.inst.frame[i];
      // An optional output (the items of a table) exists only where the sheet gives it a start value.
      const bool unnamedItem =
          ff.role == FieldRole::Output && p.fields[i].second->optional && p.b.starts.count(ff.name) == 0;
      if (unnamedItem) continue;
      if (ff.role == FieldRole::Output || ff.role == FieldRole::Hidden) {
        ff.var = newVar(p.inst, ff, ff.role == FieldRole::Hidden ? VarKind::Hidden : VarKind::Plain, p.b.where);
        m_.vars[ff.var].own = p.fields[i].second->own;
        // A chart step's flag moves only at the end of the pass: reading it orders nothing.
        if (!(p.type->kind == BlockKind::ChartStep && i == 0)) producer_[ff.var] = p.instIndex;
      } else if (!p.wired[i] && !p.fields[i].second->optional) {
        error(p.b.where, "input " + ff.name + " of block " + p.b.name + " is not wired");
      }
      if (ff.role == FieldRole::Input && ff.var >= 0) {
        ff.source.kind = Source::Var;
        ff.source.var = ff.var;
      }
    }
  }

  // A field the generator sets to the range record of a tunable of the block: never wired.
  void bindRangeFields(Placing& p) {
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
      const char* of = p.fields[i].second->rangeOf;
      if (!of) continue;
      if (p.wired[i]) error(p.b.where, "field " + p.inst.frame[i].name + " of " + p.b.type + " is set by the generator");
      auto it = p.index.find(of);
      int var = it == p.index.end() ? -1 : p.inst.frame[it->second].var;
      if (var >= 0 && (m_.vars[var].kind == VarKind::Tunable || m_.vars[var].kind == VarKind::TunableSideEffect) &&
          m_.vars[var].type != ValueType::Bool && m_.vars[var].type != ValueType::String)
        p.inst.frame[i].rangeVar = var;
    }
  }

  // A `SAMP_TUNE` block's tunable, whose step limit the service write waives while it is enabled.
  // A `SAMP_ITUNE` block's integer has no step limit to waive, but the tool still sees it sampled.
  void noteSampledTunable(Placing& p) {
    auto tune = p.index.find("TUNE"), enable = p.index.find("EN_ENT_OUT");
    if (tune == p.index.end() || enable == p.index.end() || p.inst.frame[tune->second].var < 0 ||
        m_.vars[p.inst.frame[tune->second].var].kind == VarKind::Plain)
      return;
    const int var = p.inst.frame[tune->second].var;
    m_.sampledTunables.insert(var);
    if (m_.vars[var].type == ValueType::Real) m_.sampTunes.emplace_back(var, p.inst.frame[enable->second].var);
  }

  // `retain FIELD`: a variable of the block kept in the EE file.
  void applyRetain(Placing& p) {
    for (const std::string& field : p.b.retained) {
      auto it = p.index.find(field);
      if (it == p.index.end() || p.inst.frame[it->second].var < 0 || p.inst.frame[it->second].role == FieldRole::Hidden) {
        error(p.b.where, "retain " + field + ": not a variable of block " + p.b.name);
        continue;
      }
      m_.vars[p.inst.frame[it->second].var].retained = true;
    }
  }

  // `held FIELD @GROUP`: the runtime reads the output as the movers copy it for that group, so the
  // copy is made whether or not a block of that group reads it too.
  void applyHeld(Placing& p) {
    for (const BlockDecl::Held& h : p.b.held) {
      auto it = p.index.find(h.field);
      const int var = it == p.index.end() ? -1 : p.inst.frame[it->second].var;
      const int group = groupIndex(h.group);
      if (var < 0 || p.inst.frame[it->second].role != FieldRole::Output)
        error(h.where, "held " + h.field + ": not an output of block " + p.b.name);
      else if (group < 0 || group >= kGroupCount)
        error(h.where, "held " + h.field + ": no rate group " + h.group);
      else
        heldRequests_.push_back({var, group, h.group, h.where});
    }
  }

  void heldCopies() {
    for (const auto& [var, group, groupName, where] : heldRequests_) {
      const Var& v = m_.vars[var];
      const std::string what = "held " + v.fullName() + " @" + groupName;
      if (v.group < 0 || v.group >= kGroupCount) {
        error(where, what + ": the output belongs to no rate group");
      } else if (v.group == group) {
        error(where, what + ": the block runs in that group; the runtime reads the output itself");
      } else if (v.live) {
        error(where, what + ": a live output has no copy");
      } else if (std::any_of(m_.heldCopies.begin(), m_.heldCopies.end(),
                             [&, var = var, group = group](const HeldCopy& h) { return h.var == var && h.group == group; })) {
        error(where, what + ": named twice");
      } else {
        m_.heldCopies.push_back({var, group, sourceFor(var, group).exchange});
      }
    }
  }

  // `live FIELD`: an output of the block that other groups read where it stands, with no exchange
  // slot: a single word, which each reader takes once per pass and needs no snapshot of. A text or a
  // time spans several words and could be read half written, so they always cross by the exchange.
  void applyLive(Placing& p) {
    for (const std::string& field : p.b.live) {
      auto it = p.index.find(field);
      const int var = it == p.index.end() ? -1 : p.inst.frame[it->second].var;
      if (var < 0 || p.inst.frame[it->second].role != FieldRole::Output) {
        error(p.b.where, "live " + field + ": not an output of block " + p.b.name);
        continue;
      }
      if (m_.vars[var].type == ValueType::String || m_.vars[var].type == ValueType::Time) {
        error(p.b.where, "live " + field + ": not a numeric or boolean output of block " + p.b.name);
        continue;
      }
      m_.vars[var].live = true;
    }
  }

  // `idle FIELD`: a numeric or boolean output of a gated block that reads its start value while off.
  void applyIdle(Placing& p) {
    const BlockDecl& b = p.b;
    for (const std::string& field : b.idle) {
      auto it = p.index.find(field);
      if (b.when.empty()) {
        error(b.where, "idle " + field + ": block " + b.name + " has no 'when' gate");
        break;
      }
      const int var = it == p.index.end() ? -1 : p.inst.frame[it->second].var;
      if (var < 0 || p.inst.frame[it->second].role != FieldRole::Output || m_.vars[var].kind != VarKind::Plain ||
          m_.vars[var].type == ValueType::String || m_.vars[var].type == ValueType::Time) {
        error(b.where, "idle " + field + ": not a numeric or boolean output of block " + b.name);
        continue;
      }
      p.inst.idle.push_back(var);
    }
  }

  // `start FIELD = VALUE`: the start value of an output or a state word.
  void applyStartValues(Placing& p) {
    for (const auto& [field, value] : p.b.starts) {
      auto it = p.index.find(field);
      if (it == p.index.end() || p.inst.frame[it->second].role == FieldRole::Input) {
        error(p.b.where, "start value for " + field + ", which is not an output or state of " + p.b.type);
        continue;
      }
      Var& v = m_.vars[p.inst.frame[it->second].var];
      Wire w;
      w.value = value;
      w.where = p.b.where;
      setValue(v, p.inst.frame[it->second], w);
    }
  }

  // `map FIELD`: an input named in the pin mappings with the variable that feeds it.
  void applyMaps(Placing& p) {
    for (const std::string& field : p.b.mapped) {
      auto it = p.index.find(field);
      if (it == p.index.end() || p.inst.frame[it->second].role != FieldRole::Input) {
        error(p.b.where, "map " + field + ": not an input of block " + p.b.name);
        continue;
      }
      inputMaps_.push_back({p.instIndex, it->second, p.b.where});
    }
  }

  void expandInstance(const Context& parent, const BlockDecl& b, const SheetDecl& ub, int group, int piece, int order,
                      const std::map<std::string, InnerWire>& parentInner, int sheetIndex) {
    std::string name = (parent.userBlock ? parent.instanceName : parent.sheet) + "." + b.name;
    auto num = instanceNumber_.find(name);
    if (num == instanceNumber_.end()) return;  // refused while numbering
    if (!blockNames_.emplace(parent.sheet + "." + b.name, b.where).second) {
      error(b.where, "block " + b.name + " is defined twice on sheet " + parent.sheet);
      return;
    }
    // Lines that act on a block's own outputs have none to act on here: the outputs are the inner
    // blocks', and the user block marks them.
    if (!b.retained.empty() || !b.idle.empty() || !b.live.empty() || !b.held.empty() || !b.starts.empty())
      error(b.where, "retain, idle, live, held and start lines act on the outputs of a block; " + b.name +
                         " is a user-block instance, whose inner blocks take them in the user block");
    Context c;
    c.sheet = "_ub" + std::to_string(num->second);
    c.instanceName = name;
    c.userBlock = &ub;
    c.outer = &b;
    c.outerSheet = parent.sheet;
    c.group = group;
    c.piece = piece;
    c.order = order;
    std::map<std::string, PlaceDecl> fromParent;
    for (const auto& [innerName, p] : parent.places)
      if (innerName.rfind(b.name + ".", 0) == 0) fromParent[innerName.substr(b.name.size() + 1)] = p;
    c.places = innerPlacements(b, ub, userBlocks_, fromParent, diags_);

    // The instance's own wiring: pins by name, overrides by inner BLOCK.FIELD; the wiring of the
    // instance block may itself come from the parent instance.
    std::vector<std::pair<std::string, InnerWire>> outerWires;
    for (const auto& [field, w] : b.inputs) outerWires.push_back({field, {w, parent.sheet, false}});
    for (const auto& [innerName, w] : parentInner) {
      auto dot = innerName.find('.');
      if (innerName.substr(0, dot) == b.name) outerWires.push_back({innerName.substr(dot + 1), w});
    }
    std::map<std::string, InnerWire> inner;
    std::set<std::string> pinNames;
    placedInstances_.insert(parent.sheet + "." + b.name);
    // A pin or alias in the pin mappings; an output pin or alias readable by its outer name.
    const auto outerName = [&](const PinDecl& p) {
      mappings_.push_back({num->second, static_cast<int>(mappings_.size()), name + "." + p.name + " " + c.sheet + "." + p.inner});
      if (!p.input) outputPins_[parent.sheet + "." + b.name + "." + p.name] = {c.sheet + "." + p.inner, p.where};
    };
    for (const PinDecl& p : ub.pins) {
      pinNames.insert(p.name);
      // A pin that ends up holding no variable inside (a custom function body takes it by value,
      // or the instance wires the field itself) loses its mapping when the table is made.
      outerName(p);
      if (!p.input) continue;
      InnerWire iw;
      iw.fromPin = true;
      iw.wire.kind = WireKind::Pin;
      iw.wire.where = p.where;
      for (const auto& [field, w] : outerWires)
        if (field == p.name) {
          iw.wire = w.wire;
          iw.resolveSheet = w.resolveSheet;
        }
      if (iw.wire.kind == WireKind::Pin && !w_optionalPin(p))
        error(b.where, "input pin " + p.name + " of instance " + b.name + " is not wired");
      inner[p.inner] = iw;
    }
    for (const PinDecl& p : b.aliases) {
      if (!pinNames.insert(p.name).second) {
        error(p.where, "alias " + p.name + " of instance " + b.name + " is a pin of user block " + ub.name);
        continue;
      }
      outerName(p);
    }
    for (const auto& [field, w] : outerWires) {
      if (pinNames.count(field)) continue;
      error(w.wire.where, "user block " + ub.name + " has no pin " + field);
    }
    for (const auto& [innerName, w] : b.overrides) inner[innerName] = {w, c.sheet, false};
    for (const auto& [innerName, w] : parentInner) {
      auto dot = innerName.find('.');
      if (innerName.substr(0, dot) != b.name) continue;
      std::string rest = innerName.substr(dot + 1);
      if (rest.find('.') != std::string::npos) inner[rest] = w;  // an override reaching into this instance
    }
    for (const PinDecl& p : ub.pins) {
      std::string blockName = p.inner.substr(0, p.inner.find('.'));
      bool found = std::any_of(ub.blocks.begin(), ub.blocks.end(), [&](const BlockDecl& ib) { return ib.name == blockName; });
      // An output pin of a user block written in part may show an inner signal still pending.
      if (!found && !p.input && pending_.count(c.sheet + "." + p.inner)) continue;
      if (!found) error(p.where, "pin " + p.name + " names " + p.inner + ", but user block " + ub.name + " has no block " + blockName);
    }
    for (const BlockDecl& ib : ub.blocks) placeBlock(c, ib, inner, sheetIndex);
  }

  static bool w_optionalPin(const PinDecl&) { return false; }

  // The outputs a MULTI_CALC instance declares stand before the type's own fields: reals, then
  // integers, then booleans, each by number.
  void declareExprOutputs(const BlockDecl& b, std::vector<std::pair<std::string, const FieldDef*>>& fields) {
    static const FieldDef kOutputs[] = {{"A_OUT", FieldRole::Output, ValueType::Real},
                                        {"I_OUT", FieldRole::Output, ValueType::Int},
                                        {"B_OUT", FieldRole::Output, ValueType::Bool}};
    if (b.type == "CALCULATE") return;
    std::vector<std::tuple<int, int, std::string>> declared;
    std::set<std::string> seen;
    for (const BlockDecl::Expr& e : b.exprs) {
      int kind = -1, number = 0;
      for (int k = 0; k < 3; ++k) {
        std::string stem = std::string(kOutputs[k].name) + "_";
        if (e.output.rfind(stem, 0) != 0) continue;
        std::string digits = e.output.substr(stem.size());
        if (digits.empty() || digits[0] == '0' || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
          continue;
        kind = k;
        number = std::stoi(digits);
      }
      if (kind < 0) {
        error(e.where, "a MULTI_CALC output is A_OUT_n, I_OUT_n or B_OUT_n, not '" + e.output + "'");
        continue;
      }
      if (!seen.insert(e.output).second) {
        error(e.where, "output " + e.output + " has two expressions");
        continue;
      }
      declared.emplace_back(kind, number, e.output);
    }
    std::sort(declared.begin(), declared.end());
    std::vector<std::pair<std::string, const FieldDef*>> outputs;
    for (const auto& [kind, number, name] : declared) outputs.emplace_back(name, &kOutputs[kind]);
    fields.insert(fields.begin(), outputs.begin(), outputs.end());
  }

  void parseExprs(const BlockDecl& b, Instance& inst) {
    bool multi = b.type == "MULTI_CALC";
    if (!multi && (b.exprs.size() != 1 || !(b.exprs[0].output.empty() || b.exprs[0].output == "CALCULATE"))) {
      error(b.where, "a CALCULATE block has one expression: 'expr = ...'");
      return;
    }
    if (multi && b.exprs.empty()) error(b.where, "a MULTI_CALC block needs at least one 'expr OUTPUT = ...'");
    for (const BlockDecl::Expr& e : b.exprs) {
      std::string name = multi ? e.output : "CALCULATE";
      auto it = std::find_if(inst.frame.begin(), inst.frame.end(), [&](const FrameField& f) { return f.name == name; });
      if (it == inst.frame.end()) continue;  // refused in declareExprOutputs
      std::string message;
      std::shared_ptr<ExprNode> node = parseExpr(e.text, message);
      if (!node) {
        error(e.where, "expression of " + name + ": " + message);
        continue;
      }
      inst.exprs.push_back({static_cast<int>(it - inst.frame.begin()), node, e.where});
    }
    for (std::size_t i = 0; i < inst.frame.size(); ++i)
      if (inst.frame[i].name == "ALM") inst.alarmFrame = static_cast<int>(i);
    inst.latchAlarm = multi;
  }

  // Binds the names of every expression: the block's own fields by name, other variables by
  // their sheet names, which become inputs of the block read like any other wire.
  void bindExprs() {
    for (Instance& inst : m_.instances) {
      std::map<std::string, int> extra;
      for (OutputExpr& e : inst.exprs) {
        NameBinder bind = [&](const std::string& name, int& frame, ValueType& type, std::string& message) {
          if (name.find('.') == std::string::npos) {
            for (std::size_t i = 0; i < inst.frame.size(); ++i)
              if (inst.frame[i].name == name && i < static_cast<std::size_t>(inst.frame.size() - extra.size())) {
                frame = static_cast<int>(i);
                type = inst.frame[i].type;
                return true;
              }
            message = "block " + inst.name + " has no field " + name;
            return false;
          }
          if (auto it = extra.find(name); it != extra.end()) {
            frame = it->second;
            type = inst.frame[frame].type;
            return true;
          }
          int var = lookup(name, inst.sheet, e.where);
          if (var < 0) {
            message = "";
            return false;
          }
          FrameField ff{name, FieldRole::Input, m_.vars[var].type};
          ff.source = sourceFor(var, inst.group);
          inst.frame.push_back(ff);
          frame = extra[name] = static_cast<int>(inst.frame.size()) - 1;
          type = ff.type;
          return true;
        };
        std::string message;
        if (!checkExpr(*e.node, bind, message) && !message.empty()) error(e.where, "expression: " + message);
      }
    }
  }

  int newVar(const Instance& inst, const FrameField& ff, VarKind kind, const Where& where) {
    Var v;
    v.sheet = inst.sheet;
    v.block = inst.name;
    v.field = kind == VarKind::Hidden ? "" : ff.name;
    v.type = ff.type;
    v.kind = kind;
    v.group = inst.group;
    int index = static_cast<int>(m_.vars.size());
    if (kind != VarKind::Hidden) {
      if (inst.name.size() + 1 + ff.name.size() > kMaxBlockField)
        error(where, "name " + inst.name + "." + ff.name + " is longer than 147 characters");
      if (!varNames_.emplace(v.fullName(), index).second) error(where, "duplicate name " + v.fullName());
    }
    m_.vars.push_back(std::move(v));
    return index;
  }

  bool checkValue(ValueType type, const Literal& lit, const Where& w) {
    switch (type) {
      case ValueType::String:
        if (!lit.isText) error(w, "a string field needs a quoted text");
        else if (lit.text.size() > kMaxText) error(w, "text longer than 39 characters: \"" + lit.text + "\"");
        return lit.isText && lit.text.size() <= kMaxText;
      case ValueType::Time:
        error(w, "time fields take no written value");
        return false;
      case ValueType::Bool:
        if (lit.isText || (lit.number != 0 && lit.number != 1)) {
          error(w, "a boolean is 0 or 1");
          return false;
        }
        return true;
      case ValueType::Int:
      case ValueType::Unsigned: {
        double lo = type == ValueType::Int ? -2147483648.0 : 0.0;
        double hi = type == ValueType::Int ? 2147483647.0 : 4294967295.0;
        if (lit.isText || lit.number != std::floor(lit.number) || lit.number < lo || lit.number > hi) {
          error(w, "not a whole number in the range of the field: " + lit.text);
          return false;
        }
        return true;
      }
      case ValueType::Real:
        if (lit.isText) {
          error(w, "a real field needs a number");
          return false;
        }
        if (!fitsFloat(lit.text.substr(lit.text[0] == '-' || lit.text[0] == '+'))) {
          error(w, "number out of the range of a real: " + lit.text);
          return false;
        }
        return true;
    }
    return false;
  }

  void setValue(Var& v, const FrameField& ff, const Wire& w) {
    if (!checkValue(ff.type, w.value, w.where)) return;
    v.hasInit = true;
    v.init = w.value;
    if (w.kind != WireKind::Tune) return;
    v.readLevel = w.readLevel;
    v.writeLevel = w.writeLevel;
    bool ranged = ff.type == ValueType::Real || ff.type == ValueType::Int || ff.type == ValueType::Unsigned;
    if (ranged && !(w.minimum && w.maximum)) {
      error(w.where, "a real or integer tunable needs a range [MIN, MAX]");
      return;
    }
    if (!ranged && w.minimum) {
      error(w.where, "only real and integer tunables take a range");
      return;
    }
    if (!ranged) return;
    if (!checkValue(ff.type, *w.minimum, w.where) || !checkValue(ff.type, *w.maximum, w.where)) return;
    if (w.minimum->number > w.maximum->number) {
      error(w.where, "range minimum " + w.minimum->text + " is above its maximum " + w.maximum->text);
      return;
    }
    // The service write path refuses a value outside the range, and the EE save brings one back
    // into it: a start value outside would be changed by the first save.
    if (w.value.number < w.minimum->number || w.value.number > w.maximum->number) {
      error(w.where, "initial value " + w.value.text + " lies outside its range [" + w.minimum->text + ", " +
                         w.maximum->text + "]");
      return;
    }
    v.ranged = true;
    v.minimum = *w.minimum;
    v.maximum = *w.maximum;
  }

  int literal(ValueType type, const Literal& lit, const Where& w) {
    if (!checkValue(type, lit, w)) return -1;
    auto key = std::make_pair(static_cast<int>(type), lit.isText ? "\"" + lit.text : lit.text);
    auto it = literalIndex_.find(key);
    if (it != literalIndex_.end()) return it->second;
    int slot = m_.literalSize[static_cast<int>(type == ValueType::Unsigned ? ValueType::Int : type)]++;
    m_.literals.push_back({type, lit, slot});
    int index = static_cast<int>(m_.literals.size()) - 1;
    literalIndex_[key] = index;
    return index;
  }

  // --- wiring ------------------------------------------------------------------------------

  struct RefUse {
    int instance, field;
    std::string ref, sheet;
    Where where;
  };
  struct PinFeed {
    int pinVar;
    Wire wire;
    std::string sheet;
    int group, piece, order, sheetIndex;
  };
  struct EnableRef {
    int instance;
    std::string ref, sheet;
    Where where;
  };

  // The variable a written name stands for, or -1.
  int lookup(const std::string& ref, const std::string& sheet, const Where& where) {
    std::string full = std::count(ref.begin(), ref.end(), '.') == 1 ? sheet + "." + ref : ref;
    if (auto p = outputPins_.find(full); p != outputPins_.end()) {
      // An output pin names an inner variable, or the output pin of an instance nested inside.
      std::string target = p->second.first;
      for (int depth = 0; depth < 32; ++depth) {
        if (auto v = varNames_.find(target); v != varNames_.end()) return v->second;
        auto next = outputPins_.find(target);
        if (next == outputPins_.end()) break;
        target = next->second.first;
      }
      if (pending_.count(target)) return lookup(target, sheet, where);
      error(p->second.second, "pin maps to " + p->second.first + ", which is not a variable");
      return -1;
    }
    if (auto p = pinVars_.find(full); p != pinVars_.end()) return p->second;
    if (auto v = varNames_.find(full); v != varNames_.end()) return v->second;
    if (auto p = pending_.find(full); p != pending_.end()) {
      auto [it, fresh] = pendingVars_.emplace(full, static_cast<int>(m_.vars.size()));
      if (fresh) {
        Var v;
        std::string rest = full;
        v.sheet = rest.substr(0, rest.find('.'));
        rest = rest.substr(rest.find('.') + 1);
        v.block = rest.substr(0, rest.find('.'));
        v.field = rest.substr(rest.find('.') + 1);
        v.type = pendingType(p->second->type);
        v.kind = VarKind::Pending;
        v.group = groupIndex(p->second->group);
        v.hasInit = p->second->start.has_value();
        if (v.hasInit) v.init = *p->second->start;
        m_.vars.push_back(v);
        m_.pendings.push_back(it->second);
      }
      return it->second;
    }
    error(where, "unknown name " + full + " (not on a written sheet and not in app/pending.list)");
    return -1;
  }

  Source sourceFor(int var, int readerGroup) {
    Source s;
    const Var& v = m_.vars[var];
    if (v.group == readerGroup || v.group == kGroupNone || readerGroup == kGroupNone || v.live) {
      s.kind = Source::Var;
      s.var = var;
      return s;
    }
    auto key = std::make_pair(var, readerGroup);
    auto it = exchangeIndex_.find(key);
    if (it == exchangeIndex_.end()) {
      m_.exchanges.push_back({var, readerGroup, readerGroup > v.group, -1});
      it = exchangeIndex_.emplace(key, static_cast<int>(m_.exchanges.size()) - 1).first;
    }
    s.kind = Source::Exchange;
    s.var = var;
    s.exchange = it->second;
    return s;
  }

  void resolveWiring() {
    // A pending signal stands only for what no written sheet provides.
    for (const auto& [name, decl] : pending_) {
      if (varNames_.count(name) || pinVars_.count(name) || outputPins_.count(name))
        error(decl->where, name + " is provided by a written sheet: it is not pending");
      // An instance shows only its pins: any other name under it would never be driven.
      else if (auto cut = name.rfind('.'); cut != std::string::npos && placedInstances_.count(name.substr(0, cut)))
        error(decl->where, name + " is no pin of the written instance " + name.substr(0, cut));
    }
    bindExprs();
    for (const SheetDecl& f : in_.files)
      for (const LoggedRef& l : f.logged) lookup(l.ref, f.name, l.where);
    for (const RefUse& r : refs_) {
      int var = lookup(r.ref, r.sheet, r.where);
      if (var < 0) continue;
      Instance& inst = m_.instances[r.instance];
      FrameField& ff = inst.frame[r.field];
      if (!compatible(m_.vars[var].type, ff.type)) {
        error(r.where, "type mismatch: " + ff.name + " of " + inst.name + " is " + typeWord(ff.type) + ", " + r.ref +
                           " is " + typeWord(m_.vars[var].type));
        continue;
      }
      ff.source = sourceFor(var, inst.group);
    }
    for (const EnableRef& e : enableRefs_) {
      int var = lookup(e.ref, e.sheet, e.where);
      if (var < 0) continue;
      if (m_.vars[var].type != ValueType::Bool) {
        error(e.where, "the enable " + e.ref + " is not a boolean");
        continue;
      }
      m_.instances[e.instance].enable = sourceFor(var, m_.instances[e.instance].group);
    }
    for (const PinFeed& p : pinFeeds_) {
      int var = lookup(p.wire.ref, p.sheet, p.wire.where);
      if (var < 0) continue;
      const Var& pin = m_.vars[p.pinVar];
      if (!compatible(m_.vars[var].type, pin.type)) {
        error(p.wire.where, std::string("type mismatch: pin ") + pin.block + "." + pin.field + " is " + typeWord(pin.type) +
                                ", " + p.wire.ref + " is " + typeWord(m_.vars[var].type));
        continue;
      }
      Instance copy;
      copy.sheet = pin.sheet;
      copy.name = pin.block + "." + pin.field;
      copy.pinCopy = true;
      copy.copyType = pin.type;
      copy.group = p.group;
      copy.piece = p.piece;
      copy.order = p.order;
      copy.where = p.wire.where;
      copy.sheetIndex = p.sheetIndex;
      copy.declIndex = static_cast<int>(m_.instances.size());
      FrameField dest{"OUT", FieldRole::Output, pin.type};
      dest.var = p.pinVar;
      FrameField src{"IN", FieldRole::Input, pin.type};
      src.source = sourceFor(var, p.group);
      copy.frame = {dest, src};
      producer_[p.pinVar] = static_cast<int>(m_.instances.size());
      m_.instances.push_back(std::move(copy));
    }
  }

  // --- charts ------------------------------------------------------------------------------

  void linkCharts() {
    std::map<int, ChartStepInfo> steps;
    for (const auto& [instIndex, decl] : chartDecls_) {
      const Instance& inst = m_.instances[instIndex];
      int n = inst.repeat;
      steps[instIndex] = {inst.frame[0].var, inst.frame[1 + 2 * n].var, {}};
    }
    for (const auto& [instIndex, decl] : chartDecls_) {
      const Instance& inst = m_.instances[instIndex];
      std::set<std::string> given;
      for (const auto& [tran, target] : decl->targets) {
        int index = frameIndex(*inst.type, tran, inst.repeat);
        if (index < 0 || inst.frame[index].role != FieldRole::Output || index == 0 ||
            index >= 1 + 2 * inst.repeat) {
          error(decl->where, "step " + inst.name + " has no transition " + tran);
          continue;
        }
        auto t = blockIndex_.find(inst.sheet + "." + target);
        if (t == blockIndex_.end() || !steps.count(t->second)) {
          error(decl->where, "transition " + tran + " of " + inst.name + " leads to " + target +
                                 ", which is not a chart step of sheet " + inst.sheet);
          continue;
        }
        if (m_.instances[t->second].group != inst.group) {
          error(decl->where, "transition " + tran + " of " + inst.name + " leads to a step of another rate group");
          continue;
        }
        steps[t->second].entering.push_back(inst.frame[index].var);
        given.insert(tran);
      }
      for (int k = 1; k <= inst.repeat; ++k)
        if (!given.count("TRAN_" + std::to_string(k)))
          error(decl->where, "transition TRAN_" + std::to_string(k) + " of step " + inst.name + " leads nowhere");
    }
    for (auto& [instIndex, info] : steps) m_.chartSteps[m_.instances[instIndex].group].push_back(info);
  }

  // --- order of the pieces -----------------------------------------------------------------

  void orderPieces() {
    std::map<std::pair<int, int>, std::vector<int>> pieces;
    for (int i = 0; i < static_cast<int>(m_.instances.size()); ++i) {
      const Instance& inst = m_.instances[i];
      if (inst.group == kGroupNone) continue;
      m_.piecesInGroup[inst.group] = std::max(m_.piecesInGroup[inst.group], inst.piece);
      if (inst.type && inst.type->kind == BlockKind::UnitDelay) {
        m_.delays[inst.group].push_back({i, -1});
        continue;
      }
      pieces[{inst.group, inst.piece}].push_back(i);
    }
    for (auto& [key, members] : pieces) {
      std::set<int> inPiece(members.begin(), members.end());
      std::map<int, std::vector<int>> after;
      std::map<int, int> needs;
      for (int i : members) {
        needs[i] = 0;
        std::set<int> deps;
        auto addDep = [&](const Source& s) {
          if (s.kind != Source::Var) return;
          auto p = producer_.find(s.var);
          if (p != producer_.end() && p->second != i && inPiece.count(p->second)) deps.insert(p->second);
        };
        for (const FrameField& ff : m_.instances[i].frame)
          if (ff.role == FieldRole::Input && !ff.previousPass) addDep(ff.source);
        addDep(m_.instances[i].enable);
        for (int d : deps) {
          after[d].push_back(i);
          ++needs[i];
        }
      }
      auto rank = [&](int i) {
        const Instance& inst = m_.instances[i];
        return std::make_tuple(inst.order, inst.sheetIndex, inst.declIndex);
      };
      auto later = [&](int a, int b) { return rank(a) > rank(b); };
      std::priority_queue<int, std::vector<int>, decltype(later)> ready(later);
      for (int i : members)
        if (needs[i] == 0) ready.push(i);
      std::vector<int>& out = m_.pieceOrder[key.first];
      std::size_t before = out.size();
      while (!ready.empty()) {
        int i = ready.top();
        ready.pop();
        out.push_back(i);
        for (int j : after[i])
          if (--needs[j] == 0) ready.push(j);
      }
      if (out.size() - before != members.size()) {
        std::string names;
        for (int i : members)
          if (needs[i] > 0) names += " " + m_.instances[i].sheet + "." + m_.instances[i].name;
        error(m_.instances[members.front()].where, "cycle without a unit delay in piece " +
                                                       std::string(kGroupNames[key.first]) + "_TASK_" +
                                                       std::to_string(key.second) + ":" + names);
      }
      pieceBounds_[key] = {before, out.size()};
    }
    for (auto& [key, bounds] : pieceBounds_)
      m_.pieceRange[key.first][key.second] = {static_cast<int>(bounds.first), static_cast<int>(bounds.second)};
  }

  // --- layout ------------------------------------------------------------------------------

  static int arrayOf(ValueType t) { return static_cast<int>(t == ValueType::Unsigned ? ValueType::Int : t); }

  void layOut() {
    // Sheets in byte order, blocks by name, fields in their type's order.
    std::map<std::string, std::vector<int>> bySheet;
    for (int i = 0; i < static_cast<int>(m_.instances.size()); ++i)
      if (!m_.instances[i].pinCopy) bySheet[m_.instances[i].sheet].push_back(i);
    std::vector<std::string> sheetNames;
    for (const auto& [name, list] : bySheet) sheetNames.push_back(name);
    std::sort(sheetNames.begin(), sheetNames.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    int record = 1;
    for (const std::string& name : sheetNames) {
      std::vector<int>& list = bySheet[name];
      std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
        return std::strcmp(m_.instances[a].name.c_str(), m_.instances[b].name.c_str()) < 0;
      });
      SheetInfo sheet{name, record, record - 1};
      for (int i : list)
        for (const FrameField& ff : m_.instances[i].frame) {
          if (ff.var < 0 || (ff.role == FieldRole::Input && ff.source.var != ff.var)) continue;
          Var& v = m_.vars[ff.var];
          if (v.slot >= 0) continue;
          v.slot = (v.own ? m_.ownSize : m_.arraySize)[arrayOf(v.type)]++;
          if (v.persistent()) m_.persistent.push_back(ff.var);
          if (v.kind == VarKind::Hidden) continue;
          v.record = record++;
          m_.records.push_back(ff.var);
          if (v.kind == VarKind::Tunable || v.kind == VarKind::TunableSideEffect) {
            if (v.type == ValueType::Real) v.tuneIndex = m_.realTunes++;
            if (v.type == ValueType::Int || v.type == ValueType::Unsigned) v.tuneIndex = m_.intTunes++;
          }
        }
      sheet.last = record - 1;
      if (sheet.last < sheet.first) {
        error(m_.instances[list.front()].where, "sheet " + name + " has no variable");
        continue;
      }
      m_.sheets.push_back(sheet);
    }
    for (int p : m_.pendings) m_.vars[p].slot = m_.pendingSize[arrayOf(m_.vars[p].type)]++;
    // Pin variables whose instance has no block reading them still need a slot.
    for (Var& v : m_.vars)
      if (v.slot < 0 && v.kind != VarKind::Pending) v.slot = m_.arraySize[arrayOf(v.type)]++;
    for (int g = 0; g < kGroupCount; ++g)
      for (UnitDelay& d : m_.delays[g]) {
        ValueType t = m_.instances[d.instance].frame[0].type;
        int which = t == ValueType::Real ? 0 : t == ValueType::Bool ? 1 : 2;
        d.staging = m_.stagingSize[which]++;
      }
  }

  void exchangeSlots() {
    for (Exchange& e : m_.exchanges) {
      int a = arrayOf(m_.vars[e.var].type);
      e.slot = e.down ? m_.dnSize[a]++ : m_.upSize[a]++;
    }
  }

  void serviceTable() {
    std::sort(mappings_.begin(), mappings_.end());
    // A pin maps to the variable inside that holds its value; where there is none (a custom function
    // body takes the pin by value, or the instance wires the field itself by `set`), it has no mapping.
    for (const auto& [number, seq, text] : mappings_) {
      const std::string inner = text.substr(text.find(' ') + 1);
      if (varNames_.count(inner) || outputPins_.count(inner)) m_.userBlockMappings.push_back(text);
    }
    // Inputs of ordinary blocks named with what feeds them (a constant of the block feeds itself).
    for (const auto& [instIndex, field, where] : inputMaps_) {
      const Instance& inst = m_.instances[instIndex];
      const FrameField& ff = inst.frame[field];
      int var = ff.var >= 0 ? ff.var : ff.source.var;
      if (var < 0) {
        error(where, "map " + ff.name + ": the input of " + inst.name + " is fed by no variable");
        continue;
      }
      m_.userBlockMappings.push_back("%" + inst.sheet + "." + inst.name + "." + ff.name + " " + m_.vars[var].fullName());
    }
    // A name is listed once, with the number of its entries: a second line would hide a typo.
    std::map<std::string, Where> listed;
    auto serviceVar = [&](const ServiceListDecl& d) {
      auto it = varNames_.find(d.name);
      if (it == varNames_.end() || m_.vars[it->second].record < 0) {
        error(d.where, "unknown variable " + d.name);
        return -1;
      }
      if (auto [at, fresh] = listed.emplace(d.name, d.where); !fresh) {
        error(d.where, d.name + " is also listed at " + at->second.file + ":" + std::to_string(at->second.line));
        return -1;
      }
      return it->second;
    };
    for (const ServiceListDecl& d : in_.serviceFirst) {
      const int var = serviceVar(d);
      if (var < 0) continue;
      if (m_.vars[var].kind != VarKind::Plain) {
        error(d.where, d.name + " is a tunable: the first group of the service table holds every tunable already");
        continue;
      }
      m_.serviceFirst.insert(m_.serviceFirst.end(), static_cast<std::size_t>(d.times), d.name);
    }
    std::sort(m_.serviceFirst.begin(), m_.serviceFirst.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    listed.clear();
    for (const ServiceListDecl& d : in_.serviceLast) {
      const int var = serviceVar(d);
      if (var < 0) continue;
      if (!d.momentary.empty()) {
        const std::optional<double> limit = commandLimit(var);
        if (!limit) {
          error(d.where, d.name + " is no command input of a COMMANDS block with a constant LIMIT: it invokes no momentary function");
          continue;
        }
        m_.momentaryFunctions.push_back({d.momentary, static_cast<int>(m_.serviceLast.size()), *limit});
      }
      m_.serviceLast.push_back(d.name);
    }
  }

  // The hold time of the command block whose input IN_n is `var`.
  std::optional<double> commandLimit(int var) const {
    for (const Instance& inst : m_.instances) {
      if (inst.pinCopy || inst.type == nullptr || std::string(inst.type->name) != "COMMANDS") continue;
      bool input = false;
      const FrameField* limit = nullptr;
      for (const FrameField& ff : inst.frame) {
        input = input || (ff.var == var && ff.name.compare(0, 3, "IN_") == 0);
        if (ff.name == "LIMIT") limit = &ff;
      }
      if (!input || limit == nullptr) continue;
      if (limit->source.kind == Source::Literal) return m_.literals[static_cast<std::size_t>(limit->source.literal)].value.number;
      const int v = limit->var >= 0 ? limit->var : limit->source.var;
      if (v >= 0 && m_.vars[v].hasInit && m_.vars[v].kind == VarKind::Plain) return m_.vars[v].init.number;
      return std::nullopt;
    }
    return std::nullopt;
  }

  const Inputs& in_;
  std::vector<Diagnostic>& diags_;
  Model m_;
  std::vector<const SheetDecl*> sheets_;
  std::map<std::string, const SheetDecl*> userBlocks_;
  std::map<std::string, const PendingDecl*> pending_;
  std::map<std::string, int> pendingVars_;
  std::vector<std::string> instanceNames_;
  std::map<std::string, int> instanceNumber_;
  std::map<std::string, Where> blockNames_;
  std::unordered_map<std::string, int> varNames_;
  std::map<std::string, int> pinVars_;
  std::map<std::string, std::pair<std::string, Where>> outputPins_;
  std::set<std::string> placedInstances_;  // SHEET.INSTANCE of every user-block instance
  std::map<int, int> producer_;
  std::vector<RefUse> refs_;
  std::vector<PinFeed> pinFeeds_;
  std::vector<EnableRef> enableRefs_;
  std::map<std::pair<int, std::string>, int> literalIndex_;
  std::map<std::pair<int, int>, int> exchangeIndex_;
  struct HeldRequest {
    int var;
    int group;
    std::string groupName;  // as the sheet writes it
    Where where;
  };
  std::vector<HeldRequest> heldRequests_;
  std::map<std::pair<int, int>, std::pair<std::size_t, std::size_t>> pieceBounds_;
  std::vector<std::tuple<int, int, std::string>> mappings_;
  std::map<std::string, int> blockIndex_;
  std::vector<std::tuple<int, int, Where>> inputMaps_;
  std::vector<std::pair<int, const BlockDecl*>> chartDecls_;
};

}  // namespace

Model buildModel(const Inputs& given, std::vector<Diagnostic>& diags) {
  Inputs in = given;
  // A list's problems leave blocks without the inputs it wires: the messages about them would only
  // repeat the list's.
  expandNamedLists(in.files, diags);
  if (!diags.empty()) return {};
  in.files = withUserBlockPartsMerged(in.files);
  checkCustomFunctionBlocks(in, diags);
  Model m = Builder(in, diags).run();
  nameCustomFunctionBlocks(in, m, diags);
  if (diags.empty()) addLatchLists(in, m, diags);
  if (diags.empty()) addServiceItems(in, m, diags);
  return m;
}

}  // namespace diagramc
