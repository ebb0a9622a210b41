// The output-touch routine (special_case_touch): how a service write forces a block output.
#pragma once
#include <string>

#include "tools/diagramc/emit_sid.h"
#include "tools/diagramc/model.h"

namespace diagramc {

// The C++ source of special_case_touch and the tables it searches.
std::string touchSource(const Model& model, const std::vector<ServiceEntry>& entries);

}  // namespace diagramc
