// The `_C_FUNC` block types: each hands its body the pins in the body's array order, so the
// block computes what a direct call of the body computes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "blocks/cfuncstep.h"
#include "blocks/customfunc.h"
#include "tests/blocks/blocktest.h"
#include "tests/blocks/cfunctest.h"

namespace {

constexpr const char* kKinds[] = {"A_IN_", "I_IN_", "B_IN_", "A_OUT_", "I_OUT_", "B_OUT_"};
constexpr const char* kBlockBodies[] = {"vlv_cnfg_check", "duplicate_chk", "map_check", "c_ub1",
                                        "kb7_demux",      "rev_map",       "k_calc",
                                        "ratio_lim_fdbk"};
// Bodies with one static state: a direct call and the block's would disturb each other, so only
// their pins are compared here.
constexpr const char* kStatefulBodies[] = {"opti_ratio"};

TEST(CFuncBlocks, PinsAreTheBodysInArrayOrder) {
  std::vector<const char*> all(std::begin(kBlockBodies), std::end(kBlockBodies));
  all.insert(all.end(), std::begin(kStatefulBodies), std::end(kStatefulBodies));
  for (const char* name : all) {
    const BlockTypeDef* t = findBlockType(name);
    const CFuncBodyDef* body = findCFuncBody(name);
    ASSERT_TRUE(t && body) << name;
    int at = 0;
    for (int kind = 0; kind < 6; ++kind)
      for (int k = 1; k <= body->pins[kind]; ++k, ++at) {
        ASSERT_LT(at, static_cast<int>(t->fields.size())) << name;
        EXPECT_EQ(t->fields[at].name, std::string(kKinds[kind]) + std::to_string(k)) << name;
        EXPECT_EQ(t->fields[at].role, kind < 3 ? FieldRole::Input : FieldRole::Output) << name;
        EXPECT_FALSE(t->fields[at].optional) << name;
      }
    // After the pins, only the hidden text word the body's name comes from.
    ASSERT_EQ(at + 1, static_cast<int>(t->fields.size())) << name;
    EXPECT_EQ(t->fields[at].role, FieldRole::Hidden) << name;
    EXPECT_EQ(t->fields[at].type, ValueType::String) << name;
  }
}

// A body that keeps what it was called with.
std::string calledAs;
std::int32_t repeatSeen = 0;
double realSeen = 0;
double recordingBody(const char* name, std::int32_t* rpt, const double* ai, const std::int32_t*, const std::int32_t*,
                     float* const*, std::int32_t* const* io, std::int32_t* const* bo, double) {
  calledAs = name;
  repeatSeen = *rpt;
  realSeen = ai[0];
  *io[0] = 0;
  *bo[0] = 1;
  return 0;
}
constexpr CFuncPins kRecordingPins = {1, 0, 0, 0, 1, 1};

// The step calls its body with the text in its frame's name word (the generator sets it to the
// instance's name), so two instances of one body tell themselves apart.
TEST(CFuncBlocks, TheBodyIsCalledWithItsInstancesName) {
  for (const char* instance : {"CNFG_CHECK_ACT.VLV_CNFG_CHK", "KB7_DATA"}) {
    float in = 2.5f;
    std::int32_t error = -1, done = 0;
    StoreString name = {};
    std::strncpy(name, instance, sizeof name - 1);
    void* frame[] = {&in, &error, &done, &name};
    cFuncStep<recordingBody, kRecordingPins, 18>(BlockFrame{frame, 0, 0.16f});
    EXPECT_EQ(calledAs, instance);
    EXPECT_EQ(repeatSeen, 18);
    EXPECT_EQ(realSeen, 2.5);
    EXPECT_EQ(done, 1);
  }
}

// Inputs from a fixed pattern with extremes and non-finite reals; the block's outputs must equal
// the body's own on the same inputs, bit for bit, over a few passes (bodies keep error words).
TEST(CFuncBlocks, ComputeWhatTheirBodyComputes) {
  const float reals[] = {0.0f, 1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 1e30f, 100.0f};
  const std::int32_t words[] = {1, 2, 3, 0, 5, -1, 27, 16, 13, std::numeric_limits<std::int32_t>::min(), 8, 2};
  for (const char* name : kBlockBodies) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      CFuncCall direct(name);
      const auto& pins = direct.def->pins;
      std::vector<float> ai(pins[0]), ao(pins[3]);
      std::vector<std::int32_t> ii(pins[1]), bi(pins[2]), io(pins[4]), bo(pins[5]);
      for (int k = 0; k < pins[0]; ++k) direct.ai[k] = ai[k] = reals[(k + pattern) % 7];
      for (int k = 0; k < pins[1]; ++k) direct.ii[k] = ii[k] = words[(k + 3 * pattern) % 12];
      for (int k = 0; k < pins[2]; ++k) direct.bi[k] = bi[k] = (k + pattern) % 2;
      TestBlock block(name);
      for (int k = 0; k < pins[0]; ++k) block.bind("A_IN_" + std::to_string(k + 1), ai[k]);
      for (int k = 0; k < pins[1]; ++k) block.bind("I_IN_" + std::to_string(k + 1), ii[k]);
      for (int k = 0; k < pins[2]; ++k) block.bind("B_IN_" + std::to_string(k + 1), bi[k]);
      for (int k = 0; k < pins[3]; ++k) block.bind("A_OUT_" + std::to_string(k + 1), ao[k]);
      for (int k = 0; k < pins[4]; ++k) block.bind("I_OUT_" + std::to_string(k + 1), io[k]);
      for (int k = 0; k < pins[5]; ++k) block.bind("B_OUT_" + std::to_string(k + 1), bo[k]);
      for (int pass = 0; pass < 2; ++pass) {
        direct.run();
        block.run(0.16f);
      }
      for (int k = 0; k < pins[3]; ++k) EXPECT_TRUE(sameBits(ao[k], direct.ao[k])) << name << " A_OUT_" << k + 1;
      EXPECT_EQ(io, std::vector<std::int32_t>(direct.io.begin(), direct.io.begin() + pins[4])) << name;
      EXPECT_EQ(bo, std::vector<std::int32_t>(direct.bo.begin(), direct.bo.begin() + pins[5])) << name;
      EXPECT_EQ(bo[0], 1) << name;
    }
  }
}

}  // namespace
