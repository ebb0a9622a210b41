// The name each custom function body is called with, set as the start value of its `_C_FUNC`
// block's hidden text word.
#pragma once
#include <vector>

#include "tools/diagramc/model.h"

namespace diagramc {

void nameCustomFunctionBlocks(const Inputs& in, Model& m, std::vector<Diagnostic>& diags);

}  // namespace diagramc
