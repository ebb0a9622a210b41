// Writing the blocks whose behaviour is a runtime function on a per-instance record: the records
// and their companions, the step that fills the record's inputs and calls the function, and the
// wiring of the records at start-up. Everything comes from the type's record description in the
// catalogue.
#pragma once
#include <functional>
#include <string>

#include "tools/diagramc/model.h"

namespace diagramc {

struct RecordEmitter {
  const Model& model;
  std::function<std::string(int var)> element;          // the storage of a variable
  std::function<std::string(const Source&)> source;     // what an input reads

  // "SHEET_BLOCK_N": the records and companions of an instance are named from it.
  std::string baseName(int instance) const;
  // The include lines of the record types a group uses.
  std::string includes(int group) const;
  // The records of a group's instances and the steps rec_N that fill and call them.
  std::string definitions(int group) const;
  // Statements that wire the group's records: those block start-up wires before the start
  // states, or those wired with them.
  std::string wiring(int group, bool withStartStates) const;
};

}  // namespace diagramc
