// A simulated DRX servo position controller on a CAN bus: a CANopen node that takes its position
// demand and command bits from the demand message (0x200 + node), moves its actuator toward the
// demand, and sends its seven messages: MSG1 and MSG2 every 20 ms, MSG3 .. MSG7 every 500 ms,
// while operational. It answers the upload of the identity object 0x1018 sub 1 .. 4 (the request's
// four bytes are all it needs). Hooks let a test stop one message, set status and fault bits and
// the active-demand word, silence the node, abort the identity uploads or answer them with a
// one-byte reply.
#pragma once
#include <cstdint>
#include <memory>

#include "sim/canopen/sim_node.h"

namespace sim {

class DrxNode : public CanOpenNode {
 public:
  static constexpr std::int64_t kFastPeriodNs = 20'000'000;   // MSG1, MSG2
  static constexpr std::int64_t kSlowPeriodNs = 500'000'000;  // MSG3 .. MSG7
  static constexpr double kStrokePerSecond = 200.0;           // percent a second

  DrxNode(int bus, std::uint8_t nodeId);
  ~DrxNode() override;

  // Powers up (boot-up message, pre-operational) and starts the message timers.
  void start();

  // Identity values of 0x1018 sub 1 .. 4.
  void setIdentity(std::uint32_t vendor, std::uint32_t product, std::uint32_t revision, std::uint32_t serial);

  // Hooks.
  void stopMessage(int message, bool stopped);  // message 1 .. 7
  void setStatusBits(std::uint16_t status) { status_ = status; }  // MSG1 bytes 4-5
  void setSensorBits(std::uint16_t sensors) { sensors_ = sensors; }  // MSG1 bytes 6-7
  void setFaultBits(std::uint16_t faults) { faults_ = faults; }  // MSG7 bytes 0-1
  void setActiveDemand(std::uint16_t word) { activeDemand_ = word; }  // MSG6 bytes 6-7, 1 at start
  void setSilent(bool silent);  // no message and no SDO answer
  void abortIdentity(std::uint32_t code) { abortCode_ = code; }  // 0: answer
  void setShortIdentityReply(bool shortReply);  // 0x4F with the value's low byte

  // What the DRX has: its position and last demand (percent), the last command byte.
  double position() const { return position_; }
  double demand() const { return demand_; }
  std::uint8_t command() const { return command_; }
  std::uint32_t demandFrames() const { return demandFrames_; }

  void onFrame(int bus, const vx::can::Frame& frame) override;

 private:
  struct Token {
    DrxNode* node;
  };
  void arm(std::int64_t periodNs, bool fast);
  void tick(bool fast);
  void sendMessage(int message);
  void answerIdentity(std::uint8_t sub);

  int bus_;
  std::uint32_t identity_[4] = {};
  bool shortReply_ = false;
  std::uint32_t abortCode_ = 0;
  bool stopped_[8] = {};
  bool silent_ = false;
  std::uint16_t status_ = 0, sensors_ = 0, faults_ = 0, activeDemand_ = 1;
  double position_ = 0.0, demand_ = 0.0;
  std::uint8_t command_ = 0;
  std::uint32_t demandFrames_ = 0;
  std::shared_ptr<Token> token_;
};

}  // namespace sim
