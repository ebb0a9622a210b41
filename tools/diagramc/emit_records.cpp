/*
 * Turns each record block's catalogue description into C++ text. The three group methods walk the
 * same pieceOrder and skip what isRecord rejects, and the names from baseName tie the variables
 * that definitions declares to the statements that wiring writes. A frame field becomes text
 * through element when it has its own variable, otherwise through source. Wired EachPass members
 * are assigned in the step; other members get a value only in the wiring, so that has to run
 * before the first step.
 */
#include "tools/diagramc/emit_records.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace diagramc {
namespace {

std::string number(double v) {
  // Seventeen significant digits bring a finite double back unchanged: 0.1 is written as
  // 0.10000000000000001, while 5 is written as plain 5 and relies on the cast from as for its
  // type.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// `value` converted to the type of the record member.
std::string as(const std::string& member, const std::string& value) {
  return "static_cast<decltype(r." + member + ")>(" + value + ")";
}

const FrameField* fieldOf(const Instance& inst, const char* name) {
  if (!name) return nullptr;
  for (const FrameField& ff : inst.frame)
    if (ff.name == name) return &ff;
  return nullptr;
}

bool isRecord(const Instance& inst) { return !inst.pinCopy && inst.type && inst.type->kind == BlockKind::Record; }

}  // namespace

std::string RecordEmitter::baseName(int instance) const {
  const Instance& inst = model.instances[instance];
  // The index keeps names distinct: sheet A_B with block C and sheet A with block B_C both join to
  // A_B_C.
  return inst.sheet + "_" + inst.name + "_" + std::to_string(instance);
}

std::string RecordEmitter::includes(int group) const {
  std::set<std::string> headers;
  for (int i : model.pieceOrder[group])
    if (isRecord(model.instances[i])) headers.insert(model.instances[i].type->record->header);
  std::string out;
  for (const std::string& h : headers) out += "#include \"" + h + "\"\n";
  return out;
}

std::string RecordEmitter::definitions(int group) const {
  std::ostringstream o;
  for (int i : model.pieceOrder[group]) {
    const Instance& inst = model.instances[i];
    if (!isRecord(inst)) continue;
    const RecordDef& def = *inst.type->record;
    const std::string base = baseName(i);
    const std::string record = base + def.suffix;
    o << "// " << inst.sheet << "." << inst.name << "\n" << def.cppType << " " << record << ";\n";
    for (const RecordCompanion& c : def.companions) o << c.cppType << " " << base << c.suffix << ";\n";
    o << "static void rec_" << i << "(const BlockFrame&) {\n  " << def.cppType << "& r = " << record << ";\n";
    for (const RecordMember& m : def.members) {
      if (m.fill != MemberFill::EachPass) continue;
      const FrameField* ff = fieldOf(inst, m.field);
      if (!ff) continue;
      const bool ownVar = ff->var >= 0;
      if (!ownVar && ff->source.kind == Source::None) continue;  // an unwired optional input: set at start
      const std::string value = ownVar ? element(ff->var) : source(ff->source);
      const VarKind kind = ownVar ? model.vars[ff->var].kind : VarKind::Plain;
      const bool tunable = kind == VarKind::Tunable || kind == VarKind::TunableSideEffect;
      o << "  r." << m.member << " = ";
      // A tunable is clamped only when the member sets clampTunable. An input read through source
      // counts as Plain here, so its clamp applies even if a tunable lies behind the wire.
      if (m.clamped && (m.clampTunable || !tunable)) {
        o << "recordClamp(" << as(m.member, value) << ", " << as(m.member, number(m.lo)) << ", "
          << as(m.member, number(m.hi)) << ");\n";
      } else {
        o << as(m.member, value) << ";\n";
      }
    }
    std::string arguments;
    for (const char* name : def.arguments) {
      const FrameField* ff = fieldOf(inst, name);
      // A missing or unwired argument is passed as 0, so the call keeps its number of arguments.
      std::string value = "0";
      if (ff && ff->var >= 0)
        value = element(ff->var);
      else if (ff && ff->source.kind != Source::None)
        value = source(ff->source);
      arguments += (arguments.empty() ? "" : ", ") + value;
    }
    std::string call = def.call;
    // With arguments x and y, a call of f(%s, %a) becomes f(&r, x, y).
    if (auto at = call.find("%a"); at != std::string::npos) call.replace(at, 2, arguments);
    if (auto at = call.find("%s"); at != std::string::npos) call.replace(at, 2, "&r");
    o << "  " << call << ";\n";
    // These checks come after the call because it can write the outputs; a NaN or infinity is then
    // replaced by 0.
    for (const char* name : def.finiteOutputs) {
      const FrameField* ff = fieldOf(inst, name);
      if (!ff || ff->var < 0) continue;
      const std::string out = element(ff->var);
      o << "  if (!_finite(" << out << ")) " << out << " = 0.0f;\n";
    }
    o << "}\n";
  }
  return o.str();
}

std::string RecordEmitter::wiring(int group, bool withStartStates) const {
  std::ostringstream o;
  for (int i : model.pieceOrder[group]) {
    const Instance& inst = model.instances[i];
    // Each record matches just one value of withStartStates, so wiring a whole group takes both
    // calls.
    if (!isRecord(inst) || inst.type->record->wiredWithStartStates != withStartStates) continue;
    const RecordDef& def = *inst.type->record;
    const std::string base = baseName(i);
    // The reset comes before the member assignments, so a member that gets no value below stays
    // value-initialised.
    o << "  {  // " << inst.sheet << "." << inst.name << "\n    " << def.cppType << "& r = " << base << def.suffix
      << ";\n    r = " << def.cppType << "{};\n";
    for (const RecordCompanion& c : def.companions) {
      if (c.pointsTo)
        o << "    " << base << c.suffix << " = &" << base << c.pointsTo << ";\n";
      else if (c.cleared)
        o << "    " << base << c.suffix << " = {};\n";
    }
    for (const RecordMember& m : def.members) {
      const FrameField* ff = fieldOf(inst, m.field);
      const bool wired = ff && (ff->var >= 0 || ff->source.kind != Source::None);
      std::string value;
      switch (m.fill) {
        case MemberFill::EachPass:
          // A wired member needs no value here, since the step assigns it before the call.
          if (!wired) value = as(m.member, number(m.value));
          break;
        case MemberFill::AtStart:
          value = as(m.member, wired ? (ff->var >= 0 ? element(ff->var) : source(ff->source)) : number(m.value));
          break;
        case MemberFill::Address:
          if (ff && ff->var >= 0) value = "&" + element(ff->var);
          break;
        case MemberFill::Constant:
          value = as(m.member, number(m.value));
          break;
        case MemberFill::Period:
          value = as(m.member, kGroupPeriods[group]);
          break;
        case MemberFill::WiredFlag:
          value = as(m.member, wired ? "1" : "0");
          break;
        case MemberFill::Companion:
          // Here field holds a companion's suffix, not the name of a frame field.
          value = "&" + base + m.field;
          break;
      }
      if (!value.empty()) o << "    r." << m.member << " = " << value << ";\n";
    }
    o << "  }\n";
  }
  return o.str();
}

}  // namespace diagramc
