// The numbers of the user-block instances: those fixed by the number table, the others in the byte
// order of their full names into the numbers left free.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "tools/diagramc/ast.h"

namespace diagramc {

// `names` are the full names of every instance, in byte order; `writtenSheets` the names of the
// written sheets. Returns the instance names by number (entry n-1 is instance n). A table entry of
// a sheet that is not written yet is kept aside; problems go to `diags`, and then the byte order
// alone numbers the instances.
std::vector<std::string> numberedInstances(const std::vector<std::string>& names, const std::vector<NumberDecl>& table,
                                           const std::set<std::string>& writtenSheets, std::vector<Diagnostic>& diags);

}  // namespace diagramc
