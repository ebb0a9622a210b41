#include "tools/diagramc/emit_hidden.h"

#include <sstream>

#include "blocks/deviceblocks.h"

namespace diagramc {

std::string hiddenWordsSource(const Model& model, const std::function<std::string(int var)>& element) {
  static const char kTypeChar[6] = {'B', 'A', 'I', 'U', 'T', 'C'};
  std::ostringstream o;
  int count = 0;
  o << "const HiddenWord _hidden_word[] = {\n";
  for (const Instance& inst : model.instances) {
    if (inst.pinCopy || !inst.type || !isDeviceBlockType(*inst.type)) continue;
    for (const FrameField& ff : inst.frame) {
      if (ff.role != FieldRole::Hidden || ff.var < 0) continue;
      o << "    {\"" << inst.sheet << "\", \"" << inst.name << "." << ff.name << "\", '"
        << kTypeChar[static_cast<int>(ff.type)] << "', &" << element(ff.var) << "},\n";
      ++count;
    }
  }
  o << "    {\"\", \"\", 0, nullptr}};\nconst std::int32_t numHiddenWord = " << count << ";\n";
  return o.str();
}

}  // namespace diagramc
