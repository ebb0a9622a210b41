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
  static std::uint64_t emulators = 0;
  state = State{};
  state.emulator = ++emulators;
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
  kernel_ = k;
  emulator_ = state.emulator;
}

void Session::relock() {
  lock_.lock();
  if (state_ && (kernelOrNull() != kernel_ || state.emulator != emulator_)) state_ = nullptr;
}

void hostCall(Session& s, const std::function<void()>& work) {
  s.unlock();
  blockingHostWork(work);
  s.relock();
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

// The controller's time of day, taken by the task: the host call that stamps it may run on
// another thread.
timespec timeOfDay() {
  timespec now{};
  vx::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Files the controller writes carry the controller's time of day, not the host's.
void stampModified(int host, timespec now) {
  timespec times[2] = {{0, UTIME_OMIT}, now};
  ::futimens(host, times);
}

// Writes as much as the simulated disk still holds; a short count when it fills. Runs within a host
// call, with the state unlocked: what the write may take is reserved before it, so that writes
// under way at once never spend the same room, and only what it wrote is spent after it, so that
// the disk fills or stops when bytes land, not while they are on their way, and a write that fails
// spends nothing.
ssize_t writeWithinRoom(Session& s, int host, const void* buffer, std::size_t bytes) {
  s.relock();
  if (!s) {
    s.unlock();
    errno = ENODEV;
    return -1;
  }
  const std::int64_t reserved = s->reserved;
  const auto left = [reserved](std::int64_t budget) {
    return budget < 0 ? -1 : std::max<std::int64_t>(0, budget - reserved);
  };
  const std::int64_t room = left(s->room), crash = left(s->crashBudget), fault = left(s->writeFaultBudget);
  std::size_t allowed = bytes;
  for (const std::int64_t b : {room, crash, fault})
    if (b >= 0) allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>(b));
  const int refusal = crash == 0 || fault == 0 ? EIO : ENOSPC;
  s->reserved += static_cast<std::int64_t>(allowed);
  s.unlock();
  if (bytes > 0 && allowed == 0) {
    errno = refusal;
    return -1;
  }
  const ssize_t done = ::write(host, buffer, allowed);
  const int error = errno;
  s.relock();
  if (s) {
    s->reserved -= static_cast<std::int64_t>(allowed);
    const auto written = static_cast<std::int64_t>(std::max<ssize_t>(done, 0));
    // A budget a test set anew meanwhile counts the write as coming after it.
    for (std::int64_t* b : {&s->room, &s->crashBudget, &s->writeFaultBudget})
      if (*b >= 0) *b = std::max<std::int64_t>(0, *b - written);
  }
  s.unlock();
  errno = error;
  return done;
}

// Syncs a host descriptor of the I/O system's own and closes it, within a host call. The test's
// watch sees the descriptor just before the host syncs it. Answers 0 or the host's error, which the
// caller reports or not.
int syncAndClose(const std::function<void(int)>& watch, int own) {
  if (watch) watch(own);
  const int result = ::fsync(own);
  const int error = errno;
  ::close(own);
  return result == 0 ? 0 : error;
}

// A copy of a host descriptor numbered above the files a task may open, so that it never takes a
// number from them while the table is unlocked; any number when the host allows no more.
int copyAboveTable(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, kLastFileDescriptor + 1);
  return own >= 0 || errno != EINVAL ? own : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Runs call(copy) within a host call on a copy of fd's host descriptor, and closes the copy after.
// Answers the call's result, and in error the host's errno as the call left it; -1 when no copy
// could be made.
template <class Call>
auto onCopy(Session& s, int fd, int& error, Call call) -> decltype(call(0)) {
  decltype(call(0)) result = -1;
  const int own = copyAboveTable(fd);
  if (own < 0) {
    error = errno;
    return result;
  }
  ios::hostCall(s, [&] {
    result = call(own);
    error = errno;
    ::close(own);
  });
  return result;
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
  const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
  const bool guarded = writing && readOnly(*s, host);
  int fd = -1, error = 0;
  ios::hostCall(s, [&] {
    if (guarded && exists(host)) {
      error = EACCES;
      return;
    }
    const int opened = ::open(host.c_str(), flags | O_CLOEXEC, mode);
    if (opened < 0) {
      error = errno;
      return;
    }
    // Entered here, so that a file opened for a task deleted meanwhile is in the table, or closed.
    s.relock();
    if (!s) {
      error = ENODEV;
    } else if (opened < kFirstFileDescriptor || opened > kLastFileDescriptor) {
      error = EMFILE;
    } else {
      s->fds[static_cast<std::size_t>(opened)] = Descriptor{true, (flags & O_ACCMODE) != O_RDONLY, host};
      fd = opened;
    }
    s.unlock();
    if (fd < 0) ::close(opened);
  });
  return fd >= 0 ? fd : fail(error);
}

int creat(const char* name, int flags) { return open(name, (flags & O_ACCMODE) | O_CREAT | O_TRUNC, 0644); }

// The entry goes at once, so that no other call takes the descriptor meanwhile; the host's number
// stays taken until the host has closed it.
STATUS close(int fd) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  *d = Descriptor{};
  int result = 0, error = 0;
  ios::hostCall(s, [&] {
    result = ::close(fd);
    error = errno;
  });
  return result == 0 ? OK : fail(error);
}

// The calls on an open file below work on a copy of its host descriptor taken while the table is
// locked: another task may close the file meanwhile, and the host hand its number to a file opened
// next. The copy shares the file's offset, so the call does what it would have done before the
// close.

ssize_t read(int fd, void* buffer, std::size_t maxBytes) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  if (!buffer && maxBytes > 0) return fail(EINVAL);
  int error = 0;
  const ssize_t n = onCopy(s, fd, error, [&](int own) { return ::read(own, buffer, maxBytes); });
  return n < 0 ? fail(error) : n;
}

ssize_t write(int fd, const void* buffer, std::size_t bytes) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d || !d->writable) return fail(EBADF);
  if (!buffer && bytes > 0) return fail(EINVAL);
  const std::string path = d->hostPath;
  const timespec now = timeOfDay();
  int error = 0;
  const ssize_t n = onCopy(s, fd, error, [&](int own) {
    const ssize_t done = writeWithinRoom(s, own, buffer, bytes);
    if (done < 0) return done;
    stampModified(own, now);
    s.relock();
    if (s) s->attributes[path] = ios::attributesOf(*s, path) | DOS_ATTR_ARCHIVE;
    s.unlock();
    return done;
  });
  return n < 0 ? fail(error) : n;
}

off_t lseek(int fd, off_t offset, int whence) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  // Where the file ends is the file server's to say, on a network file system.
  int error = 0;
  const off_t at = onCopy(s, fd, error, [&](int own) { return ::lseek(own, offset, whence); });
  return at < 0 ? fail(error) : at;
}

int ioctl(int fd, int request, std::intptr_t arg) {
  Session s;
  if (!s) return fail(ENODEV);
  Descriptor* d = descriptorOf(*s, fd);
  if (!d) return fail(EBADF);
  switch (request) {
    case FIOFLUSH:
    case FIOSYNC: {
      if (!d->writable) return OK;  // nothing of ours waits to reach the disk
      if (s->syncFault || s->crashed()) return fail(EIO);
      const int own = copyAboveTable(fd);
      if (own < 0) return fail(errno);
      const std::function<void(int)> watch = s->syncWatch;
      int error = 0;
      ios::hostCall(s, [&] { error = syncAndClose(watch, own); });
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
  const std::string path = d->hostPath;
  struct stat host;
  int error = 0;
  if (onCopy(s, fd, error, [&](int own) { return ::fstat(own, &host); }) != 0) return fail(error);
  if (!s) return fail(ENODEV);
  st->size = static_cast<std::int64_t>(host.st_size);
  st->mtime = static_cast<std::int64_t>(host.st_mtim.tv_sec);
  st->directory = S_ISDIR(host.st_mode);
  std::uint8_t attrib = ios::attributesOf(*s, path);
  st->attrib = static_cast<std::uint8_t>(attrib | (st->directory ? DOS_ATTR_DIRECTORY : 0));
  return OK;
}

STATUS remove(const char* name) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  if (s->crashed()) return fail(EIO);
  const bool guarded = readOnly(*s, host);
  int error = 0;
  ios::hostCall(s, [&] {
    if (guarded && exists(host))
      error = EACCES;
    else if (::remove(host.c_str()) != 0)
      error = errno;
    if (error != 0) return;
    s.relock();
    if (s) s->attributes.erase(host);
    s.unlock();
  });
  return error == 0 ? OK : fail(error);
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
  const bool guarded = from != to && readOnly(*s, to);
  const std::function<void(int)> watch = s->syncWatch;
  int error = 0;
  ios::hostCall(s, [&] {
    if (!exists(from))
      error = ENOENT;
    else if (guarded && exists(to))
      error = EACCES;
    else if (::rename(from.c_str(), to.c_str()) != 0)
      error = errno;
    if (error != 0) return;
    if (from != to) {
      s.relock();
      if (s) {
        std::uint8_t attrib = ios::attributesOf(*s, from);
        s->attributes.erase(from);
        s->attributes[to] = attrib;
      }
      s.unlock();
    }
    // The new name lasts a power cut only once the folder that holds it is on the disk, so the
    // folder is synced before the answer. The name has moved whatever the sync answers, and callers
    // take a failed rename for one that moved nothing: the rename answers OK.
    const std::string folder = std::filesystem::path(to).parent_path().string();
    const int opened = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return;
    const int dir = copyAboveTable(opened);
    ::close(opened);
    if (dir >= 0) static_cast<void>(syncAndClose(watch, dir));
  });
  return error == 0 ? OK : fail(error);
}

STATUS mkdir(const char* name) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  int error = 0;
  ios::hostCall(s, [&] {
    if (::mkdir(host.c_str(), 0755) != 0) error = errno;
  });
  return error == 0 ? OK : fail(error);
}

// The target is written under a host-only temporary name and renamed over the old one at the
// end, so that a copy that fails part-way leaves the old target as it was.
STATUS copy(const char* source, const char* target) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string from, to;
  if (int err = ios::hostPathOf(*s, source, from)) return fail(err);
  if (int err = ios::hostPathOf(*s, target, to)) return fail(err);
  const bool guarded = readOnly(*s, to);
  const bool syncFault = s->syncFault;
  const timespec now = timeOfDay();
  int err = 0;
  ios::hostCall(s, [&] {
    if (guarded && exists(to)) {
      err = EACCES;
      return;
    }
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      err = errno;
      return;
    }
    std::string temp = to + ".XXXXXX";
    int out = ::mkstemp(temp.data());
    if (out < 0) {
      err = errno;
      ::close(in);
      return;
    }
    char chunk[8192];
    for (;;) {
      ssize_t n = ::read(in, chunk, sizeof chunk);
      if (n < 0) err = errno;
      if (n <= 0) break;
      ssize_t done = writeWithinRoom(s, out, chunk, static_cast<std::size_t>(n));
      if (done != n) {
        err = done < 0 ? errno : ENOSPC;
        break;
      }
    }
    ::close(in);
    if (!err) stampModified(out, now);
    if (!err && syncFault) err = EIO;
    if (!err && ::fsync(out) != 0) err = errno;
    if (::close(out) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), to.c_str()) != 0) err = errno;
    if (err) {
      ::unlink(temp.c_str());
      return;
    }
    ::chmod(to.c_str(), 0644);
    s.relock();
    if (s) s->attributes.erase(to);
    s.unlock();
  });
  return err == 0 ? OK : fail(err);
}

STATUS xdelete(const char* name) {
  Session s;
  if (!s) return fail(ENODEV);
  std::string host;
  if (int err = ios::hostPathOf(*s, name, host)) return fail(err);
  if (host == s->appDir || host == s->diskRoot) return fail(EACCES);
  int error = 0;
  ios::hostCall(s, [&] {
    std::error_code ec;
    if (!std::filesystem::exists(host, ec)) {
      error = ENOENT;
      return;
    }
    std::filesystem::remove_all(host, ec);
    if (ec) {
      error = ec.value();
      return;
    }
    const std::string inside = host + '/';
    s.relock();
    if (s) {
      std::erase_if(s->attributes, [&](const auto& entry) {
        return entry.first == host || entry.first.compare(0, inside.size(), inside) == 0;
      });
    }
    s.unlock();
  });
  return error == 0 ? OK : fail(error);
}

}  // namespace vx
