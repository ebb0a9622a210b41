#include "blocks/families.h"

std::span<const BlockTypeDef> timerTypes() { return {}; }
