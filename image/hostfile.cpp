#include "image/hostfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vx {

bool replaceHostFile(const std::string& path, const void* bytes, std::size_t size) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp makes the file its owner's alone; the board's files are readable by all, as files
  // made under the usual umask are. A file system without modes refuses the change, and the file
  // is still wanted.
  static_cast<void>(::fchmod(fd, 0644));
  bool written = true;
  const char* data = static_cast<const char*>(bytes);
  for (std::size_t at = 0; written && at < size;) {
    const ssize_t n = ::write(fd, data + at, size - at);
    if (n > 0) at += static_cast<std::size_t>(n);
    else written = n < 0 && errno == EINTR;
  }
  if (written && ::fsync(fd) != 0) written = false;
  // Some network file systems report a failed write only at the close.
  if (::close(fd) != 0) written = false;
  if (!written || std::rename(temp.data(), path.c_str()) != 0) {
    ::unlink(temp.data());
    return false;
  }
  // The new name lasts a power loss only once its folder is on the disk too; the file is in place
  // either way, so a folder that cannot be flushed fails nothing.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
  return true;
}

}  // namespace vx
