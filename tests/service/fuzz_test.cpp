// Mutated requests and TCP byte streams: every reply stays within its buffer, every session keeps
// working, nothing crashes (run under the sanitizers in the debug build).
#include "tests/service/request_fuzz.h"

#include "tests/service/fuzz.h"

namespace {

using namespace request_fuzz;

TEST(Fuzz, MutatedRequestsAreAnsweredWithinTheReplyBuffer) {
  Controller c;
  const std::vector<Bytes> valid = seeds();
  rig::Mutator m(0x5EED1234);
  for (int i = 0; i < 4000; ++i) {
    Bytes request = m.mutate(valid[m.below(static_cast<std::uint32_t>(valid.size()))]);
    if (request.empty() || request.size() > kZqTcpInput) continue;
    ASSERT_EQ(serveRequest(request), "") << "request " << i;
    c.app.setReal("SVC.GAIN.IN", 100.0f);
  }
}

TEST(Fuzz, MutatedByteStreamsLeaveTheTransportServing) {
  Controller c;
  const std::vector<Bytes> valid = seeds();
  rig::Mutator m(0xC0FFEE);
  for (int round = 0; round < 6; ++round) {
    for (int k = 0; k < kZqTcpSlots - 1; ++k) {
      rig::VxLink link(c.port());
      ASSERT_TRUE(link.ok());
      link.sendBytes(m.mutate(framedStream(m, valid)));
      QMOS_SleepMillisec(30);
    }
    // The connections left behind expire; the next round finds free slots again.
    QMOS_SleepMillisec(23'000);
    auto t = c.tool();
    EXPECT_EQ(t->client.ping(), 0) << "round " << round;
  }
}

TEST(Fuzz, MutatedByteStreamsAreFramedWithinTheOutput) {
  Controller c;
  vx::taskSuspend(_ZQ_SLAVEpid);  // the passes are the test's
  const std::vector<Bytes> valid = seeds();
  rig::Mutator m(0xF4A3ED);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(serveStream(m.mutate(framedStream(m, valid))), "") << "stream " << i;
    c.app.setReal("SVC.GAIN.IN", 100.0f);
  }
  vx::taskResume(_ZQ_SLAVEpid);
}

}  // namespace
