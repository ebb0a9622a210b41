#include "image/pairfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx::pair {
namespace {

constexpr std::uint32_t kMagic = 0x50414952u;  // "PAIR"
constexpr off_t kLifeByte = 4096;                // + unit: held by the unit's process while it lives

bool lifeLock(int fd, int unit, short type, int command, short* found) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = kLifeByte + unit;
  l.l_len = 1;
  if (::fcntl(fd, command, &l) != 0) return false;
  if (found != nullptr) *found = l.l_type;
  return true;
}

bool healthyIn(const FilePairHardware::View& v, int unit) { return v.alive[unit] && (v.healthBits >> unit & 1u) != 0; }
bool mayTakeRole(const FilePairHardware::View& v, int unit) { return healthyIn(v, unit) && v.outOfService[unit] == 0; }

// The FPGA's rule: a role holder that is no longer healthy loses the role to a healthy partner in
// service.
void settle(FilePairHardware::View& v) {
  if (v.owner < 0 || v.owner > 1 || healthyIn(v, v.owner) || !mayTakeRole(v, v.owner ^ 1)) return;
  v.owner ^= 1;
  v.reason = 0x0002;
}

}  // namespace

struct FilePairHardware::Stored {
  std::uint32_t magic;
  std::int32_t owner;
  std::uint32_t healthBits;
  std::uint32_t reason;
  std::uint32_t dip[2];
  std::uint32_t latched[2];
  std::uint32_t releases[2];  // role releases asked for by each unit while it held the role
  std::uint32_t taken[2];     // of those, the ones the hardware has acted on
  std::uint32_t runAlone[2];  // the slots' run-alone permissives
  std::uint32_t outOfService[2];  // 1 while the unit's controller service register holds 2
};

bool FilePairHardware::create(const std::string& path, std::uint32_t latched0, std::uint32_t latched1, int owner) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const Stored s{kMagic, owner, 3u, 0u, {latched0, latched1}, {latched0, latched1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  const bool written = ::pwrite(fd, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s);
  ::close(fd);
  return written;
}

FilePairHardware::FilePairHardware(const std::string& path, int unit) : unit_(unit) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;
  if (unit_ >= 0 && !lifeLock(fd_, unit_, F_WRLCK, F_OFD_SETLK, nullptr)) {
    ::close(fd_);  // the unit runs already
    fd_ = -1;
    return;
  }
  // A unit the file does not show healthy would show itself healthy to no one but itself. Its
  // controller comes up in service, as its board's registers do.
  bool read = false;
  if (unit_ >= 0 && !change(
                        [this](Stored&, View& v) {
                          v.healthBits |= 1u << unit_;
                          v.outOfService[unit_] = 0;
                        },
                        false, &read)) {
    ::close(fd_);
    fd_ = -1;
    healthNotTaken_ = read;  // a file that could not be locked or read is no pair file to this unit
  }
}

FilePairHardware::~FilePairHardware() {
  if (fd_ >= 0) ::close(fd_);
}

bool FilePairHardware::alive(int unit) const {
  if (unit == unit_) return true;
  short found = F_UNLCK;
  return lifeLock(fd_, unit, F_WRLCK, F_OFD_GETLK, &found) && found != F_UNLCK;
}

bool FilePairHardware::load(Stored& s) const {
  return fd_ >= 0 && ::pread(fd_, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s) && s.magic == kMagic;
}

FilePairHardware::View FilePairHardware::viewOf(const Stored& s) const {
  View v;
  v.owner = s.owner;
  v.healthBits = s.healthBits;
  v.reason = s.reason;
  std::memcpy(v.dip, s.dip, sizeof v.dip);
  std::memcpy(v.latched, s.latched, sizeof v.latched);
  std::memcpy(v.runAlone, s.runAlone, sizeof v.runAlone);
  std::memcpy(v.outOfService, s.outOfService, sizeof v.outOfService);
  for (int u = 0; u < 2; ++u) v.alive[u] = alive(u);
  return v;
}

bool FilePairHardware::change(const std::function<void(Stored&, View&)>& edit, bool showUnwritten, bool* read) {
  if (read != nullptr) *read = false;
  if (fd_ < 0) return false;
  bool written = false;
  bool changed = false;
  {
    std::lock_guard g(lock_);
    // Without the lock a partner's change between the read and the write would be lost.
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) return false;
    Stored s{};
    if (load(s)) {
      if (read != nullptr) *read = true;
      View v = viewOf(s);
      edit(s, v);
      settle(v);
      s.owner = v.owner;
      s.healthBits = v.healthBits;
      s.reason = v.reason;
      std::memcpy(s.dip, v.dip, sizeof s.dip);
      std::memcpy(s.runAlone, v.runAlone, sizeof s.runAlone);
      std::memcpy(s.outOfService, v.outOfService, sizeof s.outOfService);
      // A unit's own change the file did not take is one the partner never sees: this side must not
      // act on it either. What a look shows is worked out from the file each time, so both units
      // may be shown it whether the file took it or not.
      written = ::pwrite(fd_, &s, sizeof s, 0) == static_cast<ssize_t>(sizeof s);
      if (written || showUnwritten) {
        changed = !(v == seen_);
        seen_ = v;
      }
    }
    ::flock(fd_, LOCK_UN);
  }
  if (changed) notify();
  return written;
}

void FilePairHardware::notify() {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard g(lock_);
    listeners = listeners_;
  }
  for (auto& l : listeners) l();
}

// The releases asked for since the last look pass the role, in the order of the units; one asked
// for by a unit that has meanwhile lost the role passes nothing.
void FilePairHardware::look() {
  static_cast<void>(change([](Stored& s, View& v) {
    for (int u = 0; u < 2; ++u) {
      if (s.taken[u] == s.releases[u]) continue;
      s.taken[u] = s.releases[u];
      if (v.owner == u && mayTakeRole(v, u ^ 1)) {
        v.owner = u ^ 1;
        v.reason = 0x0001;
      }
    }
  }, true));
}

FilePairHardware::View FilePairHardware::view() const {
  std::lock_guard g(lock_);
  return seen_;
}

void FilePairHardware::adopt(const View& seen) {
  {
    std::lock_guard g(lock_);
    View v = seen;
    if (unit_ >= 0) v.alive[unit_] = true;
    if (v == seen_) return;
    seen_ = v;
  }
  notify();
}

bool FilePairHardware::healthy(int unit) const {
  std::lock_guard g(lock_);
  return healthyIn(seen_, unit & 1);
}
void FilePairHardware::setHealthy(int unit, bool healthy) {
  static_cast<void>(change([unit, healthy](Stored&, View& v) {
    v.healthBits = healthy ? v.healthBits | 1u << (unit & 1) : v.healthBits & ~(1u << (unit & 1));
  }));
}
void FilePairHardware::setInService(int unit, bool inService) {
  static_cast<void>(change([unit, inService](Stored&, View& v) { v.outOfService[unit & 1] = inService ? 0u : 1u; }));
}
int FilePairHardware::roleOwner() const {
  std::lock_guard g(lock_);
  return seen_.owner;
}
void FilePairHardware::setRoleOwner(int unit) {
  static_cast<void>(change([unit](Stored&, View& v) { v.owner = unit; }));
}
// Taken by the hardware at the next look; a unit that does not hold the role as it sees the pair
// refuses the role and asks for nothing.
void FilePairHardware::requestRelease(int unit) {
  if (roleOwner() != unit) return;
  static_cast<void>(change([unit](Stored& s, View&) { ++s.releases[unit & 1]; }));
}
std::uint16_t FilePairHardware::failoverReason() const {
  std::lock_guard g(lock_);
  return static_cast<std::uint16_t>(seen_.reason);
}
std::uint32_t FilePairHardware::dip(int unit) const {
  std::lock_guard g(lock_);
  return seen_.dip[unit & 1];
}
void FilePairHardware::setDip(int unit, std::uint32_t present) {
  static_cast<void>(change([unit, present](Stored&, View& v) { v.dip[unit & 1] = present; }));
}
std::uint32_t FilePairHardware::latchedDip(int unit) const {
  std::lock_guard g(lock_);
  return seen_.latched[unit & 1];
}
bool FilePairHardware::runAlone(int slot) const {
  std::lock_guard g(lock_);
  return seen_.runAlone[slot & 1] != 0;
}
void FilePairHardware::setRunAlone(int slot, bool permitted) {
  static_cast<void>(change([slot, permitted](Stored&, View& v) { v.runAlone[slot & 1] = permitted ? 1u : 0u; }));
}
void FilePairHardware::addListener(std::function<void()> changed) {
  std::lock_guard g(lock_);
  listeners_.push_back(std::move(changed));
}

}  // namespace vx::pair
