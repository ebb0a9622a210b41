// The inter-controller link of a pair on one machine, and the clock both run on. Each controller
// talks to the relay over UDP on 127.0.0.1; the relay plays the multicast groups 1 and 2 (a frame
// reaches every other controller), logs every frame, loses frames while the link is cut, and
// keeps the controllers' virtual clocks in step: it grants time in stretches that end 160 µs (the
// transfer time of a frame) after the earliest next event of either side, so that no frame can
// arrive in a stretch its receiver has already run. A controller that joins later starts its
// clock where the pair's is. Between two stretches, while neither controller runs, the relay
// takes what the pair's shared hardware shows (a hook) and hands it to both with the grant.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "image/pairlink.h"

namespace sim::pairrelay {

inline constexpr std::int64_t kTransferNs = 160'000;

class PairRelay {
 public:
  // Time starts moving once `startWith` controllers have joined. `betweenStretches` gives the
  // state of the pair's hardware, as bytes that go with every grant.
  using Snapshot = std::function<std::vector<std::uint8_t>()>;
  explicit PairRelay(int startWith = 2, Snapshot betweenStretches = nullptr);
  ~PairRelay();
  PairRelay(const PairRelay&) = delete;
  PairRelay& operator=(const PairRelay&) = delete;

  int port() const { return port_; }
  // Every frame either controller sent, times on the pair's clock.
  std::vector<vx::pair::LoggedFrame> log() const;
  // While cut, frames are logged but reach no one.
  void cut(bool cut);
  // The first frame from now on, of either controller, for which `which` holds is logged but
  // reaches no one: a single frame lost on the link.
  void loseOnce(std::function<bool(const vx::pair::LoggedFrame&)> which);
  // The link is cut, as by cut(true), at the first frame from now on for which `which` holds:
  // that frame, logged, is the first to reach no one.
  void cutAt(std::function<bool(const vx::pair::LoggedFrame&)> which);
  // A controller whose process died: time goes on without it.
  void drop(int unit);
  bool joined(int unit) const;
  std::int64_t nowNs() const;

 private:
  struct Unit {
    bool joined = false;
    bool reported = false;
    std::uint32_t address = 0;
    int port = 0;
    std::int64_t offsetNs = 0;  // the pair's time at the unit's boot
    std::int64_t nextNs = 0;    // on the pair's clock
    std::uint32_t framesTo = 0;
  };
  void run();
  void take(const std::uint8_t* data, int length, std::uint32_t address, int port);
  void sendTo(Unit& u, const void* data, int length);
  void grantIfDone();

  int fd_ = -1;
  int port_ = 0;
  int startWith_;
  Snapshot snapshot_;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  mutable std::mutex m_;
  Unit units_[2];
  std::int64_t grantNs_ = -1;
  std::int64_t pendingNs_ = INT64_MAX;  // the earliest arrival forwarded since the last grant
  bool cut_ = false;
  std::function<bool(const vx::pair::LoggedFrame&)> lose_;
  std::function<bool(const vx::pair::LoggedFrame&)> cutAt_;
  std::vector<vx::pair::LoggedFrame> log_;
  std::thread thread_;
};

}  // namespace sim::pairrelay
