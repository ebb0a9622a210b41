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

namespace {

constexpr int kKept = 10;
static_assert(kKept <= 10, "one digit after .bad");

void keptName(const PersistFileNames& names, int k, char (&name)[kPersistNameBytes]) {
  if (k == 0)
    std::snprintf(name, sizeof name, "%.50s.bad", names.file);
  else
    std::snprintf(name, sizeof name, "%.50s.bad%c", names.file, static_cast<char>('0' + k));
}

RefusedFile renameAside(const PersistFileNames& names, const char* keptAs) {
  vx::errnoSet(0);
  if (QMOS_RenameFile(names.file, keptAs) == 1) return RefusedFile::KeptAside;
  return vx::errnoGet() == ENOENT ? RefusedFile::Gone : RefusedFile::InPlace;
}

// Renames the file to the first free kept name (keptAs); Gone when the rename finds no file to move.
RefusedFile moveToFreeName(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]) {
  for (int k = 0; k < kKept; ++k) {
    keptName(names, k, keptAs);
    bool free = false;
    const std::int32_t handle = openToRead(keptAs, &free);
    if (free) return renameAside(names, keptAs);
    // A name that could not be looked at may hold a kept file as well as a taken one does.
    if (handle == 0) return RefusedFile::InPlace;
    closeAfterReading(handle);
  }
  // Every name is taken. Each new build refuses the previous build's file, so routine upgrades
  // fill the names one by one; a file that could not be kept aside would then refuse every save
  // from the next upgrade on. The oldest kept file goes and the ten newest stay, still in order
  // (a lower name an older file); a shift that fails part way leaves a free name, which a later
  // save fills out of that order.
  char older[kPersistNameBytes];
  for (int k = 1; k < kKept; ++k) {
    keptName(names, k - 1, older);
    keptName(names, k, keptAs);
    if (QMOS_RenameFile(keptAs, older) != 1) return RefusedFile::InPlace;
  }
  return renameAside(names, keptAs);
}

}  // namespace

bool keepFileAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]) {
  return moveToFreeName(names, keptAs) == RefusedFile::KeptAside;
}

RefusedFile moveRefusedAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]) {
  bool gone = false;
  const std::int32_t handle = openToRead(names.file, &gone);
  if (gone) return RefusedFile::Gone;
  // Too many files open passes, and the save could not write its own file now: the file stays
  // under its name until a later save. Any other failure may last (no access, a bad sector): held
  // until it opens, the file would refuse every save while the application runs, and the rename
  // that moves it aside does not need to open it.
  if (handle == 0 && vx::errnoGet() == EMFILE) return RefusedFile::InPlace;
  if (handle != 0) closeAfterReading(handle);
  return moveToFreeName(names, keptAs);
}
