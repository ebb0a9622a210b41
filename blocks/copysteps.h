// Copies of one value into another: the generator's copy of an outer wire into a user-block
// instance's input pin. Frame: the destination, then the source.
#pragma once
#include "blocks/blockframe.h"
#include "blocks/catalogue.h"

BlockStep copyStep(ValueType type);
