// The points of the adaptive curves at the end of the EE file.
#include "data/byteorder.h"
#include "data/eefile_parts.h"
#include "image/board.h"
#include "platform/appevent_link.h"
#include "platform/qmosfile.h"

using namespace eefile;

// Counts points, not bytes, so size calculations multiply the result by 4. The second loop bound
// keeps the index inside the array if NumPerAdaptCurve is larger than it.
std::int32_t getCurvesCount() {
  std::int32_t points = 0;
  for (int r = 0; r < NumPerAdaptCurve && r < kAdaptCurveRecords; ++r)
    if (AdaptCurPer[r].count > 0) points += AdaptCurPer[r].count;
  return points;
}

// One loop serves writing, reading and comparing, so the order in the file is the same for each:
// record by record, four big-endian bytes a point. The handle must already stand at the first
// point. A failed transfer is reported and the loop goes on with the next point.
std::int32_t UpdatePersistantCurves(std::int32_t mode, std::int32_t handle) {
  std::int32_t differs = 0;
  for (int r = 0; r < NumPerAdaptCurve && r < kAdaptCurveRecords; ++r) {
    const AdaptCurveRecord& curve = AdaptCurPer[r];
    if (mode != 0 && mode != 1 && mode != 2 && mode != 3) {
      report(kEventError, "Error in EE Table(CAL_CUR)");
      continue;
    }
    for (std::int32_t p = 0; p < curve.count; ++p) {
      std::uint8_t bytes[4];
      if (mode == 0 || mode == 2) {
        be::putWord(bytes, curve.points[p]);
        if (QMOS_WriteFile(handle, bytes, 4) != 1) {
          vx::printf("Error in WriteEETable(Adapt REAL value)\n");
          RaiseAppEvent(kEventError, "Error in WriteEETable(CAL_CUR)");
        }
        continue;
      }
      if (QMOS_ReadFile(handle, bytes, 4) != 1) {
        report(kEventError, "Error in ReadEETable(CAL_CUR)");
        continue;
      }
      // A NaN on either side equals nothing, so in mode 3 it counts as a difference.
      const float stored = be::getWord<float>(bytes);
      if (mode == 1)
        curve.points[p] = stored;
      else if (!(stored == curve.points[p]))
        differs = 1;
    }
  }
  return differs;
}

// Both ways to -1 also empty the date text. Otherwise the points in memory are only compared, not
// changed.
std::int32_t CheckCurves(const EeInitEntry* table) {
  const PersistFileNames n = eeNames();
  const std::int32_t handle = QMOS_OpenFileRead(n.file);
  if (handle == 0) {
    reportNamed(kEventInformation, "Initializing EE: No existing save-file: ", n.file);
    _eeMOEDATE[0] = '\0';
    return -1;
  }
  if (ReadValidateEEFileHeading(handle) == 0) {
    closeAfterReading(handle);
    reportNamed(kEventInformation, "Initializing EE: Creating new save-file: ", n.file);
    _eeMOEDATE[0] = '\0';
    return -1;
  }
  // Past the values, the codes and the identifiers to the curve points.
  std::int64_t skip = bodyBytes(table) - 4 * static_cast<std::int64_t>(getCurvesCount());
  // The bytes before the points are read and dropped in pieces: a skip of 10000 takes 4096, 4096
  // and 1808. A short read ends the skip.
  std::uint8_t chunk[4096];
  while (skip > 0) {
    const auto step = static_cast<std::int32_t>(skip < static_cast<std::int64_t>(sizeof chunk) ? skip : sizeof chunk);
    if (QMOS_ReadFileBytes(handle, chunk, step) != step) break;
    skip -= step;
  }
  const std::int32_t result = UpdatePersistantCurves(3, handle);
  closeAfterReading(handle);
  return result;
}
