// Requests to a slave port as the port task sees them after the address check: every function
// code, the checks in their order, and requests whose length does not fit their function code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/redundancylink.h"
#include "modbus/ModbusSupport.h"
#include "modbus/slaverequest.h"
#include "redundancy/VornSupport.h"
#include "redundancy/redlayer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets fresh tables, but the cases inside one test share them, so a stored write is seen
// by the cases after it. The input table starts at address 100 and the others at 0, so mistaking
// an address for an array index shows in the answers.
struct SlavePort : ::testing::Test {
  std::uint32_t coils[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 0};
  std::uint32_t discretes[20] = {};
  std::uint16_t inputs[8] = {0x0102, 0x0304, 0x0506, 0x0708, 0, 0, 0, 0xFFFF};
  std::uint16_t holding[4] = {10, 20, 30, 40};
  BoolWord coilEnable = 1, regEnable = 1;
  // Passes pointers to the tables and enables and is called anew for each request, so a test
  // changes an enable or a limit by assigning the member before it calls serve().
  ModSlaveTables port() {
    return {{coils, 0, 10},   {discretes, 0, 20}, {inputs, 100, 8}, {holding, 0, 4}, &coilEnable, &regEnable,
            3,                bitLimit,           regLimit,         0};
  }
  // Both limits come to 236 data bytes in a reply: 1888 / 8 and 118 * 2.
  std::int32_t bitLimit = 1888, regLimit = 118;

  // Answers "reply <bytes>", "exception <code>" or "drop".
  std::string serve(const Bytes& request) {
    ModbusFrameBuffer b{};
    std::copy(request.begin(), request.end(), b.frame);
    b.length = static_cast<std::int32_t>(request.size());
    // The reply replaces the request in the same buffer, and b.length then counts the reply's
    // bytes. kModDrop has to be tested before the general non-zero test, or a dropped request
    // would be reported as an exception.
    std::int32_t code = mod_serveRequest(port(), &b);
    if (code == kModDrop) return "drop";
    if (code != 0) return "exception " + std::to_string(code);
    std::string out = "reply";
    char hex[4];
    for (int i = 0; i < b.length; ++i) {
      std::snprintf(hex, sizeof hex, " %02X", b.frame[i]);
      out += hex;
    }
    return out;
  }
};

TEST_F(SlavePort, EveryFunctionCodeAndItsChecks) {
  struct Case {
    const char* what;
    Bytes request;
    std::string answer;
  };
  // A read needs only its first address inside the table; items past the end come back as 0. Four
  // coils from 8 find coils 8 and 9, which are 1 and 0, so the byte is 01. Inputs 106 to 108 are
  // elements 6, 7 and one past the end: 0000, FFFF, 0000. The bit quantity 0x0761 is 1889, one
  // above the limit. Multiple writes must fit entirely. The coil and holding reads stand before
  // the writes because they expect the initial values.
  const Case cases[] = {
      {"coils 0..9", {1, 1, 0, 0, 0, 10}, "reply 01 01 02 0D 01"},
      {"coils past the end read 0", {1, 1, 0, 8, 0, 4}, "reply 01 01 01 01"},
      {"read of 0 items", {1, 1, 0, 0, 0, 0}, "reply 01 01 00"},
      {"coil one past the last", {1, 1, 0, 10, 0, 1}, "exception 2"},
      {"bits above the limit", {1, 2, 0, 0, 0x07, 0x61}, "exception 3"},
      {"bits at the limit", {1, 2, 0, 19, 0, 1}, "reply 01 02 01 00"},
      {"holding registers", {1, 3, 0, 1, 0, 2}, "reply 01 03 04 00 14 00 1E"},
      {"input registers from their first address", {1, 4, 0, 106, 0, 3}, "reply 01 04 06 00 00 FF FF 00 00"},
      {"input register below the first address", {1, 4, 0, 99, 0, 1}, "exception 2"},
      {"registers above the limit", {1, 3, 0, 0, 0, 119}, "exception 3"},
      {"single coil on", {1, 5, 0, 1, 0xFF, 0}, "reply 01 05 00 01 FF 00"},
      {"single coil outside the table", {1, 5, 0, 10, 0xFF, 0}, "exception 2"},
      {"single coil value neither on nor off", {1, 5, 0, 1, 0x12, 0x34}, "exception 3"},
      {"single register", {1, 6, 0, 3, 0x12, 0x34}, "reply 01 06 00 03 12 34"},
      {"single register outside the table", {1, 6, 0, 4, 0, 1}, "exception 2"},
      {"diagnostics return query data", {1, 8, 0, 0, 0xA5, 0x37}, "reply 01 08 00 00 A5 37"},
      {"diagnostics other sub-function", {1, 8, 0, 1, 0, 0}, "exception 1"},
      {"multiple coils", {1, 15, 0, 4, 0, 3, 1, 0x05}, "reply 01 0F 00 04 00 03"},
      {"multiple coils past the end", {1, 15, 0, 8, 0, 3, 1, 0x07}, "exception 2"},
      {"multiple registers", {1, 16, 0, 1, 0, 2, 4, 0, 1, 0, 2}, "reply 01 10 00 01 00 02"},
      {"multiple registers past the end", {1, 16, 0, 3, 0, 2, 4, 0, 1, 0, 2}, "exception 2"},
      {"function 7", {1, 7}, "exception 1"},
      {"function 17", {1, 17, 0, 0, 0, 1}, "exception 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(serve(c.request), c.answer) << c.what;
  EXPECT_EQ(coils[1], 1u);
  // Still the single write's value: the refused multiple write from address 3 would have put 1
  // here, so not even the register that fits is stored.
  EXPECT_EQ(holding[3], 0x1234);
  // Data byte 0x05 is taken lowest bit first: coils 4 and 6 on, 5 off.
  EXPECT_EQ((std::vector<std::uint32_t>(coils + 4, coils + 7)), (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ((std::vector<std::uint16_t>(holding + 1, holding + 3)), (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(SlavePort, TheAsciiTransportReadsAtMostFiftyNineRegisters) {
  bitLimit = 944;
  regLimit = 59;
  // 60 registers and 0x03B1 = 945 bits are each one above the limit. 59 registers give a byte
  // count of 118, which is 0x76; the comparison stops after that byte, at 14 characters.
  EXPECT_EQ(serve({1, 3, 0, 0, 0, 60}), "exception 3");
  EXPECT_EQ(serve({1, 1, 0, 0, 0x03, 0xB1}), "exception 3");
  EXPECT_EQ(serve({1, 3, 0, 0, 0, 59}).substr(0, 14), "reply 01 03 76");
}

// Requests are never decoded from bytes they do not carry: a buffer still holding an earlier,
// longer frame must not lend its bytes to a short one.
TEST_F(SlavePort, ShortOrInconsistentRequestsAreRefusedBeforeAnyFieldIsUsed) {
  struct Case {
    const char* what;
    Bytes request;
    std::string answer;
  };
  // A lone address is dropped: an exception reply repeats the function code, and there is none. In
  // a multiple write the quantity, the byte count and the bytes carried must agree. Two registers
  // need 4 bytes, so a count of 2 fails although 2 bytes follow, and a count of 4 fails when only
  // 2 follow; nine coils need 2 bytes, not 1. Quantity 0 is refused here, while a read of 0 items
  // is answered.
  const Case cases[] = {
      {"address only", {1}, "drop"},
      {"read without quantity", {1, 3, 0, 0}, "exception 3"},
      {"read with a byte too many", {1, 3, 0, 0, 0, 1, 0}, "exception 3"},
      {"single write without value", {1, 6, 0, 1, 0}, "exception 3"},
      {"diagnostics without sub-function", {1, 8, 0}, "exception 3"},
      {"multiple write without byte count", {1, 16, 0, 0, 0, 1}, "exception 3"},
      {"byte count not what the quantity needs", {1, 16, 0, 0, 0, 2, 2, 0, 1}, "exception 3"},
      {"byte count more than the frame carries", {1, 16, 0, 0, 0, 2, 4, 0, 1}, "exception 3"},
      {"coil byte count for another quantity", {1, 15, 0, 0, 0, 9, 1, 0xFF}, "exception 3"},
      {"quantity 0", {1, 15, 0, 0, 0, 0, 0}, "exception 3"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, so a stray store is reported under the request that caused it.
    const std::vector<std::uint16_t> before(holding, holding + 4);
    EXPECT_EQ(serve(c.request), c.answer) << c.what;
    EXPECT_EQ(std::vector<std::uint16_t>(holding, holding + 4), before) << c.what;
  }
}

TEST_F(SlavePort, ProtocolMaximaOfMultipleWritesHoldEvenForLargerTables) {
  std::uint16_t big[200] = {};
  ModSlaveTables p = port();
  p.holdingRegs = {big, 0, 200};
  ModbusFrameBuffer b{};
  // 124 registers are one above the protocol's 123. The byte count 248 matches them and the table
  // has room for 200, so neither a mismatch nor the table bounds explain the refusal.
  const Bytes head = {1, 16, 0, 0, 0, 124, 248};
  std::copy(head.begin(), head.end(), b.frame);
  b.length = 7 + 248;  // more than a frame holds: never received, and refused all the same
  EXPECT_EQ(mod_serveRequest(p, &b), kExcIllegalValue);
}

// With the enables off single writes are echoed unchecked and multiple writes have only their
// table bounds checked; nothing is stored or mirrored to the partner.
TEST_F(SlavePort, WritesWhileTheWriteEnableIsOffGetTheNormalReplyAndStoreNothing) {
  coilEnable = 0;
  regEnable = 0;
  InstallRedundancyLayer();
  // With a partner expected and in service a stored change would show in the ring; without one the
  // head would stay 0 whatever the writes did.
  RedundantCpusExpected = 1;
  BackupCpuStatus = 0;
  RedQueueHead = RedQueueTail = 0;
  struct Case {
    const char* what;
    Bytes request;
    std::string answer;
  };
  const Case cases[] = {
      {"single coil", {1, 5, 0, 1, 0, 0}, "reply 01 05 00 01 00 00"},
      {"single coil outside the table", {1, 5, 0, 10, 0xFF, 0}, "reply 01 05 00 0A FF 00"},
      {"single coil value neither on nor off", {1, 5, 0, 1, 0x12, 0x34}, "reply 01 05 00 01 12 34"},
      {"single register", {1, 6, 0, 0, 0, 1}, "reply 01 06 00 00 00 01"},
      {"single register outside the table", {1, 6, 0, 4, 0, 1}, "reply 01 06 00 04 00 01"},
      {"multiple coils", {1, 15, 0, 0, 0, 3, 1, 0x02}, "reply 01 0F 00 00 00 03"},
      {"multiple coils past the end", {1, 15, 0, 8, 0, 3, 1, 0x07}, "exception 2"},
      {"multiple registers", {1, 16, 0, 0, 0, 1, 2, 0, 1}, "reply 01 10 00 00 00 01"},
      {"multiple registers past the end", {1, 16, 0, 3, 0, 2, 4, 0, 1, 0, 2}, "exception 2"},
      {"multiple registers, byte count wrong", {1, 16, 0, 0, 0, 2, 9, 0, 1}, "reply 01 10 00 00 00 02"},
  };
  for (const Case& c : cases) EXPECT_EQ(serve(c.request), c.answer) << c.what;
  // The multiple-coil case carries 0x02 and would have left 0, 1, 0 here.
  EXPECT_EQ((std::vector<std::uint32_t>(coils, coils + 3)), (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ(holding[0], 10);
  EXPECT_EQ(RedQueueHead, 0u);
  EXPECT_EQ(serve({1, 3, 0, 0, 0, 1}), "reply 01 03 02 00 0A");  // reads go on
  // These globals outlive the fixture; left set, they would let writes in later tests queue
  // messages.
  RedundantCpusExpected = 0;
  BackupCpuStatus = -1;
}

TEST_F(SlavePort, ARegisterWrittenWithItsOwnValueIsEchoedButNotMirrored) {
  InstallRedundancyLayer();
  RedundantCpusExpected = 1;
  BackupCpuStatus = 0;
  RedQueueHead = RedQueueTail = 0;
  EXPECT_EQ(serve({1, 6, 0, 1, 0, 20}), "reply 01 06 00 01 00 14");
  EXPECT_EQ(RedQueueHead, 0u);
  // Register 1 starts at 20, so 21 is the first real change and queues one message, its value
  // being kModItemReg plus the new content.
  EXPECT_EQ(serve({1, 6, 0, 1, 0, 21}), "reply 01 06 00 01 00 15");
  EXPECT_EQ(RedQueueHead, 1u);
  EXPECT_EQ(qBuf[0].value, kModItemReg + 21);
  RedundantCpusExpected = 0;
  BackupCpuStatus = -1;
}

}  // namespace
