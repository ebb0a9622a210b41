// Files under the application folder "/HD1/Varnholt/Applications", and the heap queries.
//
// Every name is joined to the application folder (a name that is already absolute is taken as
// it is); a name whose path does not fit 256 bytes fails the call. A file handle is the kernel's
// descriptor; the open and create calls answer 0, never -1, when there is no file.
//
// One write cache of 128 KiB gathers the small writes of one file at a time: the first file
// created for writing while the cache is free owns it until it is closed. Bytes in the cache
// reach the file when a write would overflow it and when the owner is closed; a flush that
// fails turns the write or the close that caused it into a failure, and every later write and
// the close of that file fail too, so that a writer never takes a file with a hole for a good one.
// Closing a file also makes its contents durable (FIOSYNC) before the descriptor goes.
#pragma once
#include <cstdint>

inline constexpr std::int32_t kWriteFileCacheSize = 131072;
inline constexpr int kQmosPathSize = 256;

extern char _writeFileCache[kWriteFileCacheSize];
extern std::int32_t _cacheIndex;  // bytes waiting in the cache
extern std::int32_t _cacheOwner;  // the handle whose writes are gathered; 0: the cache is free

// ---- opening, creating, closing ----
[[nodiscard]] std::int32_t QMOS_OpenFileRead(const char* name);
[[nodiscard]] std::int32_t QMOS_OpenFileRW(const char* name);
[[nodiscard]] std::int32_t QMOS_CreateFileRW(const char* name);     // never takes the cache
[[nodiscard]] std::int32_t QMOS_CreateFileWrite(const char* name);  // takes the cache when it is free
// Opens a log for appending; a log that has reached limitKiB KiB becomes olderName (replacing
// it) and a new empty log is started. A log is created only where the disk says there is none:
// any other failure to open it answers 0 and leaves it as it is.
[[nodiscard]] std::int32_t QMOS_OpenLogFileForAppending(const char* name, const char* olderName, std::int32_t limitKiB);
// 1 when closed (and for a refused handle outside 3..255); 0 when the file's data could not all
// be written or the close failed.
[[nodiscard]] std::int32_t QMOS_CloseFile(std::int32_t handle);
// Closes a file that was only read: nothing of it can be lost, so a failed close has nothing to
// tell the reader.
inline void closeAfterReading(std::int32_t handle) { static_cast<void>(QMOS_CloseFile(handle)); }
[[nodiscard]] std::int32_t QMOS_CloseSocket(std::int32_t socket);  // close's result; -1 for -1 and refused handles

// ---- reading, writing, positioning ----
[[nodiscard]] std::int32_t QMOS_ReadFile(std::int32_t handle, void* buffer, std::int32_t length);  // 1: all read
[[nodiscard]] std::int32_t QMOS_ReadFileBytes(std::int32_t handle, void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t QMOS_WriteFile(std::int32_t handle, const void* buffer, std::int32_t length);  // 1: all taken
// Appends to the cache; -1 (nothing copied) when the bytes do not fit in it.
[[nodiscard]] std::int32_t QMOS_CacheWrite(const void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t QMOS_FlushCache();
[[nodiscard]] std::int32_t QMOS_seek(std::int32_t handle, std::int32_t toStart);

// ---- names and folders ----
[[nodiscard]] std::int32_t QMOS_pathCat(const char* folder, const char* name, char* result);  // 0 ok, 1 failed
[[nodiscard]] std::int32_t QMOS_RenameFile(const char* oldName, const char* newName);  // replaces newName
[[nodiscard]] std::int32_t QMOS_DeleteFile(const char* name);
// Gives up a temporary file whose write failed (handle 0: already closed). The file it was to
// replace is untouched, and a temporary that stays behind is cut to nothing by the next create of
// its name, so neither the close nor the delete can change what the writer does next.
inline void abandonTemporary(std::int32_t handle, const char* name) {
  if (handle != 0) static_cast<void>(QMOS_CloseFile(handle));
  static_cast<void>(QMOS_DeleteFile(name));
}
[[nodiscard]] std::int32_t QMOS_CopyFile(const char* source, const char* target);
[[nodiscard]] std::int32_t QMOS_CreateDirectory(const char* name);  // 0 ok, -1 failed
[[nodiscard]] std::int32_t QMOS_DeleteDirectory(const char* name);  // 1 ok, 0 failed, -1 name not joined

// ---- file facts, drive space, symbols, heap ----
[[nodiscard]] std::int32_t QMOS_GetFileSize(std::int32_t handle, std::uint32_t* size);
[[nodiscard]] std::int32_t QMOS_GetFileDate(std::int32_t handle, std::uint32_t* seconds);
[[nodiscard]] std::int32_t QMOS_SetFileAttributes(std::int32_t handle, std::int32_t code);
[[nodiscard]] std::int32_t QMOS_DriveSpaceAvailable(std::uint32_t bytes, std::int32_t ramDrive);
void* QMOS_FindSymbol(const char* name);
[[nodiscard]] std::int32_t QMOS_memAvail(std::uint32_t* freeBytes);
[[nodiscard]] std::int32_t QMOS_FindMaxMemChunk();
