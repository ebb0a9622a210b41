// Named lists: the inputs that a block wires from a list, written out as if wired one by one.
#pragma once
#include <vector>

#include "tools/diagramc/ast.h"

namespace diagramc {

// Replaces every `PREFIX_* = list NAME` of the files' blocks by the fields PREFIX_1 .. PREFIX_n,
// wired from the list's entries at the line that names it. Refused: a list defined twice, an
// unknown list, a list whose length differs from the block's TYPE[N], a field wired by a list and
// by a line of its own.
void expandNamedLists(std::vector<SheetDecl>& files, std::vector<Diagnostic>& diags);

}  // namespace diagramc
