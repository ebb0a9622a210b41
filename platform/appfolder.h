// Joining names to the application folder, for the file calls of this layer.
#pragma once
#include "image/iosys.h"
#include "platform/qmosfile.h"

inline constexpr const char* kApplicationFolder = "/HD1/Varnholt/Applications";

static_assert(kQmosPathSize == vx::kPathMax + 1);

// The kernel path of a name under the application folder; false when there is no name or the
// path does not fit.
inline bool joinToAppFolder(const char* name, char (&path)[kQmosPathSize]) {
  return name != nullptr && vx::pathCat(kApplicationFolder, name, path) == vx::OK;
}
