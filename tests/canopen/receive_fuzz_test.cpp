// Seeded mutation of received frames into the receive path: controller buffers with any bytes
// into the receive callback, then the pass and the dispatcher in every NMT state, and SDO client
// answers of any content into the remote-node steps. Deterministic and bounded; run under the
// sanitizers it shows every read and write stays inside its storage.
#include "tests/canopen/receive_fuzz.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/canopen/test_network.h"

namespace {

constexpr int kRounds = 100000;

struct Seeded {
  explicit Seeded(std::uint32_t seed) : rng(seed) {}
  std::uint32_t below(std::size_t n) { return static_cast<std::uint32_t>(rng() % n); }
  std::uint32_t any() { return rng(); }
  std::mt19937 rng;
};

using ReceiveFuzz = NetworkTest;

TEST_F(ReceiveFuzz, RandomFramesNeverBreakTheStack) {
  Seeded s(20261212);
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(receive_fuzz::frameStep(*this, s)) << "round " << round;
    ASSERT_TRUE(receive_fuzz::fifosWithinBounds(*this)) << "round " << round;
  }
  EXPECT_TRUE(receive_fuzz::eventsNamePdos());
}

TEST_F(ReceiveFuzz, RandomAnswersNeverBreakTheRemoteNodeSteps) {
  Seeded s(1612);
  receive_fuzz::RemoteNode node;
  for (int round = 0; round < kRounds; ++round) {
    node.step(net, s);
    ASSERT_TRUE(node.textsEnd()) << "round " << round;
  }
}

}  // namespace
