// The block types whose outputs depend on earlier passes, one definition per file; dynamic.cpp
// gathers them into the family.
#pragma once
#include "blocks/catalogue.h"

BlockTypeDef lagType();
BlockTypeDef lag2Type();
BlockTypeDef rateLimitType();
BlockTypeDef rampType();
BlockTypeDef curveType();
BlockTypeDef runningAverageType();
BlockTypeDef integratorType();
