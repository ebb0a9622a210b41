// The tunable side-effect hooks of the application (special_case_tune, special_case_touch).
#pragma once
#include <string>

#include "tools/diagramc/model.h"

namespace diagramc {

// The C++ source of the hooks; false with a message when a field is marked as having a side
// effect that the generator does not know how to apply.
bool emitSideEffects(const Model& model, std::string& source, std::string& error);

}  // namespace diagramc
