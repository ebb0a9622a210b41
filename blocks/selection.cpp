#include "blocks/families.h"

std::span<const BlockTypeDef> selectionTypes() { return {}; }
