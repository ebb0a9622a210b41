// The two things a redundant pair shares besides the application: the inter-controller link on
// interface 3 (raw Ethernet multicast frames) and the pair hardware behind the redundancy
// registers of each controller's FPGA (health lines, role, release requests, DIP switches).
//
// Both sit behind small interfaces so that the same image serves a partner scripted inside the
// process (InProcessPairLink, InProcessPairHardware) and a partner in another process (a transport
// over a relay, a store in a shared file). The board of this process is unit 0 of the pair
// hardware unless attach() says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace vx::pair {

inline constexpr int kEthernetHeader = 14;
inline constexpr int kReservedBytes = 20;    // of a sent frame, the image's own
inline constexpr int kMaxReceive = 1516;
// Frames the link keeps for a receiver that does not take them (a unit whose application is
// stopped): about five seconds of a running partner's frames, far more than the burst of its rate
// groups sending together that a running receiver may fall behind by, and about 1.5 MB at most.
inline constexpr std::size_t kReceiveRing = 1024;

// Carries Ethernet frames (14-byte header first) between the two controllers.
class LinkTransport {
 public:
  virtual ~LinkTransport() = default;
  // A frame from this controller to an address group (1 or 2); false when it could not go out.
  virtual bool send(int group, const std::uint8_t* frame, int length) = 0;
};

// What the two units of a pair share. Units are 0 and 1; slots follow from the latched DIP
// switches (role 1 sits in slot 1, any other in slot 14). Every change notifies the listeners.
class PairHardware {
 public:
  virtual ~PairHardware() = default;
  virtual bool healthy(int unit) const = 0;
  virtual void setHealthy(int unit, bool healthy) = 0;
  virtual int roleOwner() const = 0;  // the unit holding the system-controller role, -1 none
  virtual void setRoleOwner(int unit) = 0;
  // The holder asks to pass the role: it passes when the other unit is healthy and in service.
  // Another unit's request is a refusal of the role and changes nothing.
  virtual void requestRelease(int unit) = 0;
  // What the unit's controller service register says (0 in service, 2 out): a unit out of service
  // keeps a role it holds but is never given it.
  virtual void setInService(int unit, bool inService) = 0;
  virtual std::uint16_t failoverReason() const = 0;
  virtual std::uint32_t dip(int unit) const = 0;
  virtual void setDip(int unit, std::uint32_t present) = 0;
  virtual std::uint32_t latchedDip(int unit) const = 0;
  virtual void addListener(std::function<void()> changed) = 0;
};

class InProcessPairHardware : public PairHardware {
 public:
  InProcessPairHardware(std::uint32_t latched0, std::uint32_t latched1);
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

 private:
  void notify();
  bool mayTakeRole(int unit) const { return healthy_[unit] && inService_[unit]; }
  mutable std::recursive_mutex lock_;
  bool healthy_[2] = {true, true};
  bool inService_[2] = {true, true};
  int owner_ = -1;
  std::uint16_t reason_ = 0;
  std::uint32_t dip_[2];
  std::uint32_t latched_[2];
  std::vector<std::function<void()>> listeners_;
};

// One frame as the link saw it.
struct LoggedFrame {
  std::int64_t atNs;
  int fromUnit;
  int group;
  int length;  // as the sender gave it, the 20 reserved bytes included
  std::uint32_t exchangeId;
  std::uint16_t sequence;
  // The first words of the payload, as sent (big-endian on the wire); 0 beyond a short frame.
  std::uint32_t words[16];
};

// What the log says of a frame (Ethernet header first, `wireLength` bytes) sent at `atNs`.
LoggedFrame describeFrame(const std::uint8_t* wire, int wireLength, int fromUnit, int group, std::int64_t atNs);

// Both ends of the link inside this process: unit 0 is this board's image; unit 1 is a partner
// scripted by the test, which reads what unit 0 sent from its queue and sends with sendAs(1, ...).
class InProcessPairLink : public LinkTransport {
 public:
  bool send(int group, const std::uint8_t* frame, int length) override;  // from unit 0
  // A frame from the scripted partner, as the image would have sent it (reserved bytes first).
  void sendAsPartner(int group, const std::uint8_t* frame, int length);
  // Frames unit 0 sent, oldest first, with their Ethernet headers.
  std::deque<std::vector<std::uint8_t>> toPartner;
  std::vector<LoggedFrame> log;
  // Frames that leave unit 0 while false are lost (a cut cable).
  bool connected = true;
};

// Attaches the pair to the running emulator's board: QMSendRawBuff goes out through the
// transport, the redundancy registers and DIP switches follow the pair hardware, the role
// changes raise the failover interrupt, and counter 1 raises its interrupt when it runs out.
// The frame timer counts this unit's 5 ms frames, in step with the clock interrupt until a bias
// is loaded (bias register, then 1 to the load register), which moves them; 0 withdraws it
// while the frame it moved still runs. Also offers the resolver by name and starts the "tNet0" stand-in. Undone by detach() and by a
// board reset.
void attach(LinkTransport* link, PairHardware* hardware, int unit = 0);
void detach();
// A frame that reached this controller (Ethernet header first), for a transport to hand in; with
// kReceiveRing frames waiting, the oldest gives way.
void deliver(const std::uint8_t* frame, int length);
// This unit's switches while a pair is attached (false otherwise).
bool dipSwitches(bool latched, std::uint32_t* value);
namespace detail_pair {
void onWrite(std::uint32_t address, std::uint16_t value);  // the board's write observer
}

}  // namespace vx::pair

// The raw-frame service of interface 3.
std::int32_t QMSendRawBuff(std::int32_t interface, std::uint8_t* frame, std::int32_t length, std::int32_t dataLength,
                           std::int32_t flags, std::uint8_t* address);
// Waits for a frame (timeout -1: without limit); the number of bytes received, Ethernet header
// included, or 0x8000000F when the wait ended without one.
std::int32_t QMRecvRawBuff(std::int32_t interface, std::int32_t timeout, std::uint8_t* buffer);
// Looked up by name; -1 for a group other than 1 and 2.
std::int32_t QMResolveRawMulticastNetworkAddress(std::int32_t group, std::uint8_t* address, std::int32_t name);
using QMResolveRawFn = std::int32_t (*)(std::int32_t, std::uint8_t*, std::int32_t);
