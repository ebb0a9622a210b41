// The rules of custom function blocks on the sheets: a body is called from a user block, as its
// one block named `_C_FUNC`.
#pragma once
#include <vector>

#include "tools/diagramc/model.h"

namespace diagramc {

void checkCustomFunctionBlocks(const Inputs& in, std::vector<Diagnostic>& diags);

}  // namespace diagramc
