// The simulated CAN buses, one per controller (bus n carries controller n), in the emulator's time.
//
// Parties on a bus are the controller (while open) and any simulated nodes attached. Whenever the
// bus is idle the waiting frame with the lowest identifier wins arbitration and occupies the bus
// for its length in bit times at the controller's bit rate (47 + 8 per data byte); at the end it
// reaches every other party, which answers from interrupt context. Without a live emulator nothing
// is transmitted. Every transmitted frame is logged with its time and sender for tests.
#pragma once
#include <cstdint>
#include <vector>

namespace vx::can {

inline constexpr int kBuses = 4;

struct Frame {
  std::uint16_t cobId = 0;  // 11-bit identifier
  std::uint8_t length = 0;
  std::uint8_t data[8] = {};
};

// A simulated device on a bus. onFrame runs in interrupt context, under the interrupt lock.
class Node {
 public:
  virtual ~Node() = default;
  virtual void onFrame(int bus, const Frame& frame) = 0;
};

void attach(int bus, Node* node);
void detach(int bus, Node* node);
// Queues a frame from a node; it goes out when it wins the bus. Frames of one node keep their order.
void send(int bus, Node* from, const Frame& frame);

struct LoggedFrame {
  std::int64_t atNs;       // end of the frame on the bus
  const Node* from;        // nullptr: the controller
  Frame frame;
};
std::vector<LoggedFrame> frameLog(int bus);  // a copy, oldest first
void clearLog(int bus);
// Shown each frame as it ends on a bus, beside the log (which a long run fills), in interrupt
// context under the interrupt lock; nullptr: none. For a host program whose tests read its frames.
using FrameWatch = void (*)(int bus, const LoggedFrame& frame);
void watchFrames(FrameWatch watch);

// Error injection: receiver and transmitter status 0 ok, 1 warning, 2 error passive, 3 bus-off.
// The controller's receiver flag register takes them and its error callback runs. A controller
// in bus-off takes no frame from the stack and sends nothing until both are set back below 3.
void setErrorStatus(int controller, int receiverStatus, int transmitterStatus);
// Frames the controller missed while its interrupt was masked or it was closed.
std::uint32_t framesMissed(int controller);
bool interruptConnected(int controller);

// Back to power-up: buses empty, nodes detached, controllers closed, logs cleared.
void resetAll();

}  // namespace vx::can
