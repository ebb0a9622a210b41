#include "vornbox/unit_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

UnitFolderLock::~UnitFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool UnitFolderLock::take(const std::string& folder, std::string& error, std::string& notice) {
  // A folder that cannot be made or opened is no folder the controller could keep its files in:
  // every file it opened there would fail, so the start is refused rather than run without them.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "the application folder " + folder + " cannot be made: " + ec.message();
    return false;
  }
  // The lock lies on the folder itself, so nothing is added to what the controller sees in it, and
  // the host drops it with the process however that ends.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "the application folder " + folder + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      error = "the application folder " + folder + " is in use by another vornbox";
      return false;
    }
    notice = "the application folder " + folder + " is not locked against a second vornbox: " + std::strerror(err);
    return true;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}
