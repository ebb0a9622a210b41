// Opening, creating, closing, reading and writing files; the write cache.
#include "platform/qmosfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/board.h"
#include "image/iosys.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "platform/appevent_link.h"
#include "platform/appfolder.h"
#include "platform/xdoprnt.h"

char _writeFileCache[kWriteFileCacheSize];
std::int32_t _cacheIndex = 0;
std::int32_t _cacheOwner = 0;

namespace {

// Set when bytes of the owner were lost (a flush or one of its direct writes fell short): the
// owner's file has a hole from then on, so its later writes and its close report failure.
bool cacheFailed = false;

constexpr std::int32_t kEventInformation = 3;

std::int32_t openJoined(const char* name, int flags, bool create) {
  char path[kQmosPathSize];
  if (!joinToAppFolder(name, path)) return 0;
  int fd = create ? vx::creat(path, flags) : vx::open(path, flags, 0);
  return fd < 0 ? 0 : fd;
}

bool ownsCache(std::int32_t handle) { return handle != 0 && handle == _cacheOwner; }

// A flush that falls short sets cacheFailed, which every caller looks at instead of the count.
void flushCache() { static_cast<void>(QMOS_FlushCache()); }

// Handles 0, 1 and 2 are the kernel's own, and the layer never hands out more than 255.
// The refusal names the handle and the calling task, on the console and as an event.
bool refusedHandle(const char* format, std::int32_t handle) {
  if (handle >= 3 && handle <= 255) return false;
  vx::TASK_ID self = vx::taskIdSelf();
  const char* taskName = vx::taskName(self);
  char line[kXdoprntArea + 1];
  QMIO_sprintf(line, format, handle, static_cast<unsigned>(self), taskName ? taskName : "");
  vx::printf("%s", line);
  RaiseAppEvent(kEventInformation, line);
  return true;
}

// Writes directly and records a loss when the writer is the cache's owner.
std::int32_t writeThrough(std::int32_t handle, const void* buffer, std::int32_t length) {
  ssize_t written = vx::write(handle, buffer, static_cast<std::size_t>(length));
  if (written == length) return 1;
  if (ownsCache(handle)) cacheFailed = true;
  return 0;
}

}  // namespace

std::int32_t QMOS_OpenFileRead(const char* name) { return openJoined(name, O_RDONLY, false); }

std::int32_t QMOS_OpenFileRW(const char* name) { return openJoined(name, O_RDWR, false); }

std::int32_t QMOS_CreateFileRW(const char* name) { return openJoined(name, O_RDWR, true); }

std::int32_t QMOS_CreateFileWrite(const char* name) {
  std::int32_t handle = openJoined(name, O_WRONLY, true);
  if (handle == 0) return 0;
  int key = vx::intLock();
  if (_cacheOwner == 0) {
    _cacheOwner = handle;
    _cacheIndex = 0;
    cacheFailed = false;
  }
  vx::intUnlock(key);
  return handle;
}

std::int32_t QMOS_OpenLogFileForAppending(const char* name, const char* olderName, std::int32_t limitKiB) {
  // Only a log the disk says is not there is created: the create empties the file, and a log that
  // failed to open for any other reason may be there with every line it holds.
  vx::errnoSet(0);  // a name the layer refuses before the disk is asked leaves no answer of its own
  std::int32_t handle = QMOS_OpenFileRW(name);
  if (handle == 0) return vx::errnoGet() == ENOENT ? QMOS_CreateFileWrite(name) : 0;
  off_t size = vx::lseek(handle, 0, SEEK_END);
  if (static_cast<std::int64_t>(size) < static_cast<std::int64_t>(limitKiB) * 1024) return handle;

  // Opened only to measure the log: nothing was written through this handle, so it needs no sync,
  // and a plain close does not give the processor up (as the sync does in real time) while the
  // caller does not know the handle yet, where a stop that deletes the caller would leave it open.
  static_cast<void>(vx::close(handle));
  // The rename replaces the older copy in one step, so there is never a moment without one. When
  // it fails, the log keeps its lines and grows past the limit until a later roll-over succeeds.
  if (QMOS_RenameFile(name, olderName) != 1) {
    handle = QMOS_OpenFileRW(name);
    if (handle != 0) vx::lseek(handle, 0, SEEK_END);
    return handle;
  }
  return QMOS_CreateFileWrite(name);
}

std::int32_t QMOS_CloseFile(std::int32_t handle) {
  std::int32_t result = 1;
  if (ownsCache(handle)) {
    flushCache();
    if (cacheFailed) result = 0;
    _cacheOwner = 0;
    cacheFailed = false;
  }
  if (refusedHandle("QMOS_CloseFile %d.  TaskID 0x%x,-%s\n", handle)) return 1;
  // A writer renames its file over the old one right after this close: its bytes must be on the
  // disk first.
  if (vx::ioctl(handle, vx::FIOSYNC, 0) != vx::OK) result = 0;
  if (vx::close(handle) != vx::OK) return 0;
  return result;
}

std::int32_t QMOS_CloseSocket(std::int32_t socket) {
  if (socket == -1) return -1;
  if (refusedHandle("QMOS_CloseSocket %d.  TaskID 0x%x,-%s\n", socket)) return -1;
  // Linger on with 0 s: the close drops what is unsent and frees the port at once.
  const std::int32_t linger[2] = {1, 0};
  vx::setsockopt(socket, vx::kSolSocket, vx::kSoLinger, linger, sizeof linger);
  vx::shutdown(socket, 2);
  return vx::sockClose(socket);
}

std::int32_t QMOS_ReadFile(std::int32_t handle, void* buffer, std::int32_t length) {
  if (length < 0) return 0;
  ssize_t got = vx::read(handle, buffer, static_cast<std::size_t>(length));
  return got == length ? 1 : 0;
}

std::int32_t QMOS_ReadFileBytes(std::int32_t handle, void* buffer, std::int32_t length) {
  if (length < 0) return -1;
  ssize_t got = vx::read(handle, buffer, static_cast<std::size_t>(length));
  return got < 0 ? -1 : static_cast<std::int32_t>(got);
}

std::int32_t QMOS_WriteFile(std::int32_t handle, const void* buffer, std::int32_t length) {
  if (length < 0 || (buffer == nullptr && length > 0)) return 0;
  if (!ownsCache(handle)) return writeThrough(handle, buffer, length);
  if (cacheFailed) return 0;
  if (length < kWriteFileCacheSize) {
    if (_cacheIndex + length > kWriteFileCacheSize) {
      flushCache();
      if (cacheFailed) return 0;
    }
    return QMOS_CacheWrite(buffer, length) == length ? 1 : 0;
  }
  // Too big to gather: what waits goes first, so the file keeps the order of the writes.
  if (_cacheIndex > 0) {
    flushCache();
    if (cacheFailed) return 0;
  }
  return writeThrough(handle, buffer, length);
}

std::int32_t QMOS_CacheWrite(const void* buffer, std::int32_t length) {
  if (length < 0 || (buffer == nullptr && length > 0) || _cacheIndex < 0 ||
      length > kWriteFileCacheSize - _cacheIndex) {
    return -1;
  }
  if (length > 0) std::memcpy(_writeFileCache + _cacheIndex, buffer, static_cast<std::size_t>(length));
  _cacheIndex += length;
  return length;
}

std::int32_t QMOS_FlushCache() {
  if (_cacheIndex == 0 && _cacheOwner == 0) return 0;
  std::int32_t waiting = _cacheIndex;
  _cacheIndex = 0;
  if (waiting < 0 || waiting > kWriteFileCacheSize) {
    cacheFailed = true;
    return -1;
  }
  ssize_t written = vx::write(_cacheOwner, _writeFileCache, static_cast<std::size_t>(waiting));
  if (written != waiting) cacheFailed = true;
  return static_cast<std::int32_t>(written);
}

std::int32_t QMOS_seek(std::int32_t handle, std::int32_t toStart) {
  // Bytes still in the cache belong before the new position.
  if (ownsCache(handle) && _cacheIndex > 0) flushCache();
  vx::lseek(handle, 0, toStart != 0 ? SEEK_SET : SEEK_END);
  return 0;
}
