// A simulated RX-4 actuator unit on a CAN bus: a CANopen node whose object dictionary holds the
// unit's objects 0x2400 .. 0x2523, each 8, 16 or 32 bits wide or a 32-bit real. It sends its four
// process data messages (0x180, 0x280, 0x380, 0x480 + node) every 50 ms while operational, built
// from its objects 0x2414 .. 0x2423, and follows the demand of the message it is sent (0x200 + node):
// its position takes the demand count at once. It answers expedited SDO uploads with the object's
// four bytes (0x43) and confirms downloads (0x60), keeping each download in the order it came.
// Hooks let a test set any object (the status words among them), answer one object's requests in
// another form (the object's own size, an abort, silence, another object's index, the answer twice,
// a download's confirmation, an unknown command) or keep the unit silent altogether.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sim/canopen/sim_node.h"

namespace sim {

class Rx4Node : public CanOpenNode {
 public:
  static constexpr std::int64_t kPdoPeriodNs = 50'000'000;
  // How long the unit takes to answer a request, unless a test sets another time.
  static constexpr std::int64_t kAnswerLatencyNs = 2'000'000;

  enum class Width : std::uint8_t { None = 0, U8 = 8, U16 = 16, U32 = 32, Real = 33 };
  enum class Reply : std::uint8_t {
    Normal,     // 0x43 with the four bytes, 0x60 for a download
    Sized,      // 0x4F, 0x4B or 0x47 by the object's width (0x43 for a 32-bit object)
    Abort,      // 0x80 with abort code 0x06090030 (value range)
    Silent,     // no answer
    WrongIndex, // the answer names the next object
    Twice,      // the same answer two times
    Confirmed,  // 0x60 with the four bytes, to an upload as to a download
    Unknown,    // 0xE0, no command of the protocol, with the four bytes
  };

  Rx4Node(int bus, std::uint8_t nodeId);
  ~Rx4Node() override;

  // Powers up (boot-up message, pre-operational) and starts the message timer.
  void start();

  static Width widthOf(std::uint16_t index);  // None outside the unit's dictionary
  // An object's value as its width holds it (a real as its bits).
  void set(std::uint16_t index, std::uint32_t raw);
  void setReal(std::uint16_t index, float value);
  std::uint32_t get(std::uint16_t index) const;
  float real(std::uint16_t index) const;

  void setReply(std::uint16_t index, Reply reply);  // one object's form
  void setAllReplies(Reply reply);                  // every object's, a later setReply wins
  void setSilent(bool silent);                      // no message and no answer at all
  void stopPdos(bool stopped) { pdosStopped_ = stopped; }
  void setAnswerLatency(std::int64_t ns) { answerLatencyNs_ = ns; }

  // The downloads taken, in order: object and value.
  const std::vector<std::pair<std::uint16_t, std::uint32_t>>& written() const { return written_; }
  void clearWritten() { written_.clear(); }
  // Requests seen for one object (uploads and downloads).
  std::uint32_t requests(std::uint16_t index) const;

  void onFrame(int bus, const vx::can::Frame& frame) override;

 private:
  struct Token {
    Rx4Node* node;
  };
  void arm();
  void sendPdos();
  void answer(const vx::can::Frame& request);
  void later(const vx::can::Frame& f);

  int bus_;
  std::map<std::uint16_t, std::uint32_t> values_;
  std::map<std::uint16_t, Reply> replies_;
  Reply allReplies_ = Reply::Normal;
  std::map<std::uint16_t, std::uint32_t> requests_;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> written_;
  bool silent_ = false;
  bool pdosStopped_ = false;
  std::int64_t answerLatencyNs_ = kAnswerLatencyNs;
  std::shared_ptr<Token> token_;
};

}  // namespace sim
