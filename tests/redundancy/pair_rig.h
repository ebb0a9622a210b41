// A controller of a redundant pair inside the emulator, with its partner scripted by the test: the
// partner reads the frames the controller sent on interface 3 and answers with frames of its own,
// and flips its side of the pair hardware. Reports are read from the application event ring.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "image/pairlink.h"
#include "platform/qmosproc.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornRed_init.h"
#include "redundancy/VornResync.h"
#include "redundancy/VornSupport.h"

namespace pairtest {

// A frame as the partner receives it.
struct Frame {
  std::uint32_t id;
  std::uint16_t sequence;
  std::vector<std::uint8_t> payload;
  std::uint32_t word(int w) const { return rdWord(payload.data(), w); }
};

inline Frame decode(const std::vector<std::uint8_t>& wire) {
  const std::uint8_t* h = wire.data() + vx::pair::kEthernetHeader;
  return {rdWord(h, 2), static_cast<std::uint16_t>(h[2] << 8 | h[3]), {wire.begin() + 46, wire.end()}};
}

// Every word of the redundancy that a test may leave changed, back as loaded.
inline void resetRedundancyWords() {
  BackupCpuStatus = -1;
  VornDrRuningAlone = 0;
  RedundantCpusExpected = 0;
  RedundantPlatformHost = 0;
  VmeMasterController = 0;
  ApplicationRunning = 0;
  CpuSlot = 1;
  _SYS_INFO_VORN_RUN_ALONE_P = _SYS_INFO_VORN_RUN_ALONE_S = 0;
  RedQueueHead = RedQueueTail = 0;
  ExpectSyncMessage = 0;
  std::memset(VornClockSyncAdjust, 0, sizeof VornClockSyncAdjust);
  DRSystemMftInSync = _MFTInSync = _MFTNotSync = 0;
  MFTBiasVal = 0;
  DRCommsWorking = 1;
  DRDiagStartGood = EthDebounce = CommMisses = IamSysconCnt = OtherIsSysconCnt = 0;
  DipSwitchAlarm = CCFault = CCFaultRstDelay = DR_DiagnosticFault = WaitingForIntervention = 0;
  TempBackupCpuStatus = -1;
  BackupCopyIncomplete = 0;
  CurrentAppsMatch = 1;
  OLC_SyncAlarm = 0;
  _SYS_INFO_QMC_OL_EN = 0;
  _OnLineRevisionCount = 0;
  ClearResyncReceiver();
  std::memset(_ReceivedStatusVals, 0, sizeof _ReceivedStatusVals);
  std::memset(_MyStatusVals, 0, sizeof _MyStatusVals);
  InvalidateCompatableData();
  QMDB_Clear();
  HeadEvent = TailEvent = 0;
}

// One status record of the partner: its two send counters and its view of the pairing.
inline void receiveStatusRecord(std::uint32_t counter, std::int32_t pairing) {
  wrWord(_ReceivedStatusVals, 0, kStatusTag);
  wrWord(_ReceivedStatusVals, 1, counter);
  wrWord(_ReceivedStatusVals, 2, counter);
  wrWord(_ReceivedStatusVals, 7, static_cast<std::uint32_t>(pairing));
  ReceiveStatusValues(sizeof _ReceivedStatusVals);
}

// A packet of system messages as the partner's consumer receives it.
inline void receiveMessages(std::uint32_t count, const std::vector<SysMessage>& messages) {
  std::memset(_VornSendMessageIn, 0, sizeof _VornSendMessageIn);
  wrWord(_VornSendMessageIn, 0, count);
  for (std::size_t k = 0; k < messages.size() && k < 64; ++k) {
    std::uint8_t* at = _VornSendMessageIn + 8 + 16 * k;
    wrWord(at, 0, messages[k].type);
    wrWord(at, 1, messages[k].index);
    wrWord(at, 2, messages[k].value);
    wrWord(at, 3, messages[k].extra);
  }
  RecvVornRedMessage(sizeof _VornSendMessageIn);
}

// A memory resynchronisation packet as the backup's consumer receives it, its words counting up
// from `fill`.
inline void receiveResyncPacket(std::uint32_t tag, std::uint32_t count, std::uint32_t first, std::uint32_t sequence,
                                std::uint32_t fill = 0) {
  std::memset(_MemSyncValuesIn, 0, sizeof _MemSyncValuesIn);
  wrWord(_MemSyncValuesIn, 0, tag);
  wrWord(_MemSyncValuesIn, 1, count);
  wrWord(_MemSyncValuesIn, 2, first);
  wrWord(_MemSyncValuesIn, 3, sequence);
  for (int k = 0; k < 250; ++k) wrWord(_MemSyncValuesIn, 4 + k, fill + static_cast<std::uint32_t>(k));
  RecvMemSyncValues(sizeof _MemSyncValuesIn);
}

struct PairRig : ::testing::Test {
  // This controller is unit 0 with the latched switches given; the partner is unit 1.
  void pair(std::uint32_t ownDip, std::uint32_t partnerDip) {
    hardware = std::make_unique<vx::pair::InProcessPairHardware>(ownDip, partnerDip);
    vx::pair::attach(&link, hardware.get(), 0);
  }
  void SetUp() override {
    vx::board::reset();
    resetRedundancyWords();
    emu.setConsole([this](std::string_view text) { console += text; });
  }
  void TearDown() override {
    vx::pair::detach();
    resetRedundancyWords();
  }

  // The reports raised since the last call, texts only.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (; TailEvent != HeadEvent; TailEvent = (TailEvent + 1) % kAppEventRingSize) out.emplace_back(EventSharedMem[TailEvent].text);
    return out;
  }
  static bool has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // The frames the controller sent since the last call.
  std::vector<Frame> sent() {
    std::vector<Frame> out;
    for (const auto& wire : link.toPartner) out.push_back(decode(wire));
    link.toPartner.clear();
    return out;
  }

  // The partner sends `payload` as producer `n` of the other chassis would.
  void partnerSends(int n, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> frame(kNetHeader + payload.size(), 0);
    std::uint8_t* h = frame.data() + 20;
    h[0] = 13;
    h[1] = 1;
    ++partnerSequence;
    h[2] = static_cast<std::uint8_t>(partnerSequence >> 8);
    h[3] = static_cast<std::uint8_t>(partnerSequence);
    wrWord(h, 1, kHeaderConstant);
    wrWord(h, 2, (CpuSlot == 1 ? ExchID_S : ExchID_P)[n]);
    std::copy(payload.begin(), payload.end(), frame.begin() + kNetHeader);
    link.sendAsPartner(CpuSlot == 1 ? 1 : 2, frame.data(), static_cast<int>(frame.size()));
  }

  vx::Emulator emu;
  vx::pair::InProcessPairLink link;
  std::unique_ptr<vx::pair::InProcessPairHardware> hardware;
  std::uint16_t partnerSequence = 0;
  std::string console;
};

}  // namespace pairtest
