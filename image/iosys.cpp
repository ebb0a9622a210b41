// The I/O system's descriptor table and file calls over host files.
#include "image/iosys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "image/clocks.h"
#include "image/hostwait.h"
#include "image/iosys_core.h"
#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace ios {
namespace {

std::mutex stateMutex;
State state;

constexpr const char* kApplicationFolder = "/HD1/Varnholt/Applications";

void forgetEarlierEmulator(Kernel* k) {
  for (std::size_t fd = 0; fd < state.fds.size(); ++fd) {
    if (state.fds[fd].open) ::close(static_cast<int>(fd));
  }
  state = State{};
  state.kernel = k->weak_from_this();
  state.appDir = k->cfg.appDir.empty() ? std::string(".") : k->cfg.appDir;
  state.diskRoot = diskFolderOf(state.appDir);
  std::snprintf(state.defaultPath, sizeof state.defaultPath, "%s", kApplicationFolder);
  // The controller's disk always has its application folder.
  std::error_code ec;
  std::filesystem::create_directories(state.appDir, ec);
}

}  // namespace

Session::Session() : lock_(stateMutex) {
  Kernel* k = kernelOrNull();
  if (!k) return;
  if (state.kernel.lock().get() != k) forgetEarlierEmulator(k);
  state_ = &state;
}

std::uint8_t attributesOf(const State& s, const std::string& hostPath) {
  auto it = s.attributes.find(hostPath);
  return it == s.attributes.end() ? DOS_ATTR_ARCHIVE : it->second;
}

}  // namespace ios

std::string diskFolderOf(const std::string& appDir) {
  // A trailing slash leaves an empty last element, whose parent would be the folder itself.
  std::string folder = appDir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

namespace {

using ios::Descriptor;
using ios::Session;
using ios::State;

int fail(int err) {
  errnoSet(err);
  return ERROR;
}

Descriptor* descriptorOf(State& s, int fd) {
  if (fd < kFirstFileDescriptor || fd > kLastFileDescriptor) return nullptr;
  Descriptor& d = s.fds[static_cast<std::size_t>(fd)];
  return d.open ? &d : nullptr;
}

bool readOnly(const State& s, const std::string& hostPath) {
  return (ios::attributesOf(s, hostPath) & DOS_ATTR_RDONLY) != 0;
}

bool exists(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0;
}

// Files the controller writes carry the controller's time of day, not the host's.
void stampModified(int host) {
  timespec now{};
  vx::clock_gettime(CLOCK_REALTIME, &now);
  timespec times[2] = {{0, UTIME_OMIT}, now};
  ::futimens(host, times);
}

// Writes as much as the simulated disk still holds; a short count when it fills.
ssize_t writeWithinRoom(State& s, int host, const void* buffer, std::size_t bytes) {
  std::size_t allowed = bytes;
  if (s.room >= 0) allowed = std::min<std::size_t>(bytes, static_cast<std::size_t>(s.room));
  if (s.crashBudget >= 0) allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>(s.crashBudget));
  if (s.writeFaultBudget >= 0) allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>(s.writeFaultBudget));
  if (bytes > 0 && allowed == 0) {
    errno = s.crashed() || s.writeFaultBudget == 0 ? EIO : ENOSPC;
    return -1;
  }
  ssize_t done = ::write(host, buffer, allowed);
  if (done > 0 && s.room >= 0) s.room -= done;
  if (done > 0 && s.crashBudget >= 0) s.crashBudget -= done;
  if (done > 0 && s.writeFaultBudget >= 0) s.writeFaultBudget -= done;
  return done;
}

// Syncs a host descriptor of the I/O system's own and closes it. The table is unlocked first and
// the sync waits off the CPU: other tasks, and their files, go on while the disk takes it. The
// test's watch sees the descriptor just before the host syncs it. Answers 0 or the host's error,
// which the caller reports or not.
int syncAndClose(Session& s, int own) {
  std::function<void(int)> watch = s->syncWatch;
  s.unlock();
  int result = 0, error = 0;
  // Closed within the work, which runs to its end even when the task waiting for it is deleted.
  blockingHostWork([&] {
    if (watch) watch(own);
    result = ::fsync(own);
    error = errno;
    ::close(own);
  });
  return result == 0 ? 0 : error;
}

// A copy of a host descriptor numbered above the files a task may open, so that it never takes a
// number from them while the table is unlocked; any number when the host allows no more.
int copyAboveTable(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, kLastFileDescriptor + 1);
  return own >= 0 || errno != EINVAL ? own : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

int open(const char* name, int flags, int mode) {
  std::function<bool(const char*)> fault;
  {
    Session s;
    if (!s) return fail(ENODEV);
    fault = s->openFault;
  }
  // The filter is the test's code: it runs without the table locked.
  if (fault && fault(name ? name : "")) return fail(EIO);
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
  if (writing && readOnly(*s, host) && exists(host)) return fail(EACCES);
  int fd = ::open(host.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return fail(errno);
  if (fd < kFirstFileDescriptor || fd > kLastFileDescriptor) {
    ::close(fd);
    return fail(EMFILE);
  }
  s->fds[static_cast<std::size_t>(fd)] = Descriptor{true, (flags & O_ACCMODE) != O_RDONLY, host};
  return fd;
}

int creat(const char* name, int flags) { return open(name, (flags & O_ACCMODE) | O_CREAT | O_TRUNC, 0644); }

STATUS close(int fd) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  *d = Descriptor{};
  return ::close(fd) == 0 ? OK : fail(errno);
}

ssize_t read(int fd, void* buffer, std::size_t maxBytes) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  if (!buffer && maxBytes > 0) return fail(EINVAL);
  ssize_t n = ::read(fd, buffer, maxBytes);
  return n < 0 ? fail(errno) : n;
}

ssize_t write(int fd, const void* buffer, std::size_t bytes) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d || !d->writable) return fail(EBADF);
  if (!buffer && bytes > 0) return fail(EINVAL);
  ssize_t n = writeWithinRoom(*s, fd, buffer, bytes);
  if (n < 0) return fail(errno);
  stampModified(fd);
  s->attributes[d->hostPath] = ios::attributesOf(*s, d->hostPath) | DOS_ATTR_ARCHIVE;
  return n;
}

off_t lseek(int fd, off_t offset, int whence) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  off_t at = ::lseek(fd, offset, whence);
  return at < 0 ? fail(errno) : at;
}

int ioctl(int fd, int request, std::intptr_t arg) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  switch (request) {
    case FIOFLUSH:
    case FIOSYNC:
      if (!d->writable) return OK;  // nothing of ours waits to reach the disk
      if (s->syncFault || s->crashed()) return fail(EIO);
      {
        // Another task may close this descriptor while the disk takes the bytes and open another
        // file under its number, so the flush works on a copy of the descriptor taken while the
        // table is still locked.
        const int own = copyAboveTable(fd);
        if (own < 0) return fail(errno);
        const int error = syncAndClose(s, own);
        return error == 0 ? OK : fail(error);
      }
    case FIOATTRIBSET:
      s->attributes[d->hostPath] = static_cast<std::uint8_t>(arg & 0xFF);
      return OK;
    default:
      return fail(ENOTSUP);
  }
}

STATUS fstat(int fd, FileStat* st) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  if (!st) return fail(EINVAL);
  struct stat host;
  if (::fstat(fd, &host) != 0) return fail(errno);
  st->size = static_cast<std::int64_t>(host.st_size);
  st->mtime = static_cast<std::int64_t>(host.st_mtim.tv_sec);
  st->directory = S_ISDIR(host.st_mode);
  std::uint8_t attrib = ios::attributesOf(*s, d->hostPath);
  st->attrib = static_cast<std::uint8_t>(attrib | (st->directory ? DOS_ATTR_DIRECTORY : 0));
  return OK;
}

STATUS remove(const char* name) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  if (s->crashed()) return fail(EIO);
  if (readOnly(*s, host) && exists(host)) return fail(EACCES);
  if (::remove(host.c_str()) != 0) return fail(errno);
  s->attributes.erase(host);
  return OK;
}

STATUS rename(const char* oldName, const char* newName) {
  std::function<bool(const char*, const char*)> fault;
  {
    Session s;
    if (!s) return fail(ENODEV);
    fault = s->renameFault;
  }
  // The filter is the test's code: it runs without the table locked.
  if (fault && fault(oldName ? oldName : "", newName ? newName : "")) return fail(EIO);
  Session s;
  if (!s) return fail(ENODEV);
  std::string from, to;
  if (int err = ios::hostPathOf(*s, oldName, from)) return fail(err);
  if (int err = ios::hostPathOf(*s, newName, to)) return fail(err);
  if (s->crashed()) return fail(EIO);
  if (!exists(from)) return fail(ENOENT);
  if (from != to && readOnly(*s, to) && exists(to)) return fail(EACCES);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno);
  if (from != to) {
    std::uint8_t attrib = ios::attributesOf(*s, from);
    s->attributes.erase(from);
    s->attributes[to] = attrib;
  }
  // The new name lasts a power cut only once the folder that holds it is on the disk, so the folder
  // is synced before the answer. The name has moved whatever the sync answers, and callers take a
  // failed rename for one that moved nothing: the rename answers OK.
  const std::string folder = std::filesystem::path(to).parent_path().string();
  const int opened = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return OK;
  const int dir = copyAboveTable(opened);
  ::close(opened);
  if (dir >= 0) static_cast<void>(syncAndClose(s, dir));
  return OK;
}

STATUS mkdir(const char* name) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  return ::mkdir(host.c_str(), 0755) == 0 ? OK : fail(errno);
}

// The target is written under a host-only temporary name and renamed over the old one at the
// end, so that a copy that fails part-way leaves the old target as it was.
STATUS copy(const char* source, const char* target) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string from, to;
  if (int err = ios::hostPathOf(*s, source, from)) return fail(err);
  if (int err = ios::hostPathOf(*s, target, to)) return fail(err);
  if (readOnly(*s, to) && exists(to)) return fail(EACCES);
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(errno);
  std::string temp = to + ".XXXXXX";
  int out = ::mkstemp(temp.data());
  if (out < 0) {
    int err = errno;
    ::close(in);
    return fail(err);
  }
  int err = 0;
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n < 0) err = errno;
    if (n <= 0) break;
    ssize_t done = writeWithinRoom(*s, out, chunk, static_cast<std::size_t>(n));
    if (done != n) {
      err = done < 0 ? errno : ENOSPC;
      break;
    }
  }
  ::close(in);
  if (!err) stampModified(out);
  if (!err && s->syncFault) err = EIO;
  if (!err && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), to.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  ::chmod(to.c_str(), 0644);
  s->attributes.erase(to);
  return OK;
}

STATUS xdelete(const char* name) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  if (host == s->appDir || host == s->diskRoot) return fail(EACCES);
  std::error_code ec;
  if (!std::filesystem::exists(host, ec)) return fail(ENOENT);
  std::filesystem::remove_all(host, ec);
  if (ec) return fail(ec.value());
  std::string inside = host + '/';
  std::erase_if(s->attributes, [&](const auto& entry) {
    return entry.first == host || entry.first.compare(0, inside.size(), inside) == 0;
  });
  return OK;
}

}  // namespace vx
