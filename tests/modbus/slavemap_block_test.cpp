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
  std::vector<std::int32_t> words =
      std::vector<std::int32_t>(static_cast<std::size_t>(frameSize(mapType(), 1)), 0);
  std::vector<void*> fields;
  BlockStep step = mapType().step;
  explicit Map(int firstInstance = 2) {
    for (auto& w : words) fields.push_back(&w);
    for (int p = 0; p < kMaxPorts; ++p) {
      at(port(p).instance) = firstInstance + p;
      timeout(p) = 10.0f;
    }
    EXPECT_TRUE(RegisterSlaveMapBlock());
  }
  BlockFrame frame() const { return BlockFrame{fields.data(), 1, kPass}; }
  static const PortFields& port(int p) { return kSlaveMap.port[static_cast<std::size_t>(p)]; }
  template <FieldHandle H>
  typename H::Value& at(H h) const {
    return frame()[h];
  }
  float& timeout(int p) const { return at(port(p).timeout); }
  float share(int p) const { return at(port(p).errorPct); }
  BoolWord& reset() const { return at(kSlaveMap.reset); }
  // What the port task counted since the last pass.
  void counted(int p, std::int32_t served, std::int32_t errors) {
    at(port(p).served) += served;
    at(port(p).errors) += errors;
  }
  void pass(int n = 1) {
    for (int i = 0; i < n; ++i) step(frame());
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
    EXPECT_EQ(m.at(m.port(1).linkError), c.linkError ? 1 : 0);
    m.counted(1, 1, 0);
    m.pass();
    EXPECT_EQ(m.at(m.port(1).linkError), 0) << "a served request restarts the timer";
  }
}

// A reset clears the flag, the code and the errors of its own pass, but those errors stay in the
// share; the flag then holds through clean passes until the next reset.
TEST(SlaveMapBlock, AResetForgetsTheFlagAndCodeButNotTheShare) {
  Map m;
  m.counted(2, 7, 3);
  m.at(m.port(2).errorNum) = 4;  // as the port task writes it
  m.reset() = 1;
  m.pass();
  EXPECT_EQ(m.at(m.port(2).exError), 0);
  EXPECT_EQ(m.at(m.port(2).errorNum), 0);
  EXPECT_FLOAT_EQ(m.share(2), 30.0f);
  m.reset() = 0;
  m.counted(2, 0, 1);
  m.pass();
  EXPECT_EQ(m.at(m.port(2).exError), 1);
  m.counted(2, 5, 0);
  m.pass(3);
  EXPECT_EQ(m.at(m.port(2).exError), 1);
  EXPECT_EQ(m.at(m.port(0).exError), 0);
  m.reset() = 1;
  m.pass();
  EXPECT_EQ(m.at(m.port(2).exError), 0);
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
  m.at(kSlaveMap.coilCount) = 3;
  m.at(kSlaveMap.holdingCount) = 3;
  m.at(kSlaveMap.discreteCount) = 3;
  m.at(kSlaveMap.inputCount) = 3;
  std::vector<std::int32_t> next(2 * std::size(kItemFields), 7);
  for (auto& w : next) m.fields.push_back(&w);
  const BlockFrame frame{m.fields.data(), 1, kPass};
  mapType().start(frame);  // no kernel here: the port tasks are not created
  m.pass();
  mapType().stop(frame);
  EXPECT_EQ(next, std::vector<std::int32_t>(2 * std::size(kItemFields), 7));
}

}  // namespace
