// The pair hardware of two controllers in two processes: a small file both open, changed under an
// exclusive flock. Each controller holds a lock on its own byte of the file for as long as its
// process lives, so that its health drops when the process stops, however it stops; the role then
// passes to a healthy partner, as the FPGA passes it. A controller sees its own changes at once
// and its partner's as handed to it (adopt) by whoever looks at the file between the stretches of
// the pair's common clock, so that both see each change at the same moment of that clock. A test
// opens the same file without a unit to look and to change switches and health from outside.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "image/pairlink.h"

namespace vx::pair {

class FilePairHardware : public PairHardware {
 public:
  // A new pair file: both units healthy, `owner` holding the role.
  static bool create(const std::string& path, std::uint32_t latched0, std::uint32_t latched1, int owner);
  // Opens the file as `unit` (0 or 1: that unit is alive and healthy from now on), or as an
  // outside tool (-1). Not ok() when a unit is running already, or its health cannot be written.
  FilePairHardware(const std::string& path, int unit);
  ~FilePairHardware() override;
  FilePairHardware(const FilePairHardware&) = delete;
  FilePairHardware& operator=(const FilePairHardware&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Not ok() because the file, read as a pair file, did not take the unit's health, rather than
  // because it could not be opened, locked or read as one, or the unit runs already.
  bool healthNotTaken() const { return healthNotTaken_; }

  // Reads answer from what was last looked at. A change the file does not take leaves that as it
  // was, and the listeners untold.
  bool healthy(int unit) const override;
  void setHealthy(int unit, bool healthy) override;
  int roleOwner() const override;
  void setRoleOwner(int unit) override;
  void requestRelease(int unit) override;
  void setInService(int unit, bool inService) override;
  std::uint16_t failoverReason() const override;
  std::uint32_t dip(int unit) const override;
  void setDip(int unit, std::uint32_t present) override;
  std::uint32_t latchedDip(int unit) const override;
  void addListener(std::function<void()> changed) override;
  // The run-alone permissive of a slot (0 the primary's, 1 the secondary's), which the platform
  // gives both controllers of the pair.
  bool runAlone(int slot) const;
  void setRunAlone(int slot, bool permitted);

  // The hardware's own rules applied to the file as it stands (a partner that stopped loses the
  // role), and what it then shows, also while the file takes no writes; for the one who looks while
  // neither controller runs.
  void look();

  struct View {
    std::int32_t owner = -1;
    std::uint32_t healthBits = 3;
    std::uint32_t reason = 0;
    std::uint32_t dip[2] = {};
    std::uint32_t latched[2] = {};
    bool alive[2] = {};
    std::uint32_t runAlone[2] = {};
    std::uint32_t outOfService[2] = {};
    bool operator==(const View&) const = default;
  };
  View view() const;
  // Takes in the pair as looked at elsewhere; notifies the listeners when it changed.
  void adopt(const View& seen);

 private:
  struct Stored;
  // Changes the file under the lock, the hardware's own rules applied; notifies on a change. False
  // when the file could not be locked, read or written whole: nothing is then taken in or told,
  // except with showUnwritten what the file read showed with the edit applied. `read`, when given,
  // tells whether the file was locked and read as a pair file.
  [[nodiscard]] bool change(const std::function<void(Stored&, View&)>& edit, bool showUnwritten = false,
                            bool* read = nullptr);
  bool load(Stored& s) const;
  View viewOf(const Stored& s) const;
  bool alive(int unit) const;
  void notify();

  int fd_ = -1;
  int unit_;
  bool healthNotTaken_ = false;
  mutable std::mutex lock_;
  View seen_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vx::pair
