// Lags, slew limiters, ramps, curves, moving averages and integrators. The unit delays belong
// here by nature but have no step; they are their own family.
#include "blocks/dynamic.h"
#include "blocks/families.h"

std::span<const BlockTypeDef> dynamicTypes() {
  static const BlockTypeDef types[] = {
      lagType(), lag2Type(), rateLimitType(), rampType(), curveType(), runningAverageType(), integratorType(),
  };
  return types;
}
