// The families of block types; each family's file defines its types.
#pragma once
#include <span>

#include "blocks/catalogue.h"

std::span<const BlockTypeDef> unitDelayTypes();
