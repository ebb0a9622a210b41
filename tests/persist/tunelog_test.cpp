// The tune-change log's lines as the platform's service receives them.
#include <cmath>
#include <limits>

#include "data/tunelog.h"
#include "executive/masterclock.h"
#include "executive/tunelog_entry.h"
#include "tests/persist/persist_rig.h"

namespace {

// Shared by the tests and filled through keepLine, so it must be emptied before a test counts or
// compares lines.
std::vector<std::string> lines;
// Stands in for the platform's service. It copies the text, so a line stays valid after the caller
// reuses its buffer.
int keepLine(const char* line) {
  lines.emplace_back(line);
  return 0;
}

// Sets the log's global state afresh for each test: the first-call flag and null service pointer
// make the next LogTuneEvent look the service up again, and both gates start open. Without this,
// the outcome of one test's lookup would carry into the next.
struct TuneLog : file_layer::FileLayer {
  TuneLog() {
    lines.clear();
    tuneLogFirstCall = 1;
    tuneLogService = nullptr;
    CurrentAppsMatch = 1;
    _SYS_INFO_ENABLE_TUNELOG = 1;
    emu.addSymbol("QMLogTuneChangeMsg", reinterpret_cast<void*>(&keepLine));
  }
};

TEST_F(TuneLog, EachKindOfChangeGivesItsLine) {
  struct Case {
    std::int32_t kind;
    std::uint32_t before, after;  // words (reals by their bits)
    const char* line;             // nullptr: no line
  };
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  // Reals are compared as numbers, not as words: 0.0 and -0.0 differ in their bits yet give no
  // line, while a NaN never equals itself and is logged even with identical bits. Kinds 5 and -1
  // match no known kind and give none.
  const Case cases[] = {
      {kTuneReal, bits(1.5f), bits(2.0f), "PLANT.FLOW.IN, 1.500000, (new)2.000000, tool\n"},
      {kTuneReal, bits(2.0f), bits(2.0f), nullptr},
      {kTuneReal, bits(0.0f), bits(-0.0f), nullptr},
      {kTuneReal, bits(std::numeric_limits<float>::quiet_NaN()), bits(std::numeric_limits<float>::quiet_NaN()),
       "PLANT.FLOW.IN, nan, (new)nan, tool\n"},
      {kTuneInteger, static_cast<std::uint32_t>(-4), 12, "PLANT.FLOW.IN, -4, (new)12, tool\n"},
      {kTuneBoolean, 0, 1, "PLANT.FLOW.IN, 0, (new)1, tool\n"},
      {kTuneBoolean, 1, 1, nullptr},
      {kTuneTimer, 60, 90, "PLANT.FLOW.IN, 60, (new seconds)90, tool\n"},
      {5, 0, 1, nullptr},
      {-1, 0, 1, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line ? k.line : "no line");
    lines.clear();
    // The value under test sits in the first word, so the same record can be passed as a real,
    // integer, boolean or timer.
    TimeValue before{k.before, 1}, after{k.after, 2};  // a timer compares its seconds word only
    const void* a = &before;
    const void* b = &after;
    LogTuneEvent("PLANT.FLOW.IN", a, b, k.kind, "tool");
    EXPECT_EQ(lines, k.line ? std::vector<std::string>{k.line} : std::vector<std::string>{});
  }
  lines.clear();
  LogTuneEvent("PLANT.TAG.IN", "pump A", "pump B", kTuneText, "<system>");
  LogTuneEvent("PLANT.TAG.IN", "pump B", "pump B", kTuneText, "<system>");
  EXPECT_EQ(lines, std::vector<std::string>{"PLANT.TAG.IN, pump A, (new)pump B, <system>\n"});
}

TEST_F(TuneLog, NothingIsLoggedWhileAGateIsClosed) {
  const BoolWord off = 0, on = 1;
  CurrentAppsMatch = 0;
  LogTuneEvent("A.B.C", &off, &on, kTuneBoolean, "tool");
  CurrentAppsMatch = 1;
  // The gate opens on 1, not on any nonzero value, so 2 keeps it closed.
  _SYS_INFO_ENABLE_TUNELOG = 2;
  LogTuneEvent("A.B.C", &off, &on, kTuneBoolean, "tool");
  EXPECT_TRUE(lines.empty());
  _SYS_INFO_ENABLE_TUNELOG = 1;
  // With both gates open the same change is logged, which shows that the gates caused the silence
  // before.
  LogTuneEvent("A.B.C", &off, &on, kTuneBoolean, "tool");
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(TuneLog, WithoutThePlatformsServiceTheLookupIsNotRepeated) {
  // Must come before the first event, since that event performs the one lookup.
  emu.removeSymbol("QMLogTuneChangeMsg");
  const BoolWord off = 0, on = 1;
  LogTuneEvent("A.B.C", &off, &on, kTuneBoolean, "tool");
  emu.addSymbol("QMLogTuneChangeMsg", reinterpret_cast<void*>(&keepLine));
  LogTuneEvent("A.B.C", &off, &on, kTuneBoolean, "tool");
  EXPECT_TRUE(lines.empty());
}

TEST_F(TuneLog, APasswordChangeIsLoggedWithoutItsValue) {
  LogTuneEvent("MASTER.OPERATOR_PASSWORD.IN", "ab1234", "cd5678", kTuneText, "tool");
  ASSERT_EQ(lines.size(), 1u);
  // The mask has eight asterisks for six-character values, so it does not show their length
  // either.
  EXPECT_EQ(lines[0], "MASTER.OPERATOR_PASSWORD.IN, ********, (new)********, tool\n");
}

TEST_F(TuneLog, ALongLineIsCutAndStillEndsTheLine) {
  const std::string name(300, 'N');
  const std::string text(39, 't');
  LogTuneEvent(name.c_str(), "", text.c_str(), kTuneText, "tool");
  const float huge = 1e38f, negative = -1e38f;  // 39 digits each before the point
  LogTuneEvent("PLANT.FLOW.IN", &huge, &negative, kTuneReal, std::string(120, 's').c_str());
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    // With its terminating zero, a cut line fills exactly kTuneLineBytes.
    EXPECT_EQ(line.size(), static_cast<std::size_t>(kTuneLineBytes - 1));
    EXPECT_EQ(line.back(), '\n');
  }
}

}  // namespace
