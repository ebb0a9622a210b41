#include "blocks/families.h"

std::span<const BlockTypeDef> dynamicTypes() { return {}; }
