#include "image/hostfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace vx {

bool replaceHostFile(const std::string& path, const void* bytes, std::size_t size) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The temporary file is private to its writer; the file it becomes is as readable as the files
  // the controller copies.
  bool written = ::fchmod(fd, 0644) == 0;
  const char* data = static_cast<const char*>(bytes);
  for (std::size_t at = 0; written && at < size;) {
    const ssize_t n = ::write(fd, data + at, size - at);
    if (n > 0) at += static_cast<std::size_t>(n);
    else written = n < 0 && errno == EINTR;
  }
  if (written && ::fsync(fd) != 0) written = false;
  // A full disk may show only at the close.
  if (::close(fd) != 0) written = false;
  if (written && std::rename(temp.data(), path.c_str()) == 0) return true;
  ::unlink(temp.data());
  return false;
}

}  // namespace vx
