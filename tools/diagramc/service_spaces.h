// Namespaces of their own for service names: a sheet may show a variable under a top-level
// namespace of the definition beside the sheets' own ("service IN as QT_ACT1ADJUST.S1"), as the
// tool's users know the linearisation points by such names.
#pragma once
#include <set>
#include <string>

#include "tools/diagramc/model.h"

namespace diagramc {

// A written service name (NAME or SPACE.NAME) split into its namespace (empty for a name in the sheet's own) and name.
struct ServiceNameParts {
  std::string space, name;
};
ServiceNameParts splitServiceName(const std::string& written);

// The top-level namespaces the definition gives the sheets: every sheet's name, the sheets of the
// pending signals (shown now or once written) and the user-block instances' sheets.
std::set<std::string> sheetNamespaces(const Inputs& in, const Model& m);

// Why a name in a namespace of its own, given on a sheet (or, `inUserBlock`, on a user block),
// cannot be shown; empty when it can.
std::string serviceSpaceProblem(const ServiceNameParts& n, const std::set<std::string>& sheetSpaces, bool inUserBlock);

}  // namespace diagramc
