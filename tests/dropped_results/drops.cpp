// Each case drops one success word of the runtime; the build must refuse it. Without a case the
// same calls keep their results, which shows the refusal comes from the dropped result alone.
#include "data/eefile.h"
#include "data/nvlog.h"
#include "data/persist_names.h"
#include "platform/qmosfile.h"

int useAll() {
  int kept = 0;
  [[maybe_unused]] PersistFileNames names{};
  [[maybe_unused]] char keptAs[kPersistNameBytes];
#if DROP == 1
  QMOS_WriteFile(3, "x", 1);
#elif DROP == 2
  QMOS_CloseFile(3);
#elif DROP == 3
  WriteEETable(kEeModeBinary, 0);
#elif DROP == 4
  EElog(0, 1, 0.0);
#elif DROP == 5
  keepFileAside(names, keptAs);
#else
  kept += QMOS_WriteFile(3, "x", 1) + QMOS_CloseFile(3) + WriteEETable(kEeModeBinary, 0) + EElog(0, 1, 0.0) +
          (keepFileAside(names, keptAs) ? 1 : 0);
#endif
  return kept;
}
