// Joining names, renaming, deleting and copying files, and folders.
#include "image/iosys.h"
#include "platform/appfolder.h"
#include "platform/qmosfile.h"

// The size of result is not passed on, so the caller must supply a buffer that holds the joined
// path.
std::int32_t QMOS_pathCat(const char* folder, const char* name, char* result) {
  return vx::pathCat(folder, name, result) == vx::OK ? 0 : 1;
}

std::int32_t QMOS_RenameFile(const char* oldName, const char* newName) {
  char from[kQmosPathSize];
  char to[kQmosPathSize];
  // Both names are joined before the disk is touched, so a name that does not fit leaves both
  // files as they were.
  if (!joinToAppFolder(oldName, from) || !joinToAppFolder(newName, to)) return 0;
  return vx::rename(from, to) == vx::OK ? 1 : 0;
}

std::int32_t QMOS_DeleteFile(const char* name) {
  char path[kQmosPathSize];
  if (!joinToAppFolder(name, path)) return 0;
  return vx::remove(path) == vx::OK ? 1 : 0;
}

std::int32_t QMOS_CopyFile(const char* source, const char* target) {
  char from[kQmosPathSize];
  char to[kQmosPathSize];
  if (!joinToAppFolder(source, from) || !joinToAppFolder(target, to)) return 0;
  return vx::copy(from, to) == vx::OK ? 1 : 0;
}

std::int32_t QMOS_CreateDirectory(const char* name) {
  char path[kQmosPathSize];
  // A name that does not fit and a failed mkdir give the same -1, unlike in QMOS_DeleteDirectory.
  if (!joinToAppFolder(name, path)) return -1;
  return vx::mkdir(path) == vx::OK ? 0 : -1;
}

std::int32_t QMOS_DeleteDirectory(const char* name) {
  char path[kQmosPathSize];
  if (!joinToAppFolder(name, path)) return -1;
  // xdelete removes the folder with everything in it, so it need not be empty.
  return vx::xdelete(path) == vx::OK ? 1 : 0;
}
