// The pass of the three-port map block on its own: the supervision of each port from the counters
// its port task leaves (idle timer and link error, exception flag, error share) and the reset. No
// kernel runs here, so the block creates no port task.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "blocks/families.h"
#include "blocks/slavemapfields.h"
#include "modbus/slavemapblock.h"

namespace {

using namespace slavemap;

constexpr float kPass = 0.16f;

const BlockTypeDef& mapType() {
  for (const BlockTypeDef& t : deviceTypes())
    if (std::strcmp(t.name, "MOD_MAP") == 0) return t;
  ADD_FAILURE() << "no MOD_MAP type";
  return deviceTypes().front();
}

// One block's fields as plain words, every field wired, with one item; ports 1 to 3 on three
// consecutive runtime instances.
struct Map {
  std::vector<std::int32_t> words = std::vector<std::int32_t>(item(kMaxPorts, 2, 0), 0);
  std::vector<void*> fields;
  BlockStep step = mapType().step;
  explicit Map(int firstInstance = 2) {
    for (auto& w : words) fields.push_back(&w);
    for (int p = 0; p < kMaxPorts; ++p) {
      at(p, kInstance) = firstInstance + p;
      timeout(p) = 10.0f;
    }
    EXPECT_TRUE(RegisterSlaveMapBlock());
  }
  std::int32_t& at(int port, int member) { return words[static_cast<std::size_t>(portField(port, member))]; }
  float& real(int port, int member) { return *reinterpret_cast<float*>(&at(port, member)); }
  float& timeout(int port) { return real(port, kTimeout); }
  float share(int port) { return real(port, kErrorPct); }
  std::int32_t& shared(int member) { return words[static_cast<std::size_t>(common(kMaxPorts, member))]; }
  std::int32_t& reset() { return shared(kReset); }
  // What the port task counted since the last pass.
  void counted(int port, std::int32_t served, std::int32_t errors) {
    at(port, kServed) += served;
    at(port, kErrors) += errors;
  }
  void pass(int n = 1) {
    for (int i = 0; i < n; ++i) step(BlockFrame{fields.data(), 1, kPass});
  }
};

// Only a served request keeps a port alive; requests in error alone do not. The timer must pass
// the time-out, not reach it.
TEST(SlaveMapBlock, LinkErrorComesJustPastTheTimeOutAndOnlyAServedRequestEndsIt) {
  const struct {
    float timeout;
    int quiet, errorsOnly;  // silent passes, then passes with only errors
    bool linkError;
  } cases[] = {
      {10.0f, 62, 0, false}, {10.0f, 63, 0, true}, {10.0f, 40, 23, true},
      {0.0f, 0, 1, true},    {0.16f, 1, 0, false}, {0.16f, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.timeout << " s, " << c.quiet << " quiet + " << c.errorsOnly);
    Map m;
    m.timeout(1) = c.timeout;
    m.pass(c.quiet);
    for (int i = 0; i < c.errorsOnly; ++i) {
      m.counted(1, 0, 1);
      m.pass();
    }
    EXPECT_EQ(m.at(1, kLinkError), c.linkError ? 1 : 0);
    m.counted(1, 1, 0);
    m.pass();
    EXPECT_EQ(m.at(1, kLinkError), 0) << "a served request restarts the timer";
  }
}

// A reset clears the flag, the code and the errors of its own pass, but those errors stay in the
// share; the flag then holds through clean passes until the next reset.
TEST(SlaveMapBlock, AResetForgetsTheFlagAndCodeButNotTheShare) {
  Map m;
  m.counted(2, 7, 3);
  m.at(2, kErrorNum) = 4;  // as the port task writes it
  m.reset() = 1;
  m.pass();
  EXPECT_EQ(m.at(2, kExError), 0);
  EXPECT_EQ(m.at(2, kErrorNum), 0);
  EXPECT_FLOAT_EQ(m.share(2), 30.0f);
  m.reset() = 0;
  m.counted(2, 0, 1);
  m.pass();
  EXPECT_EQ(m.at(2, kExError), 1);
  m.counted(2, 5, 0);
  m.pass(3);
  EXPECT_EQ(m.at(2, kExError), 1);
  EXPECT_EQ(m.at(0, kExError), 0);
  m.reset() = 1;
  m.pass();
  EXPECT_EQ(m.at(2, kExError), 0);
}

// The share is taken from the full totals; only past 1024 counted requests are both halved, and
// after the share of that pass.
TEST(SlaveMapBlock, ErrorShareHalvesTheTotalsOnlyPast1024) {
  Map m;
  m.counted(0, 1014, 10);  // 1024 in all: kept whole
  m.pass();
  EXPECT_FLOAT_EQ(m.share(0), 10.0f / 1024.0f * 100.0f);
  m.counted(0, 1, 0);
  m.pass();
  EXPECT_FLOAT_EQ(m.share(0), 10.0f / 1025.0f * 100.0f);
  m.pass();
  EXPECT_FLOAT_EQ(m.share(0), 5.0f / 512.0f * 100.0f);
  EXPECT_FLOAT_EQ(m.share(1), 0.0f);
}

// A table may be longer than the sheet's items (its count input); past the last item the frame
// has no fields, and the words that follow are another block's.
TEST(SlaveMapBlock, ItemsPastTheLastOneOnTheSheetLeaveTheNextBlocksWordsAlone) {
  Map m(150);  // instances of no other test: the block lays out its tables under the first
  m.shared(kCoilCount) = 3;
  m.shared(kHoldingCount) = 3;
  m.shared(kDiscreteCount) = 3;
  m.shared(kInputCount) = 3;
  std::vector<std::int32_t> next(2 * kItemSize, 7);
  for (auto& w : next) m.fields.push_back(&w);
  const BlockFrame frame{m.fields.data(), 1, kPass};
  mapType().start(frame);  // no kernel here: the port tasks are not created
  m.pass();
  mapType().stop(frame);
  EXPECT_EQ(next, std::vector<std::int32_t>(2 * kItemSize, 7));
}

}  // namespace
