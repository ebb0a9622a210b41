// The kernel's I/O system and file-system calls over the controller's disk "/HD1".
//
// A file's kernel descriptor is its host descriptor, as a socket's is (sockets.h), so files and
// sockets share one numbering; a file whose host descriptor falls outside 3..255 is refused
// (EMFILE), as the controller never hands such a descriptor out. These calls act on files only.
//
// Paths are kernel paths: "/HD1/Varnholt/Applications" is the host folder of
// EmulatorConfig::appDir and "/HD1/Varnholt" its parent folder; nothing else of the host is
// reachable. A path with a ".." component is refused, so that no name can leave the mapped
// folders. Relative names are taken from the default path (ioDefPathSet), which starts as the
// application folder.
//
// In real time every call that reaches the host's file system waits for it off the CPU, so that a
// disk that stalls holds the calling task alone; in virtual time it takes no kernel time.
//
// Open flags, creation modes and lseek origins are the host's <fcntl.h> and <unistd.h> names.
// Failing calls answer ERROR (-1) and leave a host errno value for errnoGet.
//
// The file system keeps the FAT attribute byte of every file (in memory, for the emulator's
// lifetime); a read-only file cannot be opened for writing, created over, renamed over or removed
// until its read-only bit is cleared. Writes stamp the kernel's time of day on the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "image/vxtypes.h"

namespace vx {

// Longest path the I/O system takes; path buffers hold kPathMax + 1 bytes.
inline constexpr int kPathMax = 255;
inline constexpr int kFirstFileDescriptor = 3;
inline constexpr int kLastFileDescriptor = 255;

// ioctl requests.
inline constexpr int FIOFLUSH = 2;       // write buffered data to the disk
inline constexpr int FIOSYNC = 21;       // write buffered data and the file's directory entry
inline constexpr int FIOATTRIBSET = 35;  // set the attribute byte (the argument)

// FAT attribute bits.
inline constexpr std::uint8_t DOS_ATTR_RDONLY = 0x01;
inline constexpr std::uint8_t DOS_ATTR_HIDDEN = 0x02;
inline constexpr std::uint8_t DOS_ATTR_SYSTEM = 0x04;
inline constexpr std::uint8_t DOS_ATTR_VOL_LABEL = 0x08;
inline constexpr std::uint8_t DOS_ATTR_DIRECTORY = 0x10;
inline constexpr std::uint8_t DOS_ATTR_ARCHIVE = 0x20;

// What fstat reports of an open file.
struct FileStat {
  std::int64_t size = 0;
  std::int64_t mtime = 0;  // last modification, seconds since 1970-01-01 of the kernel's clock
  bool directory = false;
  std::uint8_t attrib = 0;  // FAT attribute bits
};

// The host folder behind "/HD1/Varnholt" for the host folder behind the application folder: its
// parent, taken after any trailing slashes ("units/a/" and "units/a" both give "units"), or "."
// when it names no parent. The host program keeps the board's own files there too.
std::string diskFolderOf(const std::string& appDir);

int open(const char* name, int flags, int mode);
int creat(const char* name, int flags);  // creates or empties; flags: O_RDONLY, O_WRONLY, O_RDWR
STATUS close(int fd);
ssize_t read(int fd, void* buffer, std::size_t maxBytes);
ssize_t write(int fd, const void* buffer, std::size_t bytes);
off_t lseek(int fd, off_t offset, int whence);
int ioctl(int fd, int request, std::intptr_t arg);
STATUS fstat(int fd, FileStat* st);

STATUS remove(const char* name);
STATUS rename(const char* oldName, const char* newName);  // replaces an existing newName
STATUS mkdir(const char* name);
STATUS copy(const char* source, const char* target);
STATUS xdelete(const char* name);  // a file, or a folder with everything in it

// Joins a folder and a name into result (kPathMax + 1 bytes): the folder, a slash and the name;
// a name that is already absolute (it begins with a slash or a device name such as "host:") is
// taken unchanged, an empty name gives the folder. ERROR when the path would not fit.
STATUS pathCat(const char* folder, const char* name, char* result);
STATUS ioDefPathSet(const char* name);
void ioDefPathGet(char* result);  // kPathMax + 1 bytes

}  // namespace vx
