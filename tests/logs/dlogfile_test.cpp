// The data-log file writers on a fresh disk: the head byte by byte, the system text's announced
// length, variable heads, boolean packing, ring columns, and the .tmp/.log replacement under
// disk faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/byteorder.h"
#include "data/modulefiles.h"
#include "image/disksim.h"
#include "logs/dlogfile.h"
#include "platform/qmosfile.h"
#include "tests/platform/file_layer_fixture.h"

namespace {

using disk_fixture::hostRead;
using disk_fixture::hostSize;
using disk_fixture::hostWrite;

std::uint32_t word(const std::string& bytes, std::size_t at) {
  return be::get32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

std::vector<std::uint32_t> words(const std::string& bytes) {
  std::vector<std::uint32_t> out;
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) out.push_back(word(bytes, at));
  return out;
}

struct DataLogFile : file_layer::FileLayer {
  DataLogWriter w;
  DataLogFileNames names{};

  void SetUp() override {
    FileLayer::SetUp();
    _cacheOwner = 0;
    _cacheIndex = 0;
    ASSERT_TRUE(MakeDataLogFileNames("LOG1", names));
  }
  // The bytes a print of body leaves in LOG1.log ("" when it is not there); ok is what the writers
  // and the commit answered.
  std::string print(const std::function<std::int32_t()>& body, bool* ok = nullptr) {
    EXPECT_NE(CreateDataLogTemp(w, names), 0);
    std::int32_t wrote = body();
    bool committed = CommitDataLogFile(w, names);
    if (ok) *ok = wrote == 1 && committed;
    return hostSize(app("LOG1.log")) < 0 ? std::string() : hostRead(app("LOG1.log"));
  }
};

TEST_F(DataLogFile, TrendHeadIsLaidOutByteForByte) {
  const DataLogHead head{"DATALOG_SLOW_TREND_DLOG", 1'700'000'000, 250'000, 148, "R7", 1120};
  bool ok = false;
  std::string f = print([&] { return WriteDataLogHead(w, head); }, &ok);
  ASSERT_TRUE(ok);
  const std::uint32_t s = word(f, 84);
  ASSERT_EQ(f.size(), 88 + s);
  EXPECT_EQ(std::string(f.data(), 40), std::string("Varnholt Binary Datalog File (MOTOROLA)\0", 40));
  EXPECT_EQ(f.substr(40, 4), "\x3F\x8C\xCC\xCD");
  EXPECT_EQ(word(f, 44), 40 + s);
  EXPECT_EQ(f.substr(48, 24), std::string("DATALOG_SLOW_TREND_DLOG\0", 24));
  EXPECT_EQ(word(f, 72), 1'700'000'000u);
  EXPECT_EQ(word(f, 76), 250'000u);
  EXPECT_EQ(word(f, 80), 148u);
  const std::string text = f.substr(88);
  EXPECT_EQ(text.rfind("Control Name:", 0), 0u);
  EXPECT_NE(text.find("\rDynamic Configuration Name:R7\rMIN_INTVL:1120 MS\rVersion OS:"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), std::string("\r\0", 2));
  EXPECT_EQ(text.find('\0'), text.size() - 1);
}

// The announced length is what the writer writes, with and without the interval item, for short
// and long configuration names; the module files are listed with unpadded numbers.
TEST_F(DataLogFile, SystemTextLengthMatchesTheText) {
  const std::string longName(39, 'c');
  struct Case {
    const char* config;
    std::int32_t interval;
    const char* holds;
    const char* lacks;
  } cases[] = {
      {"<static configuration only>", -1, "Name:<static configuration only>\rVersion OS:", "MIN_INTVL"},
      {"", 0, "Name:\rMIN_INTVL:0 MS\r", nullptr},
      {longName.c_str(), 100, "\rMIN_INTVL:100 MS\r", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    std::string f = print([&] { return writeSystemInfoBlob(w, c.config, c.interval); });
    EXPECT_EQ(static_cast<std::int32_t>(f.size()), sizeofSystemInfoBlob(c.config, c.interval));
    EXPECT_NE(f.find(c.holds), std::string::npos);
    if (c.lacks) {
      EXPECT_EQ(f.find(c.lacks), std::string::npos);
    }
    for (std::int32_t i = 1; i <= num_zed_files; ++i) {
      const std::string label = "\rZED File " + std::to_string(i) + ":" + zedTexts[2 * (i - 1)] + "\rDate ZED File " +
                                std::to_string(i) + ":" + zedTexts[2 * i - 1];
      EXPECT_NE(f.find(label), std::string::npos) << i;
    }
  }
}

TEST_F(DataLogFile, VariableHeadCountsItsThreeTextsAndThreeWords) {
  std::string f = print([&] { return WriteCDFVarHeader(w, "Speed", "DATALOG_SLOW.SPEED", "A4", 10, 300, 1); });
  ASSERT_EQ(f.size(), 44u);
  EXPECT_EQ(word(f, 0), 40u);
  EXPECT_EQ(f.substr(4, 28), std::string("Speed\0DATALOG_SLOW.SPEED\0A4\0", 28));
  EXPECT_EQ(word(f, 32), 10u);
  EXPECT_EQ(word(f, 36), 300u);
  EXPECT_EQ(word(f, 40), 1u);
}

// Booleans: 32 to a word, oldest sample in bit 31, a partial last word, nothing for no samples;
// a variable of more than 128 words crosses the pending block.
TEST_F(DataLogFile, BooleansPackMostSignificantBitFirst) {
  struct Case {
    std::vector<int> samples;
    std::vector<std::uint32_t> file;
  } cases[] = {
      {{}, {}},
      {{1, 0, 1}, {0xA0000000u}},
      {std::vector<int>(32, 7), {0xFFFFFFFFu}},
      {[] {
         std::vector<int> v(33, 0);
         v[32] = 1;
         return v;
       }(),
       {0u, 0x80000000u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples.size());
    std::string f = print([&] {
      std::uint32_t bits = 0;
      std::int32_t count = 0, ok = 1;
      for (int s : c.samples) ok &= AddBooleanBit(w, bits, count, s);
      return ok & FinishBooleanWord(w, bits, count, 1);
    });
    EXPECT_EQ(words(f), c.file);
  }
  std::string f = print([&] {
    std::uint32_t bits = 0;
    std::int32_t count = 0, ok = 1;
    for (int i = 0; i < 130 * 32 + 1; ++i) ok &= AddBooleanBit(w, bits, count, (i / 32) % 2);
    return ok & FinishBooleanWord(w, bits, count, 1);
  });
  std::vector<std::uint32_t> got = words(f);
  ASSERT_EQ(got.size(), 131u);
  EXPECT_EQ(got[127], 0xFFFFFFFFu);
  EXPECT_EQ(got[128], 0u);
  EXPECT_EQ(got[130], 0u);
}

// A ring of 10 lines of 3 words: word c of line k holds 100 * k + c.
TEST_F(DataLogFile, RingColumnsRunOldestFirstAndRepeatTheLastLine) {
  std::uint32_t ring[10 * 3];
  for (std::uint32_t k = 0; k < 10; ++k)
    for (std::uint32_t c = 0; c < 3; ++c) ring[3 * k + c] = 100 * k + c;
  struct Case {
    std::int32_t start, end, count, step;
    std::vector<std::uint32_t> lines;
  } cases[] = {
      {5, 10, 10, 1, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4}},
      {5, 10, 12, 1, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 4, 4}},
      {5, 10, 5, 2, {5, 7, 9, 0, 2}},
      {0, 10, 3, 4, {0, 4, 8}},
      {0, 4, 6, 1, {0, 1, 2, 3, 3, 3}},  // a ring not yet full
      {5, 10, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.count << " " << c.step);
    std::vector<std::uint32_t> analog;
    for (std::uint32_t line : c.lines) analog.push_back(100 * line + 1);
    bool ok = false;
    EXPECT_EQ(words(print([&] { return WriteCDFAnalogData(w, ring, 3, 1, c.start, c.end, c.count, c.step); }, &ok)),
              analog);
    EXPECT_TRUE(ok);
    // Column 2 as booleans: lines 0 and 5 hold 2 and 502, all non-zero, so every sample is 1.
    std::uint32_t bits = c.lines.empty() ? 0 : ~0u << (32 - c.lines.size());
    std::vector<std::uint32_t> packed;
    if (!c.lines.empty()) packed.push_back(bits);
    EXPECT_EQ(words(print([&] { return WriteCDFBooleanData(w, ring, 3, 2, c.start, c.end, c.count, c.step); })),
              packed);
  }
  // 300 samples cross two full blocks.
  std::vector<std::uint32_t> big(300 * 2);
  for (std::uint32_t k = 0; k < 300; ++k) big[2 * k] = k;
  std::vector<std::uint32_t> got = words(print([&] { return WriteCDFAnalogData(w, big.data(), 2, 0, 0, 300, 300, 1); }));
  ASSERT_EQ(got.size(), 300u);
  for (std::uint32_t k = 0; k < 300; ++k) ASSERT_EQ(got[k], k);
}

TEST_F(DataLogFile, ColumnOutsideTheRingOrWithoutOneWritesNothing) {
  std::uint32_t ring[4] = {1, 2, 3, 4};
  EXPECT_EQ(print([&] { return WriteCDFAnalogData(w, nullptr, 2, 0, 0, 2, 2, 1); }), "");
  EXPECT_EQ(print([&] { return WriteCDFAnalogData(w, ring, 2, 2, 0, 2, 2, 1); }), "");
  EXPECT_EQ(print([&] { return WriteCDFBooleanData(w, ring, 2, 0, 0, 2, 2, 0); }), "");
  EXPECT_EQ(WriteCDFAnalogData(w, nullptr, 2, 0, 0, 2, 2, 1), 0);
}

// A print replaces the old file only when everything reached the disk: a failed sync at the close,
// a failed rename and a full disk each keep the old file and leave no .tmp behind.
TEST_F(DataLogFile, AFailedPrintKeepsThePreviousFile) {
  hostWrite(app("LOG1.log"), "previous");
  struct Case {
    const char* fault;
    std::function<void()> set;
  } cases[] = {
      {"sync", [] { vx::disksim::setSyncFault(true); }},
      {"rename", [] { vx::disksim::setRenameFault([](const char*, const char*) { return true; }); }},
      {"full", [] { vx::disksim::setRoom(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    c.set();
    bool ok = true;
    EXPECT_EQ(print([&] { return WriteCDFAnalogData(w, std::vector<std::uint32_t>(1000, 5).data(), 1, 0, 0, 1000, 1000, 1); },
                    &ok),
              "previous");
    EXPECT_FALSE(ok);
    EXPECT_EQ(hostSize(app("LOG1.tmp")), -1);
    vx::disksim::setSyncFault(false);
    vx::disksim::setRenameFault(nullptr);
    vx::disksim::setRoom(-1);
  }
  EXPECT_EQ(vx::disksim::openDescriptors(), 0);
  // A power cut in the middle of the samples: the old file is whole, whatever the .tmp holds.
  vx::disksim::setCrashAfter(2000);
  print([&] { return WriteCDFAnalogData(w, std::vector<std::uint32_t>(1000, 5).data(), 1, 0, 0, 1000, 1000, 1); });
  vx::disksim::setCrashAfter(-1);
  EXPECT_EQ(hostRead(app("LOG1.log")), "previous");
}

TEST_F(DataLogFile, ALeftOverReadOnlyTmpIsTakenOverAndTheLogReplaced) {
  hostWrite(app("LOG1.log"), "previous");
  hostWrite(app("LOG1.tmp"), "left over from a print cut short");
  std::filesystem::permissions(app("LOG1.tmp"), std::filesystem::perms::owner_read);
  bool ok = false;
  EXPECT_EQ(words(print([&] { return WriteDataLogWord(w, 0x01020304u); }, &ok)), std::vector<std::uint32_t>{0x01020304u});
  EXPECT_TRUE(ok);
  EXPECT_EQ(hostSize(app("LOG1.tmp")), -1);
}

}  // namespace
