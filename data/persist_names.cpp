#include "data/persist_names.h"

#include <cstdio>

#include "data/eefile.h"
#include "platform/qmosfile.h"

PersistFileNames persistFileNames(const char* extension) {
  PersistFileNames n{};
  std::snprintf(n.file, sizeof n.file, "%.39s%.8s", uvAppName, extension);
  std::snprintf(n.temp, sizeof n.temp, "%.39s%.8s.tmp", uvAppName, extension);
  return n;
}

bool keepFileAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]) {
  constexpr int kKept = 10;
  for (int k = 0; k < kKept; ++k) {
    if (k == 0)
      std::snprintf(keptAs, sizeof keptAs, "%.50s.bad", names.file);
    else
      std::snprintf(keptAs, sizeof keptAs, "%.50s.bad%d", names.file, k);
    const std::int32_t handle = QMOS_OpenFileRead(keptAs);
    if (handle == 0) break;  // free
    closeAfterReading(handle);
  }
  return QMOS_RenameFile(names.file, keptAs) == 1;
}
