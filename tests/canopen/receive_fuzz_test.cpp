// Seeded mutation of received frames into the receive path: controller buffers with any bytes
// into the receive callback, then the pass and the dispatcher in every NMT state, and SDO client
// answers of any content into the remote-node steps. Deterministic and bounded; run under the
// sanitizers it shows every read and write stays inside its storage.
#include <gtest/gtest.h>

#include <random>

#include "canopen/ZN_Plus_CanSupport.h"
#include "tests/canopen/test_network.h"

namespace {

constexpr int kRounds = 100000;

// Identifiers with handlers of their own, so that mutations reach every handler.
constexpr std::uint16_t kInteresting[] = {0x000, 0x080, 0x100, 0x605, 0x583, 0x584, 0x205, 0x305,
                                          0x7E4, 0x703, 0x704, 0x705, 0x185, 0x600, 0x580, 0x7FF};

// Valid requests to start mutations from.
constexpr std::uint8_t kSeeds[][8] = {
    {0x40, 0x18, 0x10, 4, 0, 0, 0, 0},    {0x23, 0x00, 0x14, 1, 0x05, 0x02, 0, 0x80}, {0x2F, 0x00, 0x20, 0, 1, 0, 0, 0},
    {0x2B, 0x01, 0x18, 3, 0x34, 0x12, 0, 0x80}, {0x01, 0x00, 0, 0, 0, 0, 0, 0},  {0x81, 0x05, 0, 0, 0, 0, 0, 0},
    {0x41, 0x08, 0x10, 0, 12, 0, 0, 0},   {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {0x80, 0x18, 0x10, 4, 0, 0, 4, 5},
};

using ReceiveFuzz = NetworkTest;

TEST_F(ReceiveFuzz, RandomFramesNeverBreakTheStack) {
  std::mt19937 rng(20261212);
  auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
  const std::uint8_t states[] = {kNmtInitialisation, kNmtStopped, kNmtOperational, kNmtPreOperational, 0x42};
  for (int round = 0; round < kRounds; ++round) {
    std::uint8_t buffer[kMscanBufferBytes];
    for (std::uint8_t& b : buffer) b = byte();
    const std::uint16_t cob = rng() % 2 ? kInteresting[rng() % std::size(kInteresting)] : rng() % 0x800;
    buffer[0] = static_cast<std::uint8_t>(cob >> 3);
    buffer[1] = static_cast<std::uint8_t>((cob & 7) << 5);
    if (rng() % 2) {
      const std::uint8_t* seed = kSeeds[rng() % std::size(kSeeds)];
      static constexpr int kData[8] = {8, 9, 12, 13, 16, 17, 20, 21};
      for (int i = 0; i < 8; ++i) buffer[kData[i]] = seed[i];
      buffer[kData[rng() % 8]] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    }
    if (rng() % 8 == 0) r.NmtState = states[rng() % std::size(states)];
    int key = vx::intLock();
    CanOpenHandlerRx(kPort, buffer);
    vx::intUnlock(key);
    if (rng() % 4 == 0) {
      r.RxMsgCount = static_cast<std::uint16_t>(rng() % 30);
      ASSERT_EQ(CanOpen(kPort, 20), 0);
    }
    if (rng() % 64 == 0) CanOpenChangeCobId(kPort, kOwnNode, static_cast<std::int32_t>(rng() % 600), rng() % 2, rng());
    if (rng() % 256 == 0) {
      vx::taskDelay(1);  // let answers leave
      CanOpenProcessTimers(kPort);
    }
    ASSERT_LE(FifoGetCount(&r.FifoParamsRx), r.FifoParamsRx.slotCount - 1);
    ASSERT_LE(FifoGetCount(&r.FifoParamsTx), r.FifoParamsTx.slotCount - 1);
  }
  for (const RxPdoEvent& e : net.events) ASSERT_TRUE(e.rpdo >= 1 && e.rpdo <= 5) << e.rpdo;
}

TEST_F(ReceiveFuzz, RandomAnswersNeverBreakTheRemoteNodeSteps) {
  std::mt19937 rng(1612);
  std::int32_t scan[3] = {100, 200, 300};
  std::int32_t* scans[3] = {&scan[0], &scan[1], &scan[2]};
  std::int32_t words[16] = {};
  std::uint32_t state = 0, comm = 0, ident = 0, msg = 0, nodeId = 3, status[16] = {};
  std::int32_t config[16 * 3] = {};
  std::int32_t* configs[16 * 3];
  for (int k = 0; k < 48; ++k) configs[k] = &config[k];
  std::int32_t values[16] = {}, flags[16] = {};
  ZnChannelVars chans[16];
  for (int c = 0; c < 16; ++c) chans[c] = {c % 3 ? &values[c] : nullptr, &status[c], &flags[c]};
  char sw[40] = {}, name[40] = {};
  std::uint8_t bytes[6] = {};
  const std::uint32_t modules[] = {0x6001, 0x1001, 0x2001, 0x4001, 0x5001, 0x0001, 0x7001, 0x80006001};
  for (int round = 0; round < kRounds; ++round) {
    CoZNPlusNode node{&net.client1, &net.consumers[0], scans, &words[0], &words[1], &state, &words[2], &words[3],
                      &words[4], &words[5], &words[6], &words[7], &comm, &ident, &msg, &nodeId, configs, chans,
                      &words[8], sw, name, &words[9], &words[10], modules[rng() % std::size(modules)],
                      static_cast<std::uint8_t>(rng() % 17), &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                      &bytes[5]};
    if (rng() % 4 == 0) bytes[4] = static_cast<std::uint8_t>(rng());  // any step
    if (rng() % 8 == 0) bytes[0] = static_cast<std::uint8_t>(rng());  // any channel
    if (rng() % 8 == 0) bytes[1] = static_cast<std::uint8_t>(rng());  // any object
    if (rng() % 8 == 0) state = (rng() & ~(0x7Fu << kZnPortShift)) | (1u << kZnPortShift);
    if (rng() % 4 == 0) words[1] += static_cast<std::int32_t>(rng() % 3000);
    if (rng() % 2) words[7] = static_cast<std::int32_t>(node.ModuleCode);
    net.response1.count = static_cast<std::uint8_t>(rng() % 3);
    const std::uint8_t* seed = kSeeds[rng() % std::size(kSeeds)];
    for (int i = 0; i < 8; ++i) net.response1.data[i] = rng() % 2 ? seed[i] : static_cast<std::uint8_t>(rng());
    Process_CO_ZN_PLUS_Sdo(&node, nullptr);
    ASSERT_LT(std::char_traits<char>::length(sw), 40u);
    ASSERT_LT(std::char_traits<char>::length(name), 40u);
    if (rng() % 512 == 0) vx::taskDelay(1);
  }
}

}  // namespace
