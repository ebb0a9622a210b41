// A simulated KB-7 breaker-control unit on a CAN bus: a CANopen node that, while operational, sends
// its first transmit PDO (0x180 + node) every period, taking the codes it has values for in turn:
// byte 0 the code, bytes 1-2 value 1 (unsigned), bytes 3-6 value 2 (signed), byte 7 zero, low
// byte first. Hooks let a test silence it or send one code at once.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "sim/canopen/sim_node.h"

namespace sim {

class Kb7Node : public CanOpenNode {
 public:
  static constexpr std::int64_t kPeriodNs = 50'000'000;

  Kb7Node(int bus, std::uint8_t nodeId);
  ~Kb7Node() override;

  // Powers up (boot-up message, pre-operational) and starts the message timer.
  void start();

  // The two values a code carries; the code joins the turn.
  void setCode(std::uint8_t code, std::uint16_t value1, std::int32_t value2);
  void clearCodes();
  // The message of one code now, outside the turn (in operational only).
  void sendCode(std::uint8_t code);
  void setSilent(bool silent) { silent_ = silent; }
  std::uint32_t messagesSent() const { return sent_; }

 private:
  struct Token {
    Kb7Node* node;
  };
  void arm();
  void tick();

  std::map<std::uint8_t, std::pair<std::uint16_t, std::int32_t>> codes_;
  std::uint8_t next_ = 0;
  bool silent_ = false;
  std::uint32_t sent_ = 0;
  std::shared_ptr<Token> token_;
};

}  // namespace sim
