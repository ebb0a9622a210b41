#include <cstdint>
#include <vector>

#include "blocks/nvmemlog.h"
#include "tests/blocks/blocktest.h"

namespace {

// Two slots are enough to show the capture; the application's block has 31.
struct CaptureRig {
  BoolWord enable = 1, trigger = 0, alm = 0, edge = 0, request = 0;
  std::int32_t count = 0, result = 0;
  float in[2] = {}, out[2] = {}, captured[2] = {};
  TestBlock block{"NV_MEM_LOG", 2};
  CaptureRig() {
    block.bind("COUNT", count).bind("ALM", alm).bind("B_ENABLE", enable).bind("TRIGGER", trigger);
    block.bind("edge", edge).bind("write_request", request).bind("write_result", result);
    block.bindEach("OUT", out).bindEach("IN", in).bindEach("captured", captured);
  }
};

// Per pass: the inputs, trigger and enable, whether the storing task clears the request before
// the pass and whether its last write was refused (ALM), and what the outputs, captured values
// and request then hold.
TEST(NvMemLog, CapturesOncePerTriggerAndWaitsForAPendingWriteEvenAfterARefusedOne) {
  CaptureRig r;
  const struct {
    float in;
    BoolWord trigger, enable, taskClears, refused;
    float out, captured;
    BoolWord request;
  } passes[] = {
      {1, 0, 1, 0, 0, 0, 0, 0},  // no trigger
      {2, 1, 1, 0, 0, 2, 2, 1},  // captured
      {3, 1, 1, 0, 0, 2, 2, 1},  // the same trigger: once
      {4, 0, 1, 0, 0, 2, 2, 1},  // a second trigger rises while the write is pending ...
      {5, 1, 1, 0, 0, 2, 2, 1},  // ... and waits for it
      {6, 1, 1, 1, 0, 6, 6, 1},  // taken in the first pass after the write, still standing
      {7, 0, 1, 0, 0, 6, 6, 1},
      {8, 1, 1, 0, 0, 6, 6, 1},  // a trigger that comes and goes before the task takes the capture ...
      {9, 0, 1, 1, 0, 6, 6, 0},  // ... is lost
      {10, 1, 0, 0, 0, 6, 6, 0},  // disabled: nothing
      {11, 1, 1, 0, 0, 11, 11, 1},
      {12, 0, 1, 1, 1, 11, 11, 0},  // the save of 11 was refused: ALM, and the request cleared all the same
      {13, 1, 1, 0, 1, 13, 13, 1},  // the next trigger captures to write again ...
      {14, 1, 1, 0, 1, 13, 13, 1},  // ... once
      {15, 0, 1, 0, 1, 13, 13, 1},
      {16, 1, 1, 0, 1, 13, 13, 1},  // a trigger while that capture is pending waits for it, ALM or not
  };
  int n = 0;
  for (const auto& p : passes) {
    if (p.taskClears) r.request = 0;
    r.alm = p.refused;
    r.in[0] = p.in;
    r.in[1] = -p.in;
    r.trigger = p.trigger;
    r.enable = p.enable;
    r.block.run(0.08f);
    EXPECT_EQ(r.out[0], p.out) << "pass " << n;
    EXPECT_EQ(r.out[1], -p.out) << "pass " << n;
    EXPECT_EQ(r.captured[0], p.captured) << "pass " << n;
    EXPECT_EQ(r.captured[1], -p.captured) << "pass " << n;
    EXPECT_EQ(r.request, p.request) << "pass " << n;
    ++n;
  }
  EXPECT_EQ(r.count, 0);  // counting is the storing task's
}

}  // namespace
