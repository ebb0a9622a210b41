// The EE tunables file over the PERSIST application and hand-made tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include "data/varlookup.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "tests/persist/persist_rig.h"

namespace {

using namespace persist_rig;

using Ee = Rig;

// Values of the PERSIST application, set through the harness; last the stored constants, which
// keep their written values unless a case gives others.
struct Values {
  bool pulses1, pulses2, pulses3, resets1, armed;
  float tau, flow, hours;
  std::int32_t mode;
  std::string tag;
  float smoothTau = 0.25f;
  std::int32_t peer[4] = {192, 168, 0, 5};
  bool operator==(const Values&) const = default;
};
Values initial() { return {false, false, false, false, true, 0.5f, 2.5f, 0.0f, 3, "pump A"}; }

void set(AppHarness& app, const Values& v) {
  app.setBool("OPS.PULSES.IN_1", v.pulses1);
  app.setBool("OPS.PULSES.IN_2", v.pulses2);
  app.setBool("OPS.PULSES.IN_3", v.pulses3);
  app.setBool("OPS.RESETS.IN_1", v.resets1);
  app.setBool("PLANT.ARMED.IN", v.armed);
  app.setReal("PLANT.FILTER.LAG_TAU", v.tau);
  app.setReal("PLANT.FLOW.IN", v.flow);
  app.setReal("PLANT.HOURS.A_NAME", v.hours);
  app.setInt("PLANT.MODE.IN", v.mode);
  app.setText("PLANT.TAG.IN", v.tag);
  smoothTau() = v.smoothTau;
  for (int k = 0; k < 4; ++k) peerOctet(k) = v.peer[k];
}
Values get(AppHarness& app) {
  Values v{app.getBool("OPS.PULSES.IN_1"), app.getBool("OPS.PULSES.IN_2"),    app.getBool("OPS.PULSES.IN_3"),
           app.getBool("OPS.RESETS.IN_1"), app.getBool("PLANT.ARMED.IN"),     app.getReal("PLANT.FILTER.LAG_TAU"),
           app.getReal("PLANT.FLOW.IN"),   app.getReal("PLANT.HOURS.A_NAME"), app.getInt("PLANT.MODE.IN"),
           app.getText("PLANT.TAG.IN"),    smoothTau()};
  for (int k = 0; k < 4; ++k) v.peer[k] = peerOctet(k);
  return v;
}

std::string headingLines() {
  return std::string("EE Tunables Save File (Binary Format)\n") + "Application \"PERSIST\" CODER-generated " + _uvMOEDATE +
         "\n";
}

// The whole file, built field by field from the layout: the sheets in byte order, and a stored
// constant at its word's place among its sheet's variables.
std::string fileOf(const Values& v, const std::uint16_t (&codes)[6], const char* const (&ids)[6]) {
  std::string f = headingLines() + zeroPadded(_uvMOEDATE, 28);
  for (std::int32_t octet : v.peer) f += beWord(static_cast<std::uint32_t>(octet));
  for (bool b : {v.pulses1, v.pulses2, v.pulses3, v.resets1, v.armed}) f += beWord(b ? 1 : 0);
  for (float r : {v.tau, v.flow, v.hours}) f += beReal(r);
  f += beWord(static_cast<std::uint32_t>(v.mode));
  f += beReal(v.smoothTau);
  f += zeroPadded(v.tag, 40);
  for (std::uint16_t c : codes) f += beHalf(c);
  for (const char* id : ids) f += zeroPadded(id, 32);
  return f;
}

// Counts from 0 the saves that put the EE file in place, through the disk's rename filter.
int& countSaves() {
  static int writes;
  writes = 0;
  vx::disksim::setRenameFault([](const char*, const char* to) {
    if (std::string_view(to).ends_with("/PERSIST.ee")) ++writes;
    return false;
  });
  return writes;
}

const char* const kDefaultIds[6] = {"Dflt Config ID", "Dflt Control ID", "NoVal", "NoVal", "NoVal", "NoVal"};
const std::uint16_t kCodes[6] = {1111, 2222, 3333, 4444, 5555, 6666};

// A restart keeps the access codes and identifiers; a power-up has none.
void clearCodesAndIds() {
  for (std::uint16_t* codes : {service_pwds, debug_pwds, config_pwds, fault_pwds, act_corr_pwds, ee_dnld_pwds})
    std::fill(codes, codes + kNumServTasks, std::uint16_t{0});
  for (char* id : {ee_ConfigID, ee_ControlID, ee_Custom1, ee_Custom2, ee_Custom3, ee_Custom4}) id[0] = '\0';
}

TEST_F(Ee, AFreshStartWritesEveryFieldInTheLayoutsOrder) {
  restart();
  EXPECT_EQ(new_application_flag, 1);
  EXPECT_TRUE(eventHas("Initializing EE: No existing save-file: PERSIST.ee"));
  EXPECT_EQ(get(app), initial());
  EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds));
  EXPECT_STREQ(ee_ConfigID, "Dflt Config ID");
  EXPECT_EQ(ee_dnld_pwds[0], 6666);
  EXPECT_EQ(console.find("1111"), std::string::npos) << "access codes are never printed";

  // The codes come from the installation's setting.
  std::filesystem::remove(path("PERSIST.ee"));
  const std::uint16_t site[6] = {9101, 9202, 9303, 9404, 9505, 9606};
  std::uint16_t saved[6];
  std::memcpy(saved, eeDefaultAccessCodes, sizeof saved);
  std::memcpy(eeDefaultAccessCodes, site, sizeof site);
  restart();
  std::memcpy(eeDefaultAccessCodes, saved, sizeof saved);
  EXPECT_EQ(eeBytes(), fileOf(initial(), site, kDefaultIds));
}

TEST_F(Ee, ASavedFileLoadsBackAndSetsTheChecksum) {
  restart();
  const Values changed{true, false, true, true, false, 7.25f, -0.0f, 1e-40f, -5, "a text of thirty-nine characters, full"};
  set(app, changed);
  std::strcpy(ee_ControlID, "unit 7");
  service_pwds[0] = 4321;
  eeSavePass();
  const char* const ids[6] = {"Dflt Config ID", "unit 7", "NoVal", "NoVal", "NoVal", "NoVal"};
  const std::uint16_t codes[6] = {4321, 2222, 3333, 4444, 5555, 6666};
  EXPECT_EQ(eeBytes(), fileOf(changed, codes, ids));

  std::strcpy(ee_ControlID, "other");
  service_pwds[0] = 0;
  restart();
  EXPECT_EQ(new_application_flag, 0);
  EXPECT_EQ(get(app), changed);
  EXPECT_TRUE(std::signbit(app.getReal("PLANT.FLOW.IN")));
  EXPECT_STREQ(ee_ControlID, "unit 7");
  EXPECT_EQ(service_pwds[0], 4321);
  // The sum of the live words: the stored octets and booleans, reals by their bits, the integer,
  // the text by big-endian words.
  std::uint32_t sum = 192 + 168 + 0 + 5 + 1 + 0 + 1 + 1 + 0 + std::bit_cast<std::uint32_t>(7.25f) +
                      std::bit_cast<std::uint32_t>(-0.0f) + std::bit_cast<std::uint32_t>(1e-40f) +
                      static_cast<std::uint32_t>(-5) + std::bit_cast<std::uint32_t>(0.25f);
  char tag[40] = {};
  std::strcpy(tag, changed.tag.c_str());
  for (int i = 0; i < 40; i += 4) sum += be::get32(reinterpret_cast<std::uint8_t*>(tag + i));
  EXPECT_EQ(EECheckSum, sum);
}

// Types the generated application does not have: timers (their seconds word), structures, and a
// record of an unknown type that every pass skips.
TEST_F(Ee, EveryRecordTypeRoundTripsBitForBit) {
  static float real[3];
  static std::int32_t integer;
  static BoolWord flag;
  static TimeValue timer;
  static StoreString text;
  static std::uint8_t block[5], skipped[4];
  static float uvReal[3] = {1, 2, 3}, eeReal[3];
  static std::int32_t uvInt = 9, eeInt;
  static BoolWord uvFlag = 0, eeFlag;
  static std::uint32_t uvTimer = 60, eeTimer;
  static StoreString uvText = "start", eeText;
  static std::uint8_t uvBlock[5] = {9, 9, 9, 9, 9}, eeBlock[5];
  static const EeInitEntry table[] = {
      {kEeMoeDate, &_uvMOEDATE, _eeMOEDATE, nullptr},
      {kEeReal, &uvReal[0], &eeReal[0], &real[0]},
      {kEeReal, &uvReal[1], &eeReal[1], &real[1]},
      {7, nullptr, nullptr, skipped},
      {kEeReal, &uvReal[2], &eeReal[2], &real[2]},
      {kEeInteger, &uvInt, &eeInt, &integer},
      {kEeBoolean, &uvFlag, &eeFlag, &flag},
      {kEeTimer, &uvTimer, &eeTimer, &timer},
      {kEeString, uvText, eeText, text},
      {kEeStructure | (5u << 16), uvBlock, eeBlock, block},
      {kEeEnd, nullptr, nullptr, nullptr},
  };
  restart(table);
  EXPECT_EQ(real[1], 2.0f);
  EXPECT_EQ(timer.sec, 60);
  EXPECT_EQ(block[4], 9);
  const std::uint32_t nanBits = 0x7FC01234u;
  real[0] = std::bit_cast<float>(nanBits);
  real[1] = std::numeric_limits<float>::denorm_min();
  real[2] = -std::numeric_limits<float>::infinity();
  integer = std::numeric_limits<std::int32_t>::min();
  flag = 1;
  timer = {4000000000u, 77};
  std::memset(text, 0, sizeof text);
  std::memset(text, 'x', 39);
  const std::uint8_t bytes[5] = {0, 255, 1, 128, 7};
  std::memcpy(block, bytes, 5);
  std::memset(skipped, 0xAB, 4);
  eeSavePass(table);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.ee")),
            static_cast<long long>(headingLines().size() + 28 + 4 * 6 + 40 + 5 + 12 + 192));

  restart(table);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(real[0]), nanBits);
  EXPECT_EQ(real[1], std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(real[2], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(integer, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(timer.sec, 4000000000u);
  EXPECT_EQ(std::string(text), std::string(39, 'x'));
  EXPECT_EQ(0, std::memcmp(block, bytes, 5));
  EXPECT_EQ(skipped[0], 0xAB) << "an unknown type is never read";
}

TEST_F(Ee, ASavePassWritesOnlyWhenSomethingChanged) {
  restart();
  int& writes = countSaves();
  struct Step {
    const char* what;
    void (*change)(AppHarness&);
    int writes;
  };
  const Step steps[] = {
      {"nothing", [](AppHarness&) {}, 0},
      {"a tunable", [](AppHarness& a) { a.setReal("PLANT.FLOW.IN", 3.5f); }, 1},
      {"the same value again", [](AppHarness& a) { a.setReal("PLANT.FLOW.IN", 3.5f); }, 0},
      {"a retained output", [](AppHarness& a) { a.setReal("PLANT.HOURS.A_NAME", 12.0f); }, 1},
      {"an identifier", [](AppHarness&) { std::strcpy(ee_Custom3, "site 3"); }, 1},
      {"only an access code", [](AppHarness&) { debug_pwds[0] = 1; }, 0},
      {"zero", [](AppHarness& a) { a.setReal("PLANT.HOURS.A_NAME", 0.0f); }, 1},
      {"minus zero for zero", [](AppHarness& a) { a.setReal("PLANT.HOURS.A_NAME", -0.0f); }, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    writes = 0;
    s.change(app);
    eeSavePass();
    EXPECT_EQ(writes, s.writes);
  }
  // A not-a-number never equals its saved copy: every pass writes.
  app.setReal("PLANT.FLOW.IN", std::numeric_limits<float>::quiet_NaN());
  writes = 0;
  eeSavePass();
  eeSavePass();
  EXPECT_EQ(writes, 2);
  vx::disksim::setRenameFault(nullptr);
}

// A build date longer than the record's 27 characters, as a test's stamp may be: the heading holds
// it whole, the record its first 27 characters, and a file of the same build is still its own.
TEST_F(Ee, ABuildDateLongerThanItsRecordKeepsTheSavedValues) {
  StoreString before;
  std::memcpy(before, _uvMOEDATE, sizeof before);
  std::snprintf(_uvMOEDATE, sizeof _uvMOEDATE, "%s", "Thu Mar 28 15:19:14 2024, build 7");
  restart();
  const Values changed{true, false, true, true, false, 7.25f, 4.5f, 1.0f, -5, "kept"};
  set(app, changed);
  eeSavePass();
  int& writes = countSaves();
  eeSavePass();
  eeSavePass();
  vx::disksim::setRenameFault(nullptr);
  EXPECT_EQ(writes, 0) << "nothing changed";
  restart();
  EXPECT_EQ(new_application_flag, 0);
  EXPECT_EQ(get(app), changed);
  std::memcpy(_uvMOEDATE, before, sizeof before);
}

// A save that does not reach the disk leaves the old file whole, is reported, and is written by
// the next pass although nothing changes in between.
TEST_F(Ee, AFailedSaveIsReportedAndRetried) {
  struct Case {
    const char* what;
    void (*fault)();
    const char* event;
  };
  const Case cases[] = {
      {"rename", [] { vx::disksim::setRenameFault([](const char*, const char*) { return true; }); },
       "Error renaming EE file PERSIST.ee.tmp"},
      {"full disk", [] { vx::disksim::setRoom(100); }, "Insufficient memory space for EE date file"},
      {"sync", [] { vx::disksim::setSyncFault(true); }, "Error closing EE file PERSIST.ee.tmp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(path("PERSIST.ee"));
    restart();
    const std::string old = eeBytes();
    app.setInt("PLANT.MODE.IN", -2);
    events.clear();
    k.fault();
    eeSavePass();
    vx::disksim::setRenameFault(nullptr);
    vx::disksim::setRoom(-1);
    vx::disksim::setSyncFault(false);
    EXPECT_TRUE(eventHas(k.event));
    EXPECT_EQ(eeBytes(), old);
    EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.ee.tmp")), -1) << "no temporary file left";
    eeSavePass();
    restart();
    EXPECT_EQ(app.getInt("PLANT.MODE.IN"), -2);
  }
}

// A value that changes after the save compared it reaches the file with the rest; when it is taken
// back before the next pass, that pass must still write the taken-back value, or the next start
// loads the value the operator undid. The table is long enough that the save pauses within its walk.
TEST_F(Ee, AValueTakenBackAfterASaveWroteItIsSavedByTheNextPass) {
  constexpr int kReals = 2000;
  static float initialReals[kReals], savedReals[kReals], reals[kReals];
  static EeInitEntry table[kReals + 2];
  table[0] = {kEeMoeDate, &_uvMOEDATE, _eeMOEDATE, nullptr};
  for (int k = 0; k < kReals; ++k) {
    initialReals[k] = 1.0f;
    table[k + 1] = {kEeReal, &initialReals[k], &savedReals[k], &reals[k]};
  }
  table[kReals + 1] = {kEeEnd, nullptr, nullptr, nullptr};
  restart(table);
  reals[kReals - 1] = 2.0f;  // something for the pass to write
  // The first record is compared before the walk's first pause; the change comes within it.
  emu.spawn("operator", 50, [] {
    QMOS_SleepMillisec(5);
    reals[0] = 2.0f;
  });
  eeSavePass(table);
  reals[0] = 1.0f;
  eeSavePass(table);
  restart(table);
  EXPECT_EQ(reals[0], 1.0f);
  EXPECT_EQ(reals[kReals - 1], 2.0f);
}

// An adaptive curve of three points kept in the file for the length of a test.
struct EeCurve : Rig {
  float points[3] = {1.0f, 2.0f, 3.0f};
  void SetUp() override {
    Rig::SetUp();
    AdaptCurPer[0] = {points, 0, 0, 3};
    NumPerAdaptCurve = 1;
  }
  void TearDown() override {
    NumPerAdaptCurve = 0;
    AdaptCurPer[0] = {nullptr, 0, 0, 0};
    Rig::TearDown();
  }
  int eventCount(const std::string& text) const {
    int n = 0;
    for (const auto& e : events) n += e.second == text ? 1 : 0;
    return n;
  }
};

// A curve point that does not reach the disk is reported and the save goes on to its rename: the
// values, codes and identifiers are in place, the points the file lacks are reported on loading
// and keep what they held, and the next good save stores everything.
TEST_F(EeCurve, AFailedCurveWriteIsReportedAndTheSaveGoesOn) {
  struct Case {
    const char* what;
    bool renameFails;
    std::int32_t result;
  };
  for (const Case& k : {Case{"rename works", false, 1}, Case{"rename fails", true, 0}}) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(path("PERSIST.ee"));
    points[0] = 1.0f, points[1] = 2.0f, points[2] = 3.0f;
    restart();
    const std::string old = eeBytes();
    const auto valuesAndCodes = static_cast<std::int64_t>(old.size()) - 12;
    Values changed = initial();
    changed.flow = 7.0f;
    set(app, changed);
    points[0] = 4.0f, points[1] = 5.0f, points[2] = 6.0f;
    // Another file holds the write cache, so each write of the save goes to the disk at once.
    const std::int32_t holder = QMOS_CreateFileWrite("holder.log");
    ASSERT_NE(holder, 0);
    vx::disksim::setWriteFaultAfter(valuesAndCodes + 4);  // the first point still fits
    vx::disksim::setRenameFault([&k](const char*, const char*) { return k.renameFails; });
    events.clear();
    EXPECT_EQ(WriteEETable(kEeModeBinary, 0), k.result);
    vx::disksim::setWriteFaultAfter(-1);
    vx::disksim::setRenameFault(nullptr);
    EXPECT_EQ(QMOS_CloseFile(holder), 1);
    EXPECT_EQ(eventCount("Error in WriteEETable(CAL_CUR)"), 2);
    EXPECT_NE(console.find("Error in WriteEETable(Adapt REAL value)\n"), std::string::npos);
    EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.ee.tmp")), -1);
    if (k.renameFails) {
      EXPECT_EQ(eeBytes(), old);
      continue;
    }
    EXPECT_EQ(static_cast<std::int64_t>(eeBytes().size()), valuesAndCodes + 4);

    points[0] = points[1] = points[2] = -1.0f;
    restart();
    EXPECT_EQ(new_application_flag, 0);
    EXPECT_EQ(get(app), changed);
    EXPECT_EQ(eventCount("Error in ReadEETable(CAL_CUR)"), 2);
    EXPECT_EQ(points[0], 4.0f);
    EXPECT_EQ(points[1], -1.0f) << "a missing point keeps what it held";

    points[1] = 5.0f, points[2] = 6.0f;
    changed.flow = 8.0f;
    set(app, changed);
    eeSavePass();
    points[0] = points[1] = points[2] = 0.0f;
    restart();
    EXPECT_EQ(get(app), changed);
    EXPECT_EQ(eventCount("Error in ReadEETable(CAL_CUR)"), 0);
    EXPECT_EQ(points[0], 4.0f);
    EXPECT_EQ(points[1], 5.0f);
    EXPECT_EQ(points[2], 6.0f);
    EXPECT_EQ(eeBytes().size(), old.size());
  }
}

// Files this build cannot take whole are kept aside; the application starts from its initial
// values with a fresh file.
TEST_F(Ee, AFileThatDoesNotFitIsKeptAsideAndNeverLoadedInPart) {
  restart();
  Values changed = initial();
  changed.flow = 42.0f;
  set(app, changed);
  eeSavePass();
  const std::string good = eeBytes();
  std::string otherBuild = good;
  otherBuild[otherBuild.find("generated ") + 10] ^= 1;
  std::string textFormat = "EE Tunables Save File (Text Format)\n" + good.substr(good.find('\n') + 1);
  // A heading of this build comes with this build's date in the date record: one bit off in the
  // date is damage; the padding after it is read by nothing.
  std::string dateFlipped = good, paddingFlipped = good;
  dateFlipped[headingLines().size()] ^= 1;
  paddingFlipped[headingLines().size() + 27] ^= 0x40;
  putEeBytes(paddingFlipped);
  restart();
  EXPECT_EQ(new_application_flag, 0);
  EXPECT_EQ(get(app), changed);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.ee.bad")), -1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a bit of the date record", dateFlipped},
      {"cut short by a byte", good.substr(0, good.size() - 1)},
      {"cut after the heading", good.substr(0, headingLines().size())},
      {"a byte too many", good + '\0'},
      {"another build's date", otherBuild},
      {"the text format", textFormat},
      {"foreign heading", "something else entirely\n" + good},
      {"empty", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(path("PERSIST.ee.bad"));
    putEeBytes(k.bytes);
    restart();
    EXPECT_EQ(get(app), initial());
    EXPECT_EQ(new_application_flag, 1);
    EXPECT_TRUE(eventHas("kept as PERSIST.ee.bad"));
    EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad")), k.bytes);
    EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds));
  }
  // A later refusal never replaces an earlier refused file.
  std::filesystem::remove(path("PERSIST.ee.bad"));
  putEeBytes(otherBuild);
  restart();
  putEeBytes(textFormat);
  restart();
  EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad")), otherBuild);
  EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad1")), textFormat);
  EXPECT_TRUE(eventHas("kept as PERSIST.ee.bad1"));

  // With every name taken (one new build after another) the oldest kept file goes, the others move
  // down one name, and the refused file takes the last: the start writes its fresh file, and the
  // values saved in it hold across a restart.
  auto kept = [&](int k) { return path(("PERSIST.ee.bad" + std::to_string(k)).c_str()); };
  for (int k = 2; k <= 9; ++k) disk_fixture::hostWrite(kept(k), "kept " + std::to_string(k));
  putEeBytes(otherBuild);
  restart();
  EXPECT_EQ(new_application_flag, 1);
  EXPECT_TRUE(eventHas("kept as PERSIST.ee.bad9"));
  EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds));
  EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad")), textFormat);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(disk_fixture::hostRead(kept(k)), "kept " + std::to_string(k + 1)) << k;
  EXPECT_EQ(disk_fixture::hostRead(kept(9)), otherBuild);
  set(app, changed);
  eeSavePass();
  restart();
  EXPECT_EQ(new_application_flag, 0);
  EXPECT_EQ(get(app), changed);
}

// A refused file that cannot be moved aside is the only copy of its values: neither the start nor
// a save replaces it until it has been kept aside, and then the owed save follows, with the new
// application's codes and identifiers.
TEST_F(Ee, ARefusedFileThatCannotBeKeptAsideIsNotReplaced) {
  restart();
  const std::string good = eeBytes();
  std::string otherBuild = good;
  otherBuild[otherBuild.find("generated ") + 10] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"another build's date", otherBuild},
      {"the text format", "EE Tunables Save File (Text Format)\n" + good.substr(good.find('\n') + 1)},
      {"cut short by a byte", good.substr(0, good.size() - 1)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(path("PERSIST.ee.bad"));
    putEeBytes(k.bytes);
    vx::disksim::setRenameFault([](const char*, const char* to) { return std::strstr(to, ".bad") != nullptr; });
    clearCodesAndIds();
    restart();
    EXPECT_EQ(new_application_flag, 1);
    EXPECT_STREQ(ee_ConfigID, "Dflt Config ID");
    EXPECT_EQ(ee_dnld_pwds[0], 6666);
    EXPECT_TRUE(eventHas("the file could not be kept aside"));
    EXPECT_TRUE(eventHas("Error keeping the refused EE file aside; it is not replaced: PERSIST.ee"));
    eeSavePass();
    EXPECT_EQ(eeBytes(), k.bytes);
    // A save that cannot even open the file does not take it for gone.
    {
      AllHandlesTaken busy;
      eeSavePass();
    }
    eeSavePass();
    EXPECT_EQ(eeBytes(), k.bytes);

    vx::disksim::setRenameFault(nullptr);
    eeSavePass();
    EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad")), k.bytes);
    EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds)) << "the owed save is in place";
    restart();
    EXPECT_EQ(new_application_flag, 0);
  }
}

// A file the start cannot open may hold good values: the application starts as new, but no fresh
// file takes the name; the first save that can move the file aside keeps it. A disk error that lasts
// does not stop the rename: the fresh file of the start follows it.
TEST_F(Ee, AFileTheStartCannotOpenIsNotReplaced) {
  Values changed = initial();
  changed.flow = 42.0f;
  const std::string good = fileOf(changed, kCodes, kDefaultIds);
  putEeBytes(good);
  {
    AllHandlesTaken busy;
    restart();
    EXPECT_FALSE(eventHas("No existing save-file"));
    eeSavePass();
  }
  EXPECT_EQ(new_application_flag, 1);
  EXPECT_TRUE(eventHas("Initializing EE: Cannot open the save-file; a save keeps it aside before writing: PERSIST.ee"));
  EXPECT_EQ(eeBytes(), good);

  eeSavePass();
  EXPECT_TRUE(eventHas("The EE file the start could not open is kept as PERSIST.ee.bad"));
  EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad")), good);
  EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds));

  std::filesystem::remove(path("PERSIST.ee.bad"));
  putEeBytes(good);
  vx::disksim::setOpenFault([](const char* name) { return std::string_view(name).ends_with("PERSIST.ee"); });
  restart();
  vx::disksim::setOpenFault(nullptr);
  EXPECT_TRUE(eventHas("Initializing EE: Cannot open the save-file; a save keeps it aside before writing: PERSIST.ee"));
  EXPECT_TRUE(eventHas("The EE file the start could not open is kept as PERSIST.ee.bad"));
  EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.ee.bad")), good);
  EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds));
}

// A fresh file that does not reach the disk at start is owed: the application runs with the new
// application's codes and identifiers all the same, and the owed save writes them.
TEST_F(Ee, AFreshStartWhoseWriteFailsKeepsTheDefaultCodesAndIdentifiers) {
  struct Case {
    const char* what;
    std::function<void()> fault;
  };
  const Case cases[] = {
      {"full disk", [] { vx::disksim::setRoom(0); }},
      {"temporary name taken by a folder", [this] { std::filesystem::create_directory(path("PERSIST.ee.tmp")); }},
      {"a value write fails",
       [] { vx::disksim::setWriteFaultAfter(static_cast<std::int64_t>(headingLines().size()) + 40); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(path("PERSIST.ee"));
    // Another file holds the write cache, so each write goes to the disk at once.
    const std::int32_t holder = QMOS_CreateFileWrite("holder.log");
    ASSERT_NE(holder, 0);
    clearCodesAndIds();
    k.fault();
    restart();
    vx::disksim::setRoom(-1);
    vx::disksim::setWriteFaultAfter(-1);
    std::filesystem::remove(path("PERSIST.ee.tmp"));
    EXPECT_EQ(QMOS_CloseFile(holder), 1);
    EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.ee")), -1) << "the fresh write failed";
    EXPECT_STREQ(ee_ConfigID, "Dflt Config ID");
    EXPECT_STREQ(ee_Custom4, "NoVal");
    EXPECT_EQ(service_pwds[0], 1111);
    EXPECT_EQ(ee_dnld_pwds[kNumServTasks - 1], 6666);

    eeSavePass();
    EXPECT_EQ(eeBytes(), fileOf(initial(), kCodes, kDefaultIds));
  }
}

TEST_F(Ee, ALoadedValueOutsideItsRangeTakesTheNearestLimit) {
  restart();
  std::string bytes = eeBytes();
  const std::size_t values = headingLines().size() + 28 + 16;  // past the date and the peer's octets
  bytes.replace(values + 16, 4, beWord(7));                                   // PLANT.ARMED.IN
  bytes.replace(values + 24, 4, beReal(500.0f));                              // PLANT.FLOW.IN, at most 100
  bytes.replace(values + 32, 4, beWord(static_cast<std::uint32_t>(-9)));      // PLANT.MODE.IN, at least -5
  bytes.replace(values + 20, 4, beReal(std::numeric_limits<float>::quiet_NaN()));  // PLANT.FILTER.LAG_TAU
  putEeBytes(bytes);
  restart();
  EXPECT_EQ(new_application_flag, 0);
  EXPECT_TRUE(app.getBool("PLANT.ARMED.IN"));
  EXPECT_EQ(app.getReal("PLANT.FLOW.IN"), 100.0f);
  EXPECT_EQ(app.getInt("PLANT.MODE.IN"), -5);
  EXPECT_EQ(app.getReal("PLANT.FILTER.LAG_TAU"), 0.0f);
  for (const char* name : {"PLANT.FLOW.IN", "PLANT.MODE.IN", "PLANT.FILTER.LAG_TAU", "PLANT.ARMED.IN"})
    EXPECT_TRUE(eventHas(std::string("Initializing EE: ") + name + " was outside its range")) << name;
  // The next save writes the limited values.
  eeSavePass();
  restart();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(app.getReal("PLANT.FLOW.IN"), 100.0f);
}

// A crash at any byte of a save leaves a file that loads the values before or after it, whole.
TEST_F(Ee, AKilledSaveLeavesTheOldOrTheNewValuesAtEveryByte) {
  restart();
  Values before{true, true, false, false, false, 1.5f, 10.0f, 20.0f, 1, "before"};
  Values after{false, true, true, true, true, 2.5f, 11.0f, 21.0f, -1, "after, and longer"};
  set(app, before);
  eeSavePass();
  const std::string oldFile = eeBytes();
  int sawOld = 0, sawNew = 0;
  for (std::size_t k = 0; k <= oldFile.size() + 1; ++k) {
    SCOPED_TRACE(k);
    putEeBytes(oldFile);
    restart();
    set(app, after);
    vx::disksim::setCrashAfter(static_cast<std::int64_t>(k));
    eeSavePass();
    vx::disksim::setCrashAfter(-1);
    restart();
    ASSERT_EQ(new_application_flag, 0) << "never the initial values";
    const Values loaded = get(app);
    ASSERT_TRUE(loaded == before || loaded == after);
    (loaded == before ? sawOld : sawNew)++;
  }
  EXPECT_EQ(sawNew, 1) << "only a save that wrote its last byte is in place";
  EXPECT_EQ(sawOld, static_cast<int>(oldFile.size()) + 1);
}

// Seeded mutations of a good file: the loader either takes a file whole or refuses it, and never
// reads or writes outside its buffers (the sanitizer build watches).
TEST_F(Ee, MutatedFilesAreLoadedWholeOrRefused) {
  restart();
  const std::string good = eeBytes();
  Mutator mutator(12345);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const std::string bytes = mutator.mutate(good);
    putEeBytes(bytes);
    restart();
    if (new_application_flag == 1) {
      EXPECT_EQ(get(app), initial());
      continue;
    }
    const Values v = get(app);
    EXPECT_TRUE(v.flow >= 0.0f && v.flow <= 100.0f);
    EXPECT_TRUE(v.mode >= -5 && v.mode <= 5);
    EXPECT_LT(v.tag.size(), 40u);
    EXPECT_LT(std::strlen(ee_ConfigID), 32u);
  }
}

TEST(PgmEEVal, ATextOfTheStoreStaysTerminated) {
  StoreString target;
  std::memset(target, '#', sizeof target);
  EXPECT_EQ(PgmEEVal(target, std::string(60, 'c').c_str(), kStoreStringBytes), 0);
  EXPECT_EQ(std::string(target), std::string(39, 'c'));
  PgmEEVal(target, "short", kStoreStringBytes);
  EXPECT_STREQ(target, "short");
}

}  // namespace
