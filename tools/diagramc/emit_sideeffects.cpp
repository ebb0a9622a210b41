// special_case_tune is a chain of comparisons of the written address with fixed element
// addresses, lags first and then command inputs, each family by rate group: no table is searched
// at run time, and only the matching case touches memory while interrupts are locked.
#include "tools/diagramc/emit_sideeffects.h"

#include <sstream>

namespace diagramc {
namespace {

const char* const kStem[6] = {"b", "r", "i", "i", "t", "c"};

int arrayOf(ValueType t) { return static_cast<int>(t == ValueType::Unsigned ? ValueType::Int : t); }

std::string element(const Model& m, int var) {
  const Var& v = m.vars[var];
  return std::string(v.kind == VarKind::Pending ? "_pend_" : "mr_") + kStem[arrayOf(v.type)] + "[" +
         std::to_string(v.slot) + "]";
}

// What a frame field points at, as a C++ expression ("nullptr" for an unwired input).
std::string fieldAddress(const Model& m, const FrameField& ff) {
  if (ff.rangeVar >= 0) {
    const Var& v = m.vars[ff.rangeVar];
    return v.type == ValueType::Real ? "const_cast<RealTunableRange*>(&_an_tune[" + std::to_string(v.tuneIndex) + "])"
                                     : "const_cast<IntTunableRange*>(&_int_tune[" + std::to_string(v.tuneIndex) + "])";
  }
  if (ff.var >= 0) return "&" + element(m, ff.var);
  switch (ff.source.kind) {
    case Source::Var: return "&" + element(m, ff.source.var);
    case Source::Exchange: {
      const Exchange& e = m.exchanges[ff.source.exchange];
      return std::string("&") + (e.down ? "dn_" : "up_") + kStem[arrayOf(m.vars[e.var].type)] + "[" +
             std::to_string(e.slot) + "]";
    }
    case Source::Literal: {
      const LiteralValue& l = m.literals[ff.source.literal];
      return std::string("&_lit_") + kStem[arrayOf(l.type)] + "[" + std::to_string(l.slot) + "]";
    }
    case Source::None: break;
  }
  return "nullptr";
}

struct Cases {
  std::ostringstream frames, lags, commands;
  int frameCount = 0;
};

// A lag keeps its coefficient in the hidden word right after LAG_TAU.
bool lagCase(const Model& m, const Instance& inst, std::size_t at, Cases& c, std::string& error) {
  if (at + 1 >= inst.frame.size() || inst.frame[at + 1].role != FieldRole::Hidden) {
    error = "block " + inst.sheet + "." + inst.name + ": no coefficient word after LAG_TAU";
    return false;
  }
  const std::string tau = element(m, inst.frame[at].var);
  c.lags << "  if (address == &" << tau << ") tune_lag(&" << element(m, inst.frame[at + 1].var) << ", " << tau << ", "
         << kGroupPeriods[inst.group] << ");  // " << inst.sheet << "." << inst.name << "\n";
  return true;
}

void commandCase(const Model& m, const Instance& inst, const FrameField& ff, int frame, Cases& c) {
  const std::string channel = ff.name.substr(ff.name.rfind('_') + 1);
  c.commands << "  if (address == &" << element(m, ff.var) << ") commandInputWritten(BlockFrame{_frame" << frame << ", "
             << inst.repeat << ", " << kGroupPeriods[inst.group] << "}, " << channel << ");  // " << inst.sheet << "."
             << inst.name << "." << ff.name << "\n";
}

}  // namespace

bool emitSideEffects(const Model& m, std::string& source, std::string& error) {
  Cases c;
  for (int g = 0; g < kGroupCount; ++g) {
    for (int i : m.pieceOrder[g]) {
      const Instance& inst = m.instances[i];
      if (inst.pinCopy) continue;
      int frame = -1;
      for (std::size_t f = 0; f < inst.frame.size(); ++f) {
        const FrameField& ff = inst.frame[f];
        if (ff.var < 0 || m.vars[ff.var].kind != VarKind::TunableSideEffect) continue;
        const std::string type = inst.type->name;
        if (type == "LAG") {
          if (!lagCase(m, inst, f, c, error)) return false;
        } else if (type == "COMMANDS") {
          if (frame < 0) {
            frame = c.frameCount++;
            c.frames << "static void* const _frame" << frame << "[] = {";
            for (const FrameField& each : inst.frame) c.frames << fieldAddress(m, each) << ", ";
            c.frames << "};  // " << inst.sheet << "." << inst.name << "\n";
          }
          commandCase(m, inst, ff, frame, c);
        } else {
          error = "block " + inst.sheet + "." + inst.name + ": no side effect is known for " + type + "." + ff.name;
          return false;
        }
      }
    }
  }
  std::ostringstream o;
  o << "// Generated from the application's sheets; do not edit.\n#include <algorithm>\n#include <cstdint>\n#include <cstring>\n#include <functional>\n\n"
       "#include \"blocks/blockframe.h\"\n#include \"blocks/commands.h\"\n#include \"data/filter_coeffs.h\"\n"
       "#include \"data/sideeffects.h\"\n#include \"data/vartables.h\"\n#include \"image/kernel.h\"\n\n"
       "extern BoolWord _pend_b[], _lit_b[];\nextern float _pend_r[], _lit_r[];\n"
       "extern std::int32_t _pend_i[], _lit_i[];\nextern TimeValue _pend_t[], _lit_t[];\n"
       "extern StoreString _pend_c[], _lit_c[];\n\n"
    << c.frames.str() << "\nvoid special_case_tune(void* address, std::int32_t) {\n  static_cast<void>(address);\n  const int key = vx::intLock();\n"
    << c.lags.str() << c.commands.str() << "  vx::intUnlock(key);\n}\n\n"
    // This application forces no block output from outside: the hook leaves the value and the
    // name alone, and the write path answers a write it left undone as refused.
    << "std::int32_t special_case_touch(void*, const void*, char*) { return 0; }\n";
  source = o.str();
  return true;
}

}  // namespace diagramc
