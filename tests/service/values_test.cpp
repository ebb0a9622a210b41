// Logins, reads and writes of every value type by name and by handle, limits, the step limit and
// its exemptions, the change token, and the control commands and identifiers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "executive/appreports.h"
#include "image/identity.h"
#include "data/byteorder.h"
#include "data/eetable.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/support/partner_in_service.h"

namespace {

using rig::Controller;
using svc::Value;

const char* password(const std::string& user) {
  if (user == "viewer") return "look";
  if (user == "tech") return "tune-it";
  if (user == "engineer") return "save-it";
  if (user == "service") return "s3rvice";
  if (user == "boss") return "take-over";
  return "old";
}

class Values : public ::testing::Test {
 protected:
  void SetUp() override { rig::installAccounts(); }
  void TearDown() override { vx::clearAccounts(); }

  std::unique_ptr<rig::Tool> as(const std::string& user) {
    auto t = c.tool();
    std::uint8_t level = 0;
    EXPECT_EQ(t->client.login(user, password(user), &level), 0) << user;
    return t;
  }
  static std::uint32_t h(const char* name) { return Controller::handle(name); }
  // The same entry under another data type or other flags.
  static std::uint32_t retyped(const char* name, std::uint32_t type) { return (h(name) & ~(0x1Fu << 24)) | type << 24; }
  static std::uint32_t reflagged(const char* name, std::uint32_t flags) { return (h(name) & 0x1FFFFFFFu) | flags << 29; }

  Controller c;
};

TEST_F(Values, LoginsTakeTheAccountsLevelAndRefuseWithoutRevealingThePassword) {
  const struct {
    const char* user;
    const char* password;
    int status;
    std::uint8_t level;
  } cases[] = {
      {"service", "s3rvice", 0, 11}, {"service", "wrong", 254, 0}, {"nobody", "s3rvice", 254, 0},
      {"gone", "old", 2, 0},         {"tech", "tune-it", 0, 2},
  };
  for (const auto& k : cases) {
    auto t = c.tool();
    std::uint8_t level = 0;
    EXPECT_EQ(t->client.login(k.user, k.password, &level), k.status) << k.user;
    EXPECT_EQ(level, k.level) << k.user;
    const auto session = t->client.request({0x62});
    EXPECT_EQ(session->payload, (std::vector<std::uint8_t>{0, k.level})) << k.user;
  }
  EXPECT_NE(c.console.find("Service login refused for user service"), std::string::npos);
  EXPECT_EQ(c.console.find("wrong"), std::string::npos);
  // Neither the request buffer nor the scratch keeps a password once the login was answered.
  const std::string kept(reinterpret_cast<const char*>(TheTcpBuffers.input), sizeof TheTcpBuffers.input);
  EXPECT_EQ(kept.find("tune-it"), std::string::npos);
  EXPECT_EQ(std::string(String2_128), "");

  auto t = c.tool();
  // The level of an account without logging in; a user name without a password is refused.
  std::vector<std::uint8_t> query{0x62};
  svc::putString(query, "engineer");
  EXPECT_EQ(t->client.request(query)->payload, (std::vector<std::uint8_t>{1}));
  svc::putString(query, "save-it");
  EXPECT_EQ(t->client.request(query)->payload, (std::vector<std::uint8_t>{0, 7}));
  EXPECT_EQ(t->client.request({0x62})->payload, (std::vector<std::uint8_t>{0, 0}));
  // A connect request on a logged-in connection starts the session again at level 0.
  auto s = as("service");
  EXPECT_EQ(s->client.request({0x62})->payload, (std::vector<std::uint8_t>{0, 11}));
  // A second connect request is refused with the header alone on channel 0xE0.
  ASSERT_TRUE(s->link.sendBytes({0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(s->link.receiveBytes(3), (std::vector<std::uint8_t>{0xE0, 0x00, 0x00}));
}

TEST_F(Values, EveryTypeReadsByNameAndByHandle) {
  c.app.runPass(0);  // computes the read-only outputs
  auto t = as("viewer");
  Value v;
  ASSERT_EQ(t->client.readByName("SVC.GAIN.IN", &v), 0);
  EXPECT_EQ(v.asReal(), 100.0f);
  ASSERT_EQ(t->client.readByName("SVC.COUNT.IN", &v), 0);
  EXPECT_EQ(v.word, 5u);
  ASSERT_EQ(t->client.readByName("SVC.FLAG.IN", &v), 0);
  EXPECT_EQ(v.word, 0u);
  ASSERT_EQ(t->client.readByName("SVC.LABEL.IN", &v), 0);
  EXPECT_EQ(v.text, "abc");
  ASSERT_EQ(t->client.readByName("SVC.DOUBLE.ADD", &v), 0);
  EXPECT_EQ(v.asReal(), 200.0f);
  ASSERT_EQ(t->client.readByName("SVC.HOURS.A_TO_T", &v), 0);
  EXPECT_EQ(v.word, 100u);  // the gain, as seconds
  EXPECT_EQ(v.second, 0u);
  // A string by its hash; a boolean word is sent as its low byte.
  ASSERT_EQ(t->client.read(retyped("SVC.LABEL.IN", 0x14), &v), 0);
  EXPECT_EQ(v.word, 96354u);
  c.app.setBool("SVC.FLAG.IN", true);
  ASSERT_EQ(t->client.read(h("SVC.FLAG.IN"), &v), 0);
  EXPECT_EQ(v.word, 1u);
  // The control time: the controller's clock, at level 1.
  std::uint32_t clock = 0;
  ASSERT_EQ(t->client.handleOf("_CONTROL_TIME", &clock), 0);
  ASSERT_EQ(t->client.read(clock, &v), 0);
  EXPECT_GE(v.word, 1'577'836'800u);
  EXPECT_EQ(t->client.read(kSidHandle, &v), 1);  // the definition is read as bytes
}

TEST_F(Values, AHandleNamesItsEntryOnlyWithTheEntrysTypeTableAndIndex) {
  auto t = as("service");
  Value v;
  const struct {
    const char* what;
    std::uint32_t handle;
    int read;
  } cases[] = {
      {"real entry read as an integer", retyped("SVC.GAIN.IN", 0x04), 5},
      {"string entry read as a real", retyped("SVC.LABEL.IN", 0x02), 5},
      {"index past the table", 0xC2F00000u | static_cast<std::uint32_t>(numHmiData - 1), 1},
      {"unknown table", (h("SVC.GAIN.IN") & ~(0xFu << 20)) | 0x3u << 20, 1},
      {"variable table", h("SVC.GAIN.IN") & ~(0xFu << 20), 1},
      {"structured data", 0x8A400000u, 1},
      {"read-level 2 entry at level 11", h("SVC.SECRET.IN"), 0},
  };
  for (const auto& k : cases) EXPECT_EQ(t->client.read(k.handle, &v), k.read) << k.what;
  const struct {
    const char* what;
    std::uint32_t handle;
    Value value;
    int status;
  } writes[] = {
      {"integer kind for a real", h("SVC.GAIN.IN"), Value::integer(5), 5},
      {"real handle retyped as integer", retyped("SVC.GAIN.IN", 0x04), Value::integer(5), 5},
      {"writable entry with read-only flags", reflagged("SVC.GAIN.IN", 6), Value::real(100.0f), 6},
      {"read-write entry named a side-effect tunable", reflagged("SVC.GAIN.IN", 1), Value::real(100.0f), 6},
      {"read-only entry named writable", reflagged("SVC.COUNT.I_NAME", 4), Value::integer(1), 6},
      {"read-only view", (h("SVC.GAIN.IN") & ~(0xFu << 20)) | 0xBu << 20, Value::real(100.0f), 6},
      {"second read-only view", (h("SVC.GAIN.IN") & ~(0xFu << 20)) | 0xDu << 20, Value::real(100.0f), 6},
      {"string hash", retyped("SVC.LABEL.IN", 0x14), Value{svc::kHash, 1, 0, {}}, 6},
      {"control time", kControlTimeHandle, Value::time(1, 0), 6},
      {"latched list, read only", 0xC0C08001u, Value::boolean(true), 6},
  };
  for (const auto& k : writes) EXPECT_EQ(t->client.write(k.handle, k.value), k.status) << k.what;
  EXPECT_EQ(c.app.getReal("SVC.GAIN.IN"), 100.0f);
}

TEST_F(Values, LevelsGuardReadsAndWrites) {
  auto fresh = c.tool();
  Value v;
  EXPECT_EQ(fresh->client.read(h("SVC.SECRET.IN"), &v), 254);
  EXPECT_EQ(fresh->client.write(h("SVC.FLAG.IN"), Value::boolean(true)), 254);
  std::uint8_t level = 0;
  ASSERT_EQ(fresh->client.login("tech", "tune-it", &level), 0);
  EXPECT_EQ(fresh->client.read(h("SVC.SECRET.IN"), &v), 0);
  EXPECT_EQ(v.asReal(), 1.0f);
  EXPECT_EQ(fresh->client.write(h("SVC.FLAG.IN"), Value::boolean(true)), 0);
  // Logging out with an access-code login at level 0.
  EXPECT_EQ(fresh->client.request({0x60, 0, 0, 0, 0, 0})->payload, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(fresh->client.read(h("SVC.SECRET.IN"), &v), 254);
}

TEST_F(Values, RealWritesKeepTheirRangeAndStepWhileTheControlRuns) {
  auto t = as("service");
  const struct {
    const char* what;
    const char* name;
    float present;
    float written;
    std::int32_t stepPermissive;
    std::int32_t ioLock;
    int status;
  } cases[] = {
      {"10.1 % up", "SVC.GAIN.IN", 100.0f, 110.1f, 0, 0, 0},
      {"beyond 10.1 %", "SVC.GAIN.IN", 100.0f, 110.2f, 0, 0, 3},
      {"10.1 % down", "SVC.GAIN.IN", 100.0f, 89.9f, 0, 0, 0},
      {"the floor at 0", "SVC.GAIN.IN", 0.0f, 0.0101f, 0, 0, 0},
      {"past the floor at 0", "SVC.GAIN.IN", 0.0f, 0.0102f, 0, 0, 3},
      {"negative, towards 0", "SVC.NEG.IN", -50.0f, -44.95f, 0, 0, 0},
      {"negative, away from 0", "SVC.NEG.IN", -50.0f, -55.05f, 0, 0, 0},
      {"negative, too far", "SVC.NEG.IN", -50.0f, -55.1f, 0, 0, 3},
      {"not a number", "SVC.GAIN.IN", 100.0f, std::nanf(""), 0, 0, 3},
      {"step permissive", "SVC.GAIN.IN", 100.0f, 900.0f, 1, 0, 0},
      {"outputs locked", "SVC.GAIN.IN", 100.0f, 900.0f, 0, 1, 0},
      {"above the maximum", "SVC.GAIN.IN", 100.0f, 1000.5f, 1, 0, 2},
      {"below the minimum", "SVC.GAIN.IN", 0.0f, -0.001f, 0, 0, 2},
      {"sampled tunable keeps its step with the permissive", "SVC.JUMP.TUNE", 10.0f, 500.0f, 1, 0, 3},
  };
  for (const auto& k : cases) {
    c.app.setReal(k.name, k.present);
    _SYS_INFO_A_STEP_PER = k.stepPermissive;
    _SYS_INFO_C_PWD = k.ioLock;
    EXPECT_EQ(t->client.write(h(k.name), Value::real(k.written)), k.status) << k.what;
    const float expected = k.status == 0 ? k.written : k.present;
    EXPECT_EQ(c.app.getReal(k.name), expected) << k.what;
  }
  // A sampled tunable whose entry is enabled may jump.
  _SYS_INFO_A_STEP_PER = 0;
  _SYS_INFO_C_PWD = 0;
  c.app.setReal("SVC.JUMP.TUNE", 10.0f);
  c.app.setBool("SVC.JUMP.EN_ENT_OUT", true);
  EXPECT_EQ(t->client.write(h("SVC.JUMP.TUNE"), Value::real(500.0f)), 0);
  EXPECT_EQ(c.app.getReal("SVC.JUMP.TUNE"), 500.0f);
}

TEST_F(Values, IntegerBooleanAndStringWrites) {
  auto t = as("service");
  EXPECT_EQ(t->client.write(h("SVC.COUNT.IN"), Value::integer(11)), 2);
  EXPECT_EQ(t->client.write(h("SVC.COUNT.IN"), Value::integer(-1)), 2);
  EXPECT_EQ(t->client.write(h("SVC.COUNT.IN"), Value::integer(7)), 0);
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 7);

  Value seven = Value::boolean(true);
  seven.word = 7;
  EXPECT_EQ(t->client.write(h("SVC.FLAG.IN"), seven), 0);
  EXPECT_EQ(*static_cast<BoolWord*>(HmiDataVals[handleIndex(h("SVC.FLAG.IN"))].value), 1);

  // Texts are kept to 38 characters, as the partner keeps them, and always end in NUL.
  const std::string longest(38, 'x');
  EXPECT_EQ(t->client.write(h("SVC.LABEL.IN"), Value::string(longest)), 0);
  EXPECT_EQ(c.app.getText("SVC.LABEL.IN"), longest);
  EXPECT_EQ(t->client.write(h("SVC.LABEL.IN"), Value::string(std::string(60, 'y'))), 0);
  EXPECT_EQ(c.app.getText("SVC.LABEL.IN"), std::string(38, 'y'));
  EXPECT_EQ(static_cast<const char*>(HmiDataVals[handleIndex(h("SVC.LABEL.IN"))].value)[39], '\0');
  EXPECT_EQ(t->client.write(h("SVC.LABEL.IN"), Value::string("ok")), 0);
  EXPECT_EQ(c.app.getText("SVC.LABEL.IN"), "ok");
  EXPECT_EQ(t->client.writeByName("SVC.COUNT.IN", Value::integer(3)), 0);
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 3);
  EXPECT_EQ(t->client.writeByName("SVC.NOPE.IN", Value::integer(3)), -2);
}

// A text written on the system controller reaches its partner as it is kept: the five messages
// carry it first character first, as the partner's receive takes them, and the partner keeps no
// more than 38 characters of it, so neither does the writer.
TEST_F(Values, AWrittenTextReachesThePartnerAsItIsKept) {
  auto t = as("service");
  char* kept = static_cast<char*>(HmiDataVals[handleIndex(h("SVC.LABEL.IN"))].value);
  const struct {
    std::string written, kept;
  } cases[] = {
      {"Hello world", "Hello world"},
      {std::string(38, 'p'), std::string(38, 'p')},
      {std::string(39, 'q'), std::string(38, 'q')},
  };
  for (const auto& k : cases) {
    support::PartnerInService partner;
    ASSERT_EQ(t->client.write(h("SVC.LABEL.IN"), Value::string(k.written)), 0);
    EXPECT_EQ(std::string(kept), k.kept);
    const std::string local(kept, kStoreStringBytes);
    std::memset(kept, 'x', kStoreStringBytes);
    partner.deliver();
    EXPECT_EQ(std::string(kept, kStoreStringBytes), local) << k.written;
  }
}

// Block outputs are writeable items, but this application forces none: a write that would change
// one is refused and changes nothing; one of the value it holds is answered and logged, with the
// empty name the touch routine leaves.
std::vector<std::string> olcLines;
std::int32_t logOlc(const char* text) {
  olcLines.emplace_back(text);
  return 0;
}

TEST_F(Values, AnOutputIsNotForcedFromOutside) {
  c.emu.addSymbol("QMLogOLCMsg", reinterpret_cast<void*>(&logOlc));
  olcLines.clear();
  auto t = as("service");
  const auto* time = static_cast<const TimeValue*>(HmiDataVals[handleIndex(h("SVC.HOURS.A_TO_T"))].value);
  const TimeValue before = *time;
  EXPECT_EQ(t->client.write(h("SVC.HOURS.A_TO_T"), Value::time(before.sec + 3600, 250000)), kZqNotWritable);
  EXPECT_EQ(time->sec, before.sec);
  EXPECT_EQ(time->usec, before.usec);
  c.app.setReal("SVC.DOUBLE.ADD", 0.005f);
  EXPECT_EQ(t->client.write(h("SVC.DOUBLE.ADD"), Value::real(0.01f)), kZqNotWritable);
  EXPECT_EQ(c.app.getReal("SVC.DOUBLE.ADD"), 0.005f);
  EXPECT_TRUE(olcLines.empty());

  EXPECT_EQ(t->client.write(h("SVC.DOUBLE.ADD"), Value::real(0.005f)), 0);
  EXPECT_EQ(olcLines, (std::vector<std::string>{"Writeable Output -  was set to 0.005000"}));
}

// A signal of a sheet not written yet starts with its listed value and is written like a real
// without a range: any finite value, within the step while the control runs.
TEST_F(Values, ASignalOfAnUnwrittenSheetIsWritable) {
  auto t = as("service");
  EXPECT_EQ(c.app.getReal("PLANT.LIMIT.A_NAME"), 101.0f);
  const struct {
    const char* what;
    float written;
    std::int32_t stepPermissive;
    int status;
  } cases[] = {
      {"a step", 105.0f, 0, 0},
      {"beyond the step", 30.0f, 0, 3},
      {"with the permissive, far below", 30.0f, 1, 0},
      {"with the permissive, far above", 1e6f, 1, 0},
      {"not a number", std::nanf(""), 1, 2},
  };
  float present = 101.0f;
  for (const auto& k : cases) {
    _SYS_INFO_A_STEP_PER = k.stepPermissive;
    EXPECT_EQ(t->client.writeByName("PLANT.LIMIT.A_NAME", Value::real(k.written)), k.status) << k.what;
    if (k.status == 0) present = k.written;
    EXPECT_EQ(c.app.getReal("PLANT.LIMIT.A_NAME"), present) << k.what;
  }
  _SYS_INFO_A_STEP_PER = 0;
}

TEST_F(Values, BatchesAnswerEachItem) {
  auto t = as("service");
  std::vector<std::uint8_t> read{0x28};
  svc::put32(read, h("SVC.COUNT.IN"));
  svc::put32(read, 0);
  svc::put32(read, h("SVC.FLAG.IN"));
  read.push_back(0xAA);  // fewer than 4 bytes: not an item
  EXPECT_EQ(t->client.request(read)->payload, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 5, 1, 0, 0}));

  std::vector<std::uint8_t> write{0x29};
  svc::put32(write, h("SVC.COUNT.IN"));
  write.push_back(svc::kInt);
  svc::put32(write, 9);
  svc::put32(write, h("SVC.COUNT.IN"));
  write.push_back(svc::kInt);
  svc::put32(write, 99);
  svc::put32(write, h("SVC.FLAG.IN"));
  write.push_back(svc::kBool);  // its value is missing
  EXPECT_EQ(t->client.request(write)->payload, (std::vector<std::uint8_t>{0, 0, 2, 1}));
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 9);
}

TEST_F(Values, TheChangeTokenExcludesTheOthersUntilItIsReleased) {
  auto a = as("tech");
  auto b = as("tech");
  EXPECT_EQ(a->client.write(h("SVC.TOKEN.IN"), Value::boolean(true)), 0);
  EXPECT_EQ(b->client.write(h("SVC.COUNT.IN"), Value::integer(1)), 4);
  EXPECT_EQ(b->client.write(h("SVC.TOKEN.IN"), Value::boolean(false)), 4);
  EXPECT_EQ(a->client.write(h("SVC.COUNT.IN"), Value::integer(2)), 0);
  // A connection opened meanwhile starts excluded.
  auto late = as("tech");
  EXPECT_EQ(late->client.write(h("SVC.COUNT.IN"), Value::integer(3)), 4);
  EXPECT_EQ(a->client.write(h("SVC.TOKEN.IN"), Value::boolean(false)), 0);
  EXPECT_EQ(b->client.write(h("SVC.COUNT.IN"), Value::integer(4)), 0);
  EXPECT_EQ(late->client.write(h("SVC.COUNT.IN"), Value::integer(5)), 0);
  // A level-15 session takes the token from its holder.
  EXPECT_EQ(a->client.write(h("SVC.TOKEN.IN"), Value::boolean(true)), 0);
  auto boss = as("boss");
  EXPECT_EQ(boss->client.write(h("SVC.COUNT.IN"), Value::integer(6)), 4);
  EXPECT_EQ(boss->client.write(h("SVC.TOKEN.IN"), Value::boolean(true)), 0);
  EXPECT_EQ(a->client.write(h("SVC.COUNT.IN"), Value::integer(7)), 4);
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 5);
}

TEST_F(Values, SaveShutdownAndResetFollowLevelsPermissivesAndTheToken) {
  auto engineer = as("engineer");
  auto service = as("service");
  EXPECT_EQ(engineer->client.request({0x10})->status, 254);
  EXPECT_EQ(service->client.request({0x10})->status, 1);  // the outputs run
  _SYS_INFO_LOCK_PER = 0;
  EXPECT_EQ(service->client.request({0x11})->status, 1);
  _SYS_INFO_LOCK_PER = 1;
  // Excluded by the token: no save, no shutdown.
  EXPECT_EQ(engineer->client.write(h("SVC.TOKEN.IN"), Value::boolean(true)), 0);
  EXPECT_EQ(service->client.request({0x11})->status, 1);
  EXPECT_EQ(service->client.save(), 254);
  EXPECT_EQ(_ZQCommandUpdateEE, 0u);
  EXPECT_EQ(IoLockRequested, 0u);
  EXPECT_EQ(engineer->client.write(h("SVC.TOKEN.IN"), Value::boolean(false)), 0);
  EXPECT_EQ(engineer->client.save(), 0);
  EXPECT_EQ(_ZQCommandUpdateEE, 1u);
  EXPECT_EQ(service->client.request({0x11})->status, 0);
  EXPECT_EQ(IoLockRequested, 1u);

  // Locked outputs: the control reports stopped, and a reset waits for the next connect request.
  _SYS_INFO_C_PWD = 1;
  EXPECT_EQ(service->client.request({0x12})->payload, (std::vector<std::uint8_t>{0, 1}));
  const std::int32_t before = HeadEvent;
  EXPECT_EQ(service->client.request({0x10})->status, 0);
  EXPECT_EQ(HeadEvent, before);
  auto next = c.tool();  // its connect request runs the reset, once
  EXPECT_EQ(HeadEvent, (before + 1) % kAppEventRingSize);
  EXPECT_STREQ(EventSharedMem[before].text, "Resetting Control");
  EXPECT_EQ(ResetControlRequested, 0);
  auto another = c.tool();
  EXPECT_EQ(HeadEvent, (before + 1) % kAppEventRingSize);
}

TEST_F(Values, IdentifiersFollowTheirLevels) {
  char target[128];
  vx::QMGetTargetName(target);
  auto viewer = as("viewer");
  auto engineer = as("engineer");
  auto service = as("service");
  std::string text;
  EXPECT_EQ(viewer->client.identifier(0x57, &text), 0);
  EXPECT_EQ(text, "Vornbox");
  EXPECT_EQ(viewer->client.identifier(0x51, &text), 0);
  EXPECT_EQ(text, "RTOS " + std::string(OSVersionNumber));
  EXPECT_EQ(viewer->client.identifier(0x55, &text), 0);
  EXPECT_EQ(text, "Dflt Config ID");

  std::vector<std::uint8_t> setConfig{0x56};
  svc::putString(setConfig, std::string(40, 'c'));
  EXPECT_EQ(viewer->client.request(setConfig)->status, 254);
  EXPECT_EQ(engineer->client.request(setConfig)->status, 0);
  EXPECT_EQ(viewer->client.identifier(0x55, &text), 0);
  EXPECT_EQ(text, std::string(31, 'c'));

  std::vector<std::uint8_t> setControl{0x53};
  svc::putString(setControl, "Unit 7");
  EXPECT_EQ(engineer->client.request(setControl)->status, 254);
  EXPECT_EQ(service->client.request(setControl)->status, 0);
  EXPECT_EQ(viewer->client.identifier(0x52, &text), 0);
  EXPECT_EQ(text, "Unit 7");
  std::vector<std::uint8_t> remove{0x53};
  svc::putString(remove, "!Delete Identifier");
  EXPECT_EQ(service->client.request(remove)->status, 0);
  EXPECT_EQ(viewer->client.identifier(0x52, &text), 0);
  EXPECT_EQ(text, target);
  EXPECT_STREQ(ram_ControlID, "Dflt Control ID");
}

// The application identifier: the application name with its revision letter, a blank and the
// coder date; the EE file's build date names the same time in its weekday form.
TEST_F(Values, TheApplicationIdentifierCarriesTheCoderDate) {
  std::string text;
  EXPECT_EQ(c.tool()->client.identifier(0x54, &text), 0);
  EXPECT_EQ(text, std::string("6402-1183_a ") + _CdrDate);
  std::tm t{};
  int used = 0;
  ASSERT_EQ(std::sscanf(_CdrDate, "%4d-%2d-%2d %2d.%2d.%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                        &t.tm_sec, &used),
            6)
      << _CdrDate;
  EXPECT_EQ(used, 19) << _CdrDate;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  const std::time_t at = timegm(&t);
  std::tm utc{};
  gmtime_r(&at, &utc);
  char weekday[40];
  std::strftime(weekday, sizeof weekday, "%a %b %e %H:%M:%S %Y", &utc);
  EXPECT_STREQ(_uvMOEDATE, weekday);
}

}  // namespace
