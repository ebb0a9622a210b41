// What the sheets tell the service tool beyond the variables: enumerations of integer values,
// further names of variables (service names, the pins and aliases of user-block instances).
#pragma once
#include <vector>

#include "tools/diagramc/model.h"

namespace diagramc {

// Adds the enumerations and service items of `in` to a built model; problems go to `diags`.
void addServiceItems(const Inputs& in, Model& model, std::vector<Diagnostic>& diags);

}  // namespace diagramc
