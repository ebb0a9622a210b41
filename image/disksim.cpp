// The disk's simulation interface and the board's drive-space query.
#include "image/disksim.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <string>

#include "image/drivespace.h"
#include "image/iosys_core.h"

namespace vx {
namespace disksim {

void setRoom(std::int64_t bytes) {
  ios::Session s;
  if (s) s->room = bytes < 0 ? -1 : bytes;
}

// What a new write may still take: writes under way hold theirs.
std::int64_t room() {
  ios::Session s;
  if (!s || s->room < 0) return -1;
  return std::max<std::int64_t>(0, s->room - s->reserved);
}

void setRenameFault(std::function<bool(const char*, const char*)> fails) {
  ios::Session s;
  if (s) s->renameFault = std::move(fails);
}

void setOpenFault(std::function<bool(const char*)> fails) {
  ios::Session s;
  if (s) s->openFault = std::move(fails);
}

void setSyncFault(bool fails) {
  ios::Session s;
  if (s) s->syncFault = fails;
}

void setSyncWatch(std::function<void(int)> watch) {
  ios::Session s;
  if (s) s->syncWatch = std::move(watch);
}

void setCrashAfter(std::int64_t bytes) {
  ios::Session s;
  if (s) s->crashBudget = bytes < 0 ? -1 : bytes;
}

void setWriteFaultAfter(std::int64_t bytes) {
  ios::Session s;
  if (s) s->writeFaultBudget = bytes < 0 ? -1 : bytes;
}

int openDescriptors() {
  ios::Session s;
  if (!s) return 0;
  int open = 0;
  for (const ios::Descriptor& d : s->fds) open += d.open ? 1 : 0;
  return open;
}

}  // namespace disksim

int QMDriveSpaceAvailable(std::uint32_t bytes) {
  ios::Session s;
  if (!s) return 1;
  // Room a write under way holds is not there for another.
  if (s->room >= 0) return bytes <= static_cast<std::uint64_t>(std::max<std::int64_t>(0, s->room - s->reserved)) ? 0 : 1;
  const std::string folder = s->appDir;
  struct statvfs fs;
  int result = -1;
  ios::hostCall(s, [&] { result = ::statvfs(folder.c_str(), &fs); });
  if (result != 0) return 1;
  std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  return bytes <= free ? 0 : 1;
}

}  // namespace vx
