// A controller's end of the pair relay: its link on interface 3 goes out as UDP datagrams on
// 127.0.0.1, and its virtual clock follows the relay's grants (EmulatorConfig::clockMasterIdle
// calls idle()). Frames from the partner are raised as interrupts at the time they arrive.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "image/emulator.h"
#include "image/pairlink.h"

namespace sim::pairrelay {

class RelayPort : public vx::pair::LinkTransport {
 public:
  // Joins the relay on `relayPort` as `unit`.
  RelayPort(int relayPort, int unit);
  ~RelayPort() override;  // leaves the relay
  RelayPort(const RelayPort&) = delete;
  RelayPort& operator=(const RelayPort&) = delete;
  bool ok() const { return fd_ >= 0; }

  // The emulator stands at the grant `nowNs` with its next event at `nextNs`.
  void idle(std::int64_t nowNs, std::int64_t nextNs);
  // Takes the relay's grants and frames into `emu` until stop(); `atGrant` gets the pair
  // hardware's state that comes with each grant before the grant is passed on, on the port's own
  // thread.
  using AtGrant = std::function<void(const std::uint8_t* hardware, int length)>;
  void start(vx::Emulator& emu, AtGrant atGrant);
  void stop();

  bool send(int group, const std::uint8_t* frame, int length) override;

 private:
  void run(vx::Emulator& emu);
  int fd_ = -1;
  int unit_;
  std::atomic<bool> stop_{false};
  AtGrant atGrant_;
  std::thread thread_;
};

}  // namespace sim::pairrelay
