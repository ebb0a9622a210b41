// The receive path under random input, shared by the seeded mutation tests and the libFuzzer
// target: each step takes its choices from a source (below(n): a value below n; any(): any 32
// bits), so the tests draw them from a seeded generator and the fuzzer from its input bytes.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>

#include "canopen/ZN_Plus_CanSupport.h"
#include "canopen/fifo.h"
#include "tests/canopen/network.h"

namespace receive_fuzz {

// Identifiers with handlers of their own, so that mutations reach every handler.
inline constexpr std::uint16_t kInteresting[] = {0x000, 0x080, 0x100, 0x605, 0x583, 0x584, 0x205, 0x305,
                                                 0x7E4, 0x703, 0x704, 0x705, 0x185, 0x600, 0x580, 0x7FF};

// Valid requests to start mutations from.
inline constexpr std::uint8_t kSeeds[][8] = {
    {0x40, 0x18, 0x10, 4, 0, 0, 0, 0},    {0x23, 0x00, 0x14, 1, 0x05, 0x02, 0, 0x80}, {0x2F, 0x00, 0x20, 0, 1, 0, 0, 0},
    {0x2B, 0x01, 0x18, 3, 0x34, 0x12, 0, 0x80}, {0x01, 0x00, 0, 0, 0, 0, 0, 0},  {0x81, 0x05, 0, 0, 0, 0, 0, 0},
    {0x41, 0x08, 0x10, 0, 12, 0, 0, 0},   {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {0x80, 0x18, 0x10, 4, 0, 0, 4, 5},
    // Uploads of the dictionary's other types: 8 and 16 bits, SDO and PDO parameters, a type entry.
    {0x40, 0x00, 0x20, 0, 0, 0, 0, 0},    {0x40, 0x01, 0x20, 0, 0, 0, 0, 0},          {0x40, 0x00, 0x12, 1, 0, 0, 0, 0},
    {0x40, 0x00, 0x14, 1, 0, 0, 0, 0},    {0x40, 0x20, 0x00, 0, 0, 0, 0, 0},
};

// A controller buffer of any bytes (often a mutated seed request) into the receive callback, and
// now and then a different NMT state, a receive pass, a changed PDO identifier or a timer pass.
// False when a pass reports a failure.
template <class Source>
bool frameStep(OpenNetwork& n, Source& s) {
  CanOpenImage& r = n.r;
  static constexpr std::uint8_t kStates[] = {kNmtInitialisation, kNmtStopped, kNmtOperational, kNmtPreOperational,
                                             0x42};
  std::uint8_t buffer[kMscanBufferBytes];
  for (std::uint8_t& b : buffer) b = static_cast<std::uint8_t>(s.below(256));
  const std::uint16_t cob = s.below(2) != 0 ? kInteresting[s.below(std::size(kInteresting))]
                                            : static_cast<std::uint16_t>(s.below(0x800));
  buffer[0] = static_cast<std::uint8_t>(cob >> 3);
  buffer[1] = static_cast<std::uint8_t>((cob & 7) << 5);
  if (s.below(8) == 0) buffer[1] |= static_cast<std::uint8_t>(s.below(32));  // remote and extended-format bits
  if (s.below(2) != 0) {
    const std::uint8_t* seed = kSeeds[s.below(std::size(kSeeds))];
    static constexpr int kData[8] = {8, 9, 12, 13, 16, 17, 20, 21};
    for (int i = 0; i < 8; ++i) buffer[kData[i]] = seed[i];
    buffer[kData[s.below(8)]] ^= static_cast<std::uint8_t>(1u << s.below(8));
  }
  if (s.below(8) == 0) r.NmtState = kStates[s.below(std::size(kStates))];
  const int key = vx::intLock();
  CanOpenHandlerRx(kPort, buffer);
  vx::intUnlock(key);
  if (s.below(4) == 0) {
    r.RxMsgCount = static_cast<std::uint16_t>(s.below(30));
    if (CanOpen(kPort, 20) != 0) return false;
  }
  if (s.below(64) == 0)
    CanOpenChangeCobId(kPort, kOwnNode, static_cast<std::int32_t>(s.below(600)), static_cast<std::int32_t>(s.below(2)),
                       s.any());
  if (s.below(256) == 0) {
    vx::taskDelay(1);  // let answers leave
    static_cast<void>(CanOpenProcessTimers(kPort));
  }
  return true;
}

// The FIFOs never report more than they can hold.
inline bool fifosWithinBounds(const OpenNetwork& n) {
  const CanOpenImage& r = n.r;
  return FifoGetCount(&r.FifoParamsRx) <= r.FifoParamsRx.slotCount - 1 &&
         FifoGetCount(&r.FifoParamsTx) <= r.FifoParamsTx.slotCount - 1;
}

// Every PDO event names a configured PDO.
inline bool eventsNamePdos() {
  for (const RxPdoEvent& e : TestNetwork::events)
    if (e.rpdo < 1 || e.rpdo > 5) return false;
  return true;
}

// A remote node configured step by step through client 1, whose answers are any bytes (often a
// seed request with some bytes replaced), from any step, channel and object.
struct RemoteNode {
  std::int32_t scan[3] = {100, 200, 300};
  std::int32_t* scans[3] = {&scan[0], &scan[1], &scan[2]};
  std::int32_t words[16] = {};
  std::uint32_t state = 0, comm = 0, ident = 0, msg = 0, nodeId = 3, status[16] = {};
  std::int32_t config[16 * 3] = {};
  std::int32_t* configs[16 * 3];
  std::int32_t values[16] = {}, flags[16] = {};
  ZnChannelVars chans[16];
  char sw[40] = {}, name[40] = {};
  std::uint8_t bytes[6] = {};

  RemoteNode() {
    for (int k = 0; k < 48; ++k) configs[k] = &config[k];
    for (int c = 0; c < 16; ++c) chans[c] = {c % 3 ? &values[c] : nullptr, &status[c], &flags[c]};
  }
  RemoteNode(const RemoteNode&) = delete;
  RemoteNode& operator=(const RemoteNode&) = delete;

  template <class Source>
  void step(TestNetwork& net, Source& s) {
    static constexpr std::uint32_t kModules[] = {0x6001, 0x1001, 0x2001, 0x4001, 0x5001, 0x0001, 0x7001, 0x80006001};
    CoZNPlusNode node{&net.client1, &net.consumers[0], scans, &words[0], &words[1], &state, &words[2], &words[3],
                      &words[4], &words[5], &words[6], &words[7], &comm, &ident, &msg, &nodeId, configs, chans,
                      &words[8], sw, name, &words[9], &words[10], kModules[s.below(std::size(kModules))],
                      static_cast<std::uint8_t>(s.below(17)), &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                      &bytes[5]};
    if (s.below(4) == 0) bytes[4] = static_cast<std::uint8_t>(s.below(256));  // any step
    if (s.below(8) == 0) bytes[0] = static_cast<std::uint8_t>(s.below(256));  // any channel
    if (s.below(8) == 0) bytes[1] = static_cast<std::uint8_t>(s.below(256));  // any object
    if (s.below(8) == 0) state = (s.any() & ~(0x7Fu << kZnPortShift)) | (1u << kZnPortShift);
    if (s.below(4) == 0) words[1] += static_cast<std::int32_t>(s.below(3000));
    if (s.below(2) != 0) words[7] = static_cast<std::int32_t>(node.ModuleCode);
    net.response1.count = static_cast<std::uint8_t>(s.below(3));
    const std::uint8_t* seed = kSeeds[s.below(std::size(kSeeds))];
    for (int i = 0; i < 8; ++i)
      net.response1.data[i] = s.below(2) != 0 ? seed[i] : static_cast<std::uint8_t>(s.below(256));
    static_cast<void>(Process_CO_ZN_PLUS_Sdo(&node, nullptr));
    if (s.below(512) == 0) vx::taskDelay(1);
  }
  // The node's texts still end within their 40 bytes.
  bool textsEnd() const {
    return std::char_traits<char>::length(sw) < 40 && std::char_traits<char>::length(name) < 40;
  }
};

}  // namespace receive_fuzz
