#include "tools/diagramc/cfunc_check.h"

#include <string>

#include "blocks/catalogue.h"
#include "blocks/customfunc.h"

namespace diagramc {

// A body's wrapper is its user-block instance and reads the instance's pins, so a body is called
// only from a user block, as its block `_C_FUNC` (one a user block, as block names are unique).
void checkCustomFunctionBlocks(const Inputs& in, std::vector<Diagnostic>& diags) {
  for (const SheetDecl& file : in.files)
    for (const BlockDecl& b : file.blocks) {
      if (!findCFuncBody(b.type) || !findBlockType(b.type)) continue;
      const std::string what = "custom function " + b.type;
      if (!file.userBlock)
        diags.push_back({b.where, what + " belongs in a user block, as its block _C_FUNC"});
      else if (b.name != "_C_FUNC")
        diags.push_back({b.where, what + " must be the block named _C_FUNC, not " + b.name});
    }
}

}  // namespace diagramc
