// The contact-input disable of the local/remote selection, and the auxiliary controller's enable
// commands from its contacts, from Modbus and from the fixed inputs (160 ms).
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(ContactInputDisable, FollowsTheRemoteModeOnePassLateUnlessContactsAreKept) {
  AppHarness app;
  const struct {
    bool remoteSelected, keepContacts, ignored;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
  for (const auto& c : cases) {
    app.setBool("RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B", c.remoteSelected);
    app.setBool("S_LCL_RMT.S2.IN", c.keepContacts);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool("REMOTE.REMOTE.B_NAME"), c.ignored) << c.remoteSelected << c.keepContacts;
    EXPECT_EQ(app.getBool("IFACE_IN_AUX.REMOTE.B_NAME"), c.ignored) << c.remoteSelected << c.keepContacts;
  }
}

// The contact functions of the auxiliary controller's enable and its remote set-point enable.
constexpr int kAuxEnable = 24;
constexpr int kRemoteAuxEnable = 25;
constexpr const char* kRemoteContact = "remote set-point enable contact";

struct AuxEnable : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    setOption(app, "CNFG_AUX.CONFIG_B", 4, true);
    app.setBool("RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B", true);  // contacts count
    runPasses(app, kR160, 1);
  }
  int pulses(const std::string& action, int passes) { return passesWith(app, kR160, passes, action); }
  void request(const std::string& name, bool on) {
    if (name == kRemoteContact)
      contacts::setContact(app, kRemoteAuxEnable, on);
    else
      app.setBool(name, on);
  }
};

// An edge of the enable contact while contact commands are ignored is lost, also when they count
// again with the contact still closed; the next closing gives one pulse.
TEST_F(AuxEnable, ContactEdgeDuringRemoteIsLost) {
  contacts::selectRemote(app, false);
  contacts::setContact(app, kAuxEnable, true);
  EXPECT_EQ(pulses("AUX_ENBL.BI_ON.B_ACTION", 4), 0);
  contacts::selectRemote(app, true);
  EXPECT_EQ(pulses("AUX_ENBL.BI_ON.B_ACTION", 4), 0);
  contacts::setContact(app, kAuxEnable, false);
  EXPECT_EQ(pulses("AUX_ENBL.BI_OFF.B_ACTION", 4), 1);
  contacts::setContact(app, kAuxEnable, true);
  EXPECT_EQ(pulses("AUX_ENBL.BI_ON.B_ACTION", 4), 1);
  EXPECT_EQ(app.getReal("AUX_CTRL.THRESH_SW.A_SW"), 100.0f);
}

// Each enable request held for several passes gives a single enable command, and none while the
// auxiliary function is no enabled controller. The remote set-point contact enables only while
// no controller channel is the enable contact (function 24).
TEST_F(AuxEnable, OnePulsePerRequest) {
  setOption(app, "CNFG_AUX.CONFIG_B", 1, true);
  setOption(app, "CNFG_AUX.CONFIG_B", 7, true);
  const struct {
    const char* request;
    int channel3Function;
    bool enabledController;
    int expected;
  } cases[] = {
      {"MOD_BW.BW_CMD.SEL_31", 1, true, 1},
      {"IFACE_IN_AUX.AUX_ENB.IN", 1, true, 1},
      {"AUX_ENBL.OR_ENABLE.IN_5", 1, true, 1},
      {kRemoteContact, 1, true, 1},
      {kRemoteContact, kAuxEnable, true, 0},
      {"MOD_BW.BW_CMD.SEL_31", 1, false, 0},
  };
  for (const auto& c : cases) {
    contacts::setFunction(app, 3, c.channel3Function);
    setOption(app, "CNFG_AUX.CONFIG_B", 4, c.enabledController);
    runPasses(app, kR160, 2);
    request(c.request, true);
    EXPECT_EQ(pulses("AUX_ENBL.PLS_ON.B_ACTION", 6), c.expected) << c.request << " " << c.channel3Function;
    request(c.request, false);
  }
  EXPECT_EQ(app.getReal("AUX_CTRL.THRESH_SW.A_SW"), 10.0f);
}

}  // namespace
