// A command input written by the tool while the partner ring fills: the command still fires here,
// and the partner gets the new input and the re-arm of its hold timer in one packet.
#include <cstdint>
#include <vector>

#include "data/vartables.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"
#include "redundancy/VornSupport.h"
#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/support/partner_in_service.h"

namespace cmdring {
namespace {

TEST(CommandWriteOnAFullPartnerRing, TheLastOfABatchFiresAndLeavesWithItsReArm) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  support::PartnerInService partner;
  const std::uint32_t in1 = rig::Controller::handle("_ub57.COMMANDS.IN_1");
  const std::uint32_t in2 = rig::Controller::handle("_ub57.COMMANDS.IN_2");
  const auto position =
      static_cast<std::uint32_t>(static_cast<BoolWord*>(HmiDataVals[in2 & 0xFFFFFu].value) - mr_b);

  // The rate groups' pass and the resync task's emptying, each every 5 ms while the write goes on.
  bool stop = false;
  std::vector<std::vector<SysMessage>> packets;
  c.emu.spawn("cmdring_passes", 12, [&] {
    while (!stop) {
      QMOS_SleepMillisec(5);
      c.app.runTicks(1);
    }
  });
  c.emu.spawn("cmdring_empty", 39, [&] {
    while (!stop) {
      QMOS_SleepMillisec(5);
      const std::uint32_t before = RedQueueTail;
      EmptySendVornRedMessage();
      if (RedQueueTail == before) continue;
      const std::uint8_t* payload = _VornSendMessage + kNetHeader;
      std::vector<SysMessage>& p = packets.emplace_back();
      for (std::uint32_t k = 0; k < rdWord(payload, 0); ++k) {
        const std::uint8_t* at = payload + 8 + 16 * k;
        p.push_back({rdWord(at, 0), rdWord(at, 1), rdWord(at, 2), rdWord(at, 3)});
      }
    }
  });

  // 31 command inputs and their re-arms, then the last input's value, fill the ring's 63 slots.
  std::vector<std::uint8_t> write{0x29};
  for (int k = 0; k < 31; ++k) {
    svc::put32(write, in1);
    write.push_back(svc::kBool);
    write.push_back(0);
  }
  svc::put32(write, in2);
  write.push_back(svc::kBool);
  write.push_back(1);
  const std::uint32_t waits = QMDB_SendMessageWait;
  const auto answer = session.t->client.request(write);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->payload, std::vector<std::uint8_t>(1 + 32, 0));  // the answer, then each item
  stop = true;
  QMOS_SleepMillisec(20);
  EXPECT_GT(QMDB_SendMessageWait, waits) << "the ring filled and a send waited";

  EXPECT_EQ(appclock::passesWith(c.app, appclock::kR10, 100, "_ub57.COMMANDS.OUT_2"), 100);
  bool sent = false;
  for (const std::vector<SysMessage>& p : packets) {
    bool value = false, reArm = false;
    for (const SysMessage& m : p) {
      value = value || (m.type == 0x9002 && m.index == position && m.value == 1);
      reArm = reArm || (m.type == 0x7710 && m.index == 0x1223 && m.value == position);
    }
    EXPECT_EQ(value, reArm) << "packet of " << p.size();
    sent = sent || value;
  }
  EXPECT_TRUE(sent);
}

}  // namespace
}  // namespace cmdring
