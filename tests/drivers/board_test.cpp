// Board-wide control: I/O lock, e-stop, watchdog, debug LEDs, 32-bit and block register access,
// interrupt dispatch and its masks, keypad, LED expander and interface pins.
#include <cstdint>
#include <vector>

#include "drivers/Misfire.h"
#include "drivers/VornGPIO.h"
#include "drivers/VornGPIOExp.h"
#include "drivers/VornHwDepend.h"
#include "drivers/VornIntrHandler.h"
#include "drivers/VornKeypad.h"
#include "drivers/qmiobus.h"
#include "executive/appreports.h"
#include "executive/masterclock.h"
#include "image/board.h"
#include "image/kernel.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

using BoardControl = Board;

// Bit n stands for source n in both words: 0x0004 is the 1 ms source, 0x0020 and 0x0040 are
// misfire channels 0 and 1.
constexpr std::uint32_t kPending = 0x8080F032u;
constexpr std::uint32_t kMask = 0x8080F034u;

TEST_F(BoardControl, IoLockReleasesOnlyOnTheReleaseCodeAndKeepsTheOtherControlBits) {
  struct Case {
    std::uint32_t mode;
    std::uint8_t ioLock;
    std::uint16_t enable;
  };
  // The whole 32-bit code is compared: 0x18000 has the release code in its low half and still
  // locks. Releasing sets bit 15 of the control word and locking clears it, while the 0x0A05
  // already there must survive.
  for (const Case& c : {Case{0x8000, 0, 0x8000}, Case{0x7FFF, 1, 0}, Case{0, 1, 0}, Case{0x18000, 1, 0}}) {
    SCOPED_TRACE(c.mode);
    vx::fpga::poke(kFpgaControl, 0x0A05);
    io_lock(c.mode);
    EXPECT_EQ(IoLock, c.ioLock);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl), 0x0A05 | c.enable);
  }
}

TEST_F(BoardControl, CommandedLockNeedsItsPermissive) {
  // Both rounds start released. With the permissive at 0 the command changes nothing, so bit 15
  // stays set; with 1 the lock is asserted and the bit drops.
  for (std::int32_t permissive : {0, 1}) {
    SCOPED_TRACE(permissive);
    io_lock(kIoLockRelease);
    _SYS_INFO_C_PWD = 0;
    _SYS_INFO_LOCK_PER = permissive;
    Assert_IOLOCK();
    EXPECT_EQ(_SYS_INFO_C_PWD, permissive);
    EXPECT_EQ(IoLock, permissive);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x8000, permissive ? 0 : 0x8000);
  }
  // The last round left the lock asserted, so this release has something to undo.
  UnAssert_IOLOCK();
  EXPECT_EQ(_SYS_INFO_C_PWD, 0);
  EXPECT_EQ(IoLock, 0);
  _SYS_INFO_LOCK_PER = 0;
}

TEST_F(BoardControl, WatchdogEnablePassesThroughDisabled) {
  std::vector<std::uint16_t> writes;
  vx::fpga::setWriteObserver([&](std::uint32_t address, std::uint16_t value) {
    if (address == kFpgaWatchdog) writes.push_back(value);
  });
  // Bit 0 is already set, so writing 0x0011 alone would give no change from disabled to enabled;
  // the 0x0010 has to come first. The poke itself does not reach the observer, which is why it is
  // absent from the expected list.
  vx::fpga::poke(kFpgaWatchdog, 0x0011);
  WatchdogEnable();
  EXPECT_EQ(writes, (std::vector<std::uint16_t>{0x0010, 0x0011}));
}

TEST_F(BoardControl, DebugLedsEstopBitsAndTestPoints) {
  vx::fpga::poke(kFpgaDebugLeds, 0x0101);
  // LED n is bit n-1, so LED 3 is 0x0004.
  ToggleVornDBugLED(3);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaDebugLeds), 0x0105);
  ToggleVornDBugLED(3);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaDebugLeds), 0x0101);
  for (std::int32_t n : {0, 16, -1}) {
    DriveVornDBugLED(n, 1);
    EXPECT_EQ(ReadVornDBugLED(n), 0);
  }
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaDebugLeds), 0x0101) << "LED numbers outside 1..15 are refused";
  // Sets bit 15, the place LED 16 would have, which is why the LED calls above must refuse 16.
  UseAllTPs(1);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaDebugLeds), 0x8101);

  vx::fpga::poke(kFpgaControl, 0);
  ResetVornEstop(1);
  SetVornEstop(2);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl), 0x0800);
  vx::board::setEstop(true);
  EXPECT_EQ(ReadVornEstop(), 1);
}

TEST_F(BoardControl, ThirtyTwoBitRegistersAreBigEndianPairs) {
  QMIO_fpgaWrUint32(0x8080F240u, 0x12345678u);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F240u), 0x1234);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F242u), 0x5678);
  EXPECT_EQ(QMIO_fpgaRdUint32(0x8080F240u), 0x12345678u);
  std::uint32_t out[12] = {}, in[12];
  // The upper and lower halves both change from word to word, 0x01000001 up to 0x0C00000C, so a
  // swapped half or a shifted word would show.
  for (std::uint32_t i = 0; i < 12; ++i) in[i] = 0x01000001u * (i + 1);
  EXPECT_EQ(QMIO_fpgaWrite(0x8080F300u, in, 12), 0);
  EXPECT_EQ(QMIO_fpgaRead(0x8080F300u, out, 12), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], in[i]);
  EXPECT_EQ(QMIO_fpgaRead(0x8080F300u, out, 0), 0);
}

TEST_F(BoardControl, DispatchServesEachPendingSourceInOrderAndAcknowledgesIt) {
  CpuIntrHandlerInit();
  EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0x0001);
  // Slot 0 counts runs of the dispatch and slot n+1 counts source n. The counters are globals, so
  // they are zeroed before the exact comparison.
  for (std::uint32_t& n : CpuIntrCount) n = 0;
  std::int32_t eventsBefore = HeadEvent;

  // Sources 0 and 1 report, 2 calls the connected callback, 9 is only acknowledged.
  static std::vector<std::uint32_t> calls;
  calls.clear();
  CpuIntrCallbackConnect([](std::uint32_t arg) { calls.push_back(arg); }, 77);
  // 0x0207 is sources 0, 1, 2 and 9, hence slots 1, 2, 3 and 10 below. The poke goes around the
  // mask, which enables source 0 alone: the dispatch serves what is pending whether or not it is
  // enabled.
  vx::fpga::poke(kPending, 0x0207);
  CpuIntrHandler(0);
  EXPECT_EQ(QMIO_fpgaRdUint16(kPending), 0) << "every served source is acknowledged";
  EXPECT_EQ(calls, std::vector<std::uint32_t>{77});
  const std::uint32_t expected[11] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(CpuIntrCount[i], expected[i]) << "slot " << i;
  // The event ring may wrap between the two readings of the head; adding the size before the
  // modulo keeps the difference from going negative.
  ASSERT_EQ((HeadEvent - eventsBefore + kAppEventRingSize) % kAppEventRingSize, 2);
  EXPECT_STREQ(EventSharedMem[eventsBefore].text, "External Watchdog Timeout!");
  EXPECT_STREQ(EventSharedMem[(eventsBefore + 1) % kAppEventRingSize].text, "Power Failed!");

  // Without a callback the 1 ms source is only counted and acknowledged.
  CpuIntrCallbackDisconnect();
  vx::fpga::poke(kPending, 0x0004);
  CpuIntrHandler(0);
  EXPECT_EQ(CpuIntrCount[3], 2u);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BoardControl, SourcesBecomePendingOnlyWhenEnabled) {
  CpuIntrHandlerInit();
  vx::board::raiseSources(0x0024);
  EXPECT_EQ(QMIO_fpgaRdUint16(kPending), 0);
  EnableOneMsIntr();
  EnableMisfireIntr(0);
  EnableMisfireIntr(2);  // no such channel: the mask stays
  EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0x0025);
  // Source 6 is still masked, so of 0x0064 just 0x0024 is kept.
  vx::board::raiseSources(0x0064);
  EXPECT_EQ(QMIO_fpgaRdUint16(kPending), 0x0024);
  DisableMisfireIntr(0);
  EnableFailoverIntr();
  EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0x0085);
  // Unlike masking a single source, this also drops what was pending and clears the word at
  // 0x8080F030.
  DisableInterrupts();
  EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(kPending), 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F030u), 0);
}

// The 1 ms callback notes the virtual time and whether it ran in interrupt context.
struct Entry {
  std::int64_t atNs;
  bool inInterrupt;
};
std::vector<Entry> entries;
void noteEntry(std::uint32_t) { entries.push_back({vx::Emulator::instance()->nowNs(), vx::intContext()}); }

TEST_F(BoardControl, ARaisedSourceReachesTheDispatchThroughTheProcessorRequest) {
  CpuIntrHandlerInit();
  EnableOneMsIntr();
  for (std::uint32_t& n : CpuIntrCount) n = 0;
  entries.clear();
  CpuIntrCallbackConnect(noteEntry, 0);

  // Neither connected nor enabled, then connected only: the source waits in the pending word.
  vx::board::raiseSources(0x0004);
  emu.consume(1'000'000);
  ASSERT_EQ(vx::QMCpuRqstConnect(CpuIntrHandler, 0), vx::OK);
  emu.consume(1'000'000);
  EXPECT_EQ(CpuIntrCount[0], 0u);
  EXPECT_EQ(QMIO_fpgaRdUint16(kPending), 0x0004);

  // Enabling the request delivers the pending source at the next scheduling point.
  ASSERT_EQ(vx::QMCpuRqstInit(), vx::OK);
  EXPECT_EQ(CpuIntrCount[0], 0u) << "not inside the caller";
  emu.consume(1'000'000);
  ASSERT_EQ(entries.size(), 1u);
  // Two waits of 1 ms had passed when the request was enabled, so the entry is stamped 2 ms, the
  // time of the enable and not of the raise.
  EXPECT_EQ(entries[0].atNs, 2'000'000);
  EXPECT_TRUE(entries[0].inInterrupt);
  EXPECT_EQ(QMIO_fpgaRdUint16(kPending), 0) << "acknowledged by the dispatch";

  // Each later raise is one entry at its own time.
  vx::board::raiseSources(0x0004);
  emu.consume(500'000);
  vx::board::raiseSources(0x0004);
  emu.consume(500'000);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].atNs, 3'000'000);
  EXPECT_EQ(entries[2].atNs, 3'500'000);
  EXPECT_EQ(CpuIntrCount[0], 3u);
  EXPECT_EQ(CpuIntrCount[3], 3u);

  // A masked source, and any source with the master enable off, never reach the CPU.
  vx::board::raiseSources(0x0020);
  emu.consume(1'000'000);
  DisableInterrupts();
  vx::board::raiseSources(0x0004);
  emu.consume(1'000'000);
  EXPECT_EQ(CpuIntrCount[0], 3u);
  EXPECT_EQ(vx::QMCpuRqstConnect(nullptr, 0), vx::ERROR);
  // The callback outlives the test body unless it is disconnected here.
  CpuIntrCallbackDisconnect();
}

TEST_F(BoardControl, ASourceMaskedBeforeTheCpuTakesTheRequestWaitsForItsEnable) {
  CpuIntrHandlerInit();
  EnableMisfireIntr(1);
  for (std::uint32_t& n : CpuIntrCount) n = 0;
  static_cast<void>(vx::QMCpuRqstConnect(CpuIntrHandler, 0));
  vx::QMCpuRqstInit();
  vx::board::raiseSources(0x0040);
  // Masking takes back the request but keeps the pending bit, so the later enable delivers the
  // source without a second raise.
  DisableMisfireIntr(1);
  emu.consume(1'000'000);
  EXPECT_EQ(CpuIntrCount[0], 0u) << "masked again before delivery";
  EnableMisfireIntr(1);  // still pending: the line rises again
  emu.consume(1'000'000);
  EXPECT_EQ(CpuIntrCount[0], 1u);
  EXPECT_EQ(CpuIntrCount[7], 1u);
}

TEST_F(BoardControl, CounterReloadsSaturateInsteadOfWrapping) {
  struct Case {
    std::int32_t n, count;
    std::uint32_t reloadRegister;
    std::uint16_t reload, maskBit;
  };
  // The reload is twice the count, limited to 16 bits: 300 gives 600, 40000 gives 0xFFFF where
  // 80000 would wrap to 14464, and -5 gives 0.
  const Case cases[] = {{1, 300, 0x8080F054u, 600, 0x100}, {2, 1000, 0x8080F064u, 2000, 0x200},
                        {1, 40000, 0x8080F054u, 0xFFFF, 0x100}, {2, -5, 0x8080F064u, 0, 0x200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    vx::fpga::poke(kMask, 0x0001);
    EnableCounterIntr(c.n, c.count);
    EXPECT_EQ(QMIO_fpgaRdUint16(c.reloadRegister), c.reload);
    // The word after the reload holds 3 while the counter interrupt is enabled and 1 once it is
    // disabled.
    EXPECT_EQ(QMIO_fpgaRdUint16(c.reloadRegister + 2), 3);
    EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0x0001 | c.maskBit);
    DisableCounterIntr(c.n);
    EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0x0001);
    EXPECT_EQ(QMIO_fpgaRdUint16(c.reloadRegister + 2), 1);
  }
  EnableCounterIntr(3, 100);
  EXPECT_EQ(QMIO_fpgaRdUint16(kMask), 0x0001);
}

TEST_F(BoardControl, KeypadMapsEveryKeyAndNothingElse) {
  std::int32_t words[kVornKeys];
  VornKeypadWords keys;
  // ReadKeypad stores through these pointers, so they are all set before the first call.
  for (int k = 0; k < kVornKeys; ++k) keys.key[k] = &words[k];
  vx::board::setKeyWords(0xFFFF, 0xFFFF, 0xFFFF);
  ReadKeypad(&keys);
  for (int k = 0; k < kVornKeys; ++k) EXPECT_EQ(words[k], 1) << k;
  // Only the bits that carry no key.
  vx::board::setKeyWords(0xF800, 0xF000, 0xF040);
  ReadKeypad(&keys);
  for (int k = 0; k < kVornKeys; ++k) EXPECT_EQ(words[k], 0) << k;
  vx::board::setKeyWords(0, 0x0080, 0x0800);  // BRIGHTNESS and START
  ReadKeypad(&keys);
  EXPECT_EQ(words[33], 1);
  EXPECT_EQ(words[15], 1);
  EXPECT_EQ(words[0] + words[16], 0);
}

TEST_F(BoardControl, ExpanderLedsLightOnlyOnOneAndReportBusFailures) {
  struct Case {
    std::int32_t port, on;
    std::uint16_t command;
    bool lit;
  };
  // The port is the command's high byte and the low byte is 0 for lit, 1 for dark. An `on` of 2
  // counts as off.
  for (const Case& c : {Case{9, 1, 0x0900, true}, Case{9, 0, 0x0901, false}, Case{9, 2, 0x0901, false},
                        Case{8, 1, 0x0800, true}}) {
    SetVornGPIOExpLeds(c.port, c.on);
    EXPECT_EQ(vx::board::lastExpanderCommand(), c.command);
    EXPECT_EQ(vx::board::expanderLedLit(c.port), c.lit);
  }
  // The last case left LED 8 lit, so this shows the stop hook turning it off.
  Vorn_application_stop_tasks();
  EXPECT_FALSE(vx::board::expanderLedLit(8));
  vx::board::setExpanderFault(true);
  // The call returns 0 on a failed transfer as well; the console message is what reports it.
  EXPECT_EQ(SetVornGPIOExpLeds(9, 1), 0);
  EXPECT_NE(console.find("Port expander SPI error\n"), std::string::npos);

  static_cast<void>(VornRS485Enable(1));
  static_cast<void>(SetUSBEnable(1));
  EXPECT_EQ(vx::board::gpioValue(16), 1);
  EXPECT_EQ(vx::board::gpioValue(14), 1);
  static_cast<void>(VornRS485Enable(0));
  EXPECT_EQ(vx::board::gpioValue(16), 0);
}

}  // namespace
