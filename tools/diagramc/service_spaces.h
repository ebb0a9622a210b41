// Namespaces of their own for service names: a sheet may show a variable under a top-level
// namespace of the definition beside the sheets' own ("service IN as QT_ACT1ADJUST.S1"), as the
// tool's users know the linearisation points by such names.
#pragma once
#include <set>
#include <string>
#include <vector>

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

// The namespaces the definition shows the variables of `sheet` in: the sheet's name, or for the
// sheet of a user-block instance (_ubN) the instance's path (host sheet, instance block and, for a
// nested instance, the blocks down to it). The tables keep the _ubN names.
std::vector<std::string> definitionPath(const Model& model, const std::string& sheet);

// Why a name in a namespace of its own, given on a sheet (or, `inUserBlock`, on a user block),
// cannot be shown; empty when it can.
std::string serviceSpaceProblem(const ServiceNameParts& n, const std::set<std::string>& sheetSpaces, bool inUserBlock);

}  // namespace diagramc
