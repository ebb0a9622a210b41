#include "data/persist_names.h"

#include <cerrno>
#include <cstdio>

#include "data/eefile.h"
#include "image/kernel.h"
#include "platform/qmosfile.h"

PersistFileNames persistFileNames(const char* extension) {
  PersistFileNames n{};
  std::snprintf(n.file, sizeof n.file, "%.39s%.8s", uvAppName, extension);
  std::snprintf(n.temp, sizeof n.temp, "%.39s%.8s.tmp", uvAppName, extension);
  return n;
}

std::int32_t openToRead(const char* name, bool* gone) {
  vx::errnoSet(0);  // a name the layer refuses before the disk is asked leaves no answer of its own
  const std::int32_t handle = QMOS_OpenFileRead(name);
  *gone = handle == 0 && vx::errnoGet() == ENOENT;
  return handle;
}

bool keepFileAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]) {
  constexpr int kKept = 10;
  static_assert(kKept <= 10, "one digit after .bad");
  for (int k = 0; k < kKept; ++k) {
    if (k == 0)
      std::snprintf(keptAs, sizeof keptAs, "%.50s.bad", names.file);
    else
      std::snprintf(keptAs, sizeof keptAs, "%.50s.bad%c", names.file, static_cast<char>('0' + k));
    bool free = false;
    const std::int32_t handle = openToRead(keptAs, &free);
    if (free) return QMOS_RenameFile(names.file, keptAs) == 1;
    // A name that could not be looked at may hold a kept file as well as a taken one does.
    if (handle == 0) return false;
    closeAfterReading(handle);
  }
  return false;
}

RefusedFile moveRefusedAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]) {
  bool gone = false;
  const std::int32_t handle = openToRead(names.file, &gone);
  if (gone) return RefusedFile::Gone;
  if (handle == 0) return RefusedFile::InPlace;  // it may be there all the same
  closeAfterReading(handle);
  return keepFileAside(names, keptAs) ? RefusedFile::KeptAside : RefusedFile::InPlace;
}
