/*
 * Walks the frames of typed instances that are not pin copies and writes a table row for each
 * hidden, retained input and, in device blocks, each hidden field that has a variable.
 */
#include "tools/diagramc/emit_hidden.h"

#include <sstream>

#include "blocks/deviceblocks.h"

namespace diagramc {

std::string hiddenWordsSource(const Model& model, const std::function<std::string(int var)>& element) {
  // Indexed by the numeric value of the field's type, so the order must follow that enum.
  static const char kTypeChar[6] = {'B', 'A', 'I', 'U', 'T', 'C'};
  std::ostringstream o;
  int count = 0;
  o << "const HiddenWord _hidden_word[] = {\n";
  for (const Instance& inst : model.instances) {
    if (inst.pinCopy || !inst.type) continue;
    const bool device = isDeviceBlockType(*inst.type);
    for (const FrameField& ff : inst.frame) {
      if (ff.var < 0) continue;
      const Var& v = model.vars[ff.var];
      const bool stored = v.kind == VarKind::Hidden && v.retained && ff.role == FieldRole::Input;
      if (!stored && !(device && ff.role == FieldRole::Hidden)) continue;
      o << "    {\"" << inst.sheet << "\", \"" << inst.name << "." << ff.name << "\", '"
        << kTypeChar[static_cast<int>(ff.type)] << "', &" << element(ff.var) << "},\n";
      ++count;
    }
  }
  // The closing row is not counted, and it keeps the array non-empty when nothing matches.
  o << "    {\"\", \"\", 0, nullptr}};\nconst std::int32_t numHiddenWord = " << count << ";\n";
  return o.str();
}

}  // namespace diagramc
