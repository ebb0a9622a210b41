// The hidden words of the device blocks and the stored constants of every block by name, for the
// runtime code outside the pieces that fills or reads them (the I/O gathers, the start's peer
// addresses): "BLOCK.FIELD", the field's name in the catalogue.
#pragma once
#include <functional>
#include <string>

#include "tools/diagramc/model.h"

namespace diagramc {

// The definitions of _hidden_word and numHiddenWord; `element` names a variable's storage.
std::string hiddenWordsSource(const Model& model, const std::function<std::string(int var)>& element);

}  // namespace diagramc
