// Packing table items into frame data and back, the mirroring of written items, the CRC and the
// hexadecimal characters of the ASCII transport.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "executive/redundancylink.h"
#include "modbus/MODUTIL.h"
#include "modbus/ModbusSupport.h"
#include "platform/qmiodev.h"
#include "redundancy/VornSupport.h"
#include "redundancy/redlayer.h"

namespace {

// Written items go to a partner that is expected and in service, so every mirror is visible.
struct Mirrored : ::testing::Test {
  void SetUp() override {
    InstallRedundancyLayer();
    RedundantCpusExpected = 1;
    BackupCpuStatus = 0;
    // Both indices go back to 0 because sent() copies the plain range from tail to head, which
    // holds only while the ring has not wrapped.
    RedQueueHead = RedQueueTail = 0;
  }
  // The partner state is global, and the test that expects no partner relies on finding it
  // switched off.
  void TearDown() override {
    RedundantCpusExpected = 0;
    BackupCpuStatus = -1;
  }
  // The messages waiting in the partner ring (nothing empties it here).
  static std::vector<SysMessage> sent() { return {qBuf + RedQueueTail, qBuf + RedQueueHead}; }
};

TEST(TableAccess, BitsArePackedFirstInBitZeroAndPaddedPastWhatIsAvailable) {
  struct Case {
    std::vector<std::uint32_t> items;
    int n, available;
    std::vector<std::uint8_t> bytes;
  };
  // Ten bits fill two bytes even when only four items exist: 1, 0, 1, 1 from bit 0 up give 0x0D,
  // and the rest is 0. In the third case the word 2 counts as off and the word 1 sets bit 1,
  // giving 0x02.
  const Case cases[] = {
      {{1, 0, 1, 1}, 10, 4, {0x0D, 0x00}},                      // 4 available of 10
      {std::vector<std::uint32_t>(20, 1), 3, 20, {0x07}},       // bits past n are 0
      {{2, 1}, 2, 2, {0x02}},                                   // a word of 2 is off
      {{1}, 0, 1, {}},                                          // nothing asked
  };
  for (const Case& c : cases) {
    std::uint8_t out[8];
    // The non-zero fill exposes padding bits that fetchdig leaves unwritten; a zeroed buffer would
    // hide them.
    std::memset(out, 0xAA, sizeof out);
    int count = fetchdig(c.items.data(), c.n, out, c.available);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + count), c.bytes) << c.n << " of " << c.available;
  }
}

TEST(TableAccess, RegistersGoHighByteFirstAndZeroPastWhatIsAvailable) {
  const std::uint16_t regs[] = {0x1234, 0xABCD, 0x5555};
  std::uint8_t out[8];
  // Three registers are asked for but two are available, so 0x5555 must not appear although it
  // lies next in the array.
  ASSERT_EQ(fetchreg(regs, 3, out, 2), 6);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{0x12, 0x34, 0xAB, 0xCD, 0, 0}));
  EXPECT_EQ(fetchreg(regs, 0, out, 3), 0);
}

TEST_F(Mirrored, OnlyChangedItemsAreMirroredAndStoredUnlessForced) {
  std::uint32_t coils[4] = {0, 1, 2, 1};
  const std::uint8_t data = 0x0A;  // 0, 1, 0, 1
  // The data bits agree with coils 0, 1 and 3. Coil 2 holds the word 2, which differs from the 0
  // to be stored even though it already reads as off, so it is rewritten and mirrored.
  storedig(coils, 4, &data, 3, 10, 0);
  EXPECT_EQ(std::vector<std::uint32_t>(coils, coils + 4), (std::vector<std::uint32_t>{0, 1, 0, 1}));
  ASSERT_EQ(sent().size(), 1u);  // only the word holding 2 changed
  EXPECT_EQ(sent()[0].type, kSysModItem);
  EXPECT_EQ(sent()[0].index, 3u);
  EXPECT_EQ(sent()[0].value, kModItemBit + 0);
  // The item's address: first address 10 plus offset 2.
  EXPECT_EQ(sent()[0].extra, 12u);

  RedQueueHead = RedQueueTail = 0;
  std::uint16_t regs[2] = {7, 9};
  const std::uint8_t same[] = {0, 7, 0, 9};
  storereg(regs, 2, same, 3, 0, 0);
  EXPECT_EQ(sent().size(), 0u);
  // The last argument forces the mirroring, so both registers are sent although neither changes.
  storereg(regs, 2, same, 3, 0, 1);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1].value, kModItemReg + 9);
}

TEST_F(Mirrored, CountersAndCodesAreSentByTheirIndexInTheIntegerArray) {
  mr_i[1] = 4;
  mr_i[2] = 0;
  // Only pointers are passed, so the indices 1 and 2 in the messages come from where the variables
  // lie in mr_i. The counter goes from 4 to 5, and the code becomes 3.
  set_error_exception(&mr_i[1], &mr_i[2], 3, 2);
  EXPECT_EQ(mr_i[1], 5);
  EXPECT_EQ(mr_i[2], 3);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[0].type, kSysIntWrite);
  EXPECT_EQ(sent()[0].index, 1u);
  EXPECT_EQ(sent()[0].value, 5u);
  EXPECT_EQ(sent()[1].index, 2u);
  EXPECT_EQ(sent()[1].value, 3u);
  mr_i[1] = mr_i[2] = 0;
}

TEST(TableAccess, WithNoPartnerExpectedEveryWriteTakesEffectAndNothingIsQueued) {
  RedQueueHead = RedQueueTail = 0;
  std::uint16_t regs[1] = {0};
  const std::uint8_t data[] = {0x12, 0x34};
  storereg(regs, 1, data, 2, 0, 0);
  EXPECT_EQ(regs[0], 0x1234);
  EXPECT_EQ(RedQueueHead, 0u);
}

TEST(CheckFields, CrcOfTheStandardExampleAndHexadecimalCharacters) {
  const std::uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
  // The CRC travels low byte first, so the bytes 84 0A are the value 0x0A84. Running the CRC over
  // the request and its own CRC gives 0.
  EXPECT_EQ(mod_crc16(request, 6), 0x0A84);
  EXPECT_EQ(mod_crc16(request, 8), 0);
  char out[2];
  std::uint8_t sum = 0;
  btoh(out, &sum, 0x3A);
  EXPECT_EQ(std::string(out, 2), "3A");
  EXPECT_EQ(sum, 0x3A);
  for (const char* in : {"3a", "3A"}) {
    // Starting at 1 shows that htob adds the byte to the running sum rather than overwriting it: 1
    // + 0x3A = 0x3B.
    std::uint8_t s = 1;
    EXPECT_EQ(htob(in, &s), 0x3A);
    EXPECT_EQ(s, 0x3B);
  }
}

}  // namespace

namespace {

TEST(ErrorValues, ALinkOnADeviceOfThePartnerControllerWritesOnlyZero) {
  ModbusMasterRequest entry{};
  // 5 is neither of the values written below, so an untouched word can be told from a stored 23 or
  // 0.
  std::uint32_t word = 5;
  CpuSlot = 2;  // device 9 belongs to slot 1: the partner's
  MOD_SetErrorValue(&word, &entry, 9, 1, 23);
  EXPECT_EQ(word, 5u);
  MOD_SetErrorValue(&word, &entry, 9, 1, 0);
  EXPECT_EQ(word, 0u);
  CpuSlot = 1;
  MOD_SetErrorValue(&word, &entry, 9, 1, 23);
  EXPECT_EQ(word, 23u);
}

}  // namespace
