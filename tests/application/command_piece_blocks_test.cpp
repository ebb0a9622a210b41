// The small blocks the 80 ms command piece computes for other sheets: the contact, keypad and
// automatic reset sources, the ratio limiter's in-use delay behind the steam-map alarm, and the
// simulator and demonstration enables.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

constexpr int kResetContact = 2;  // the contact function "reset"

// Contact commands not selected, as the remote/local logic would have it, held over its pieces.
AppHarness* contactsApp = nullptr;
void ignoreContacts(int group, int) {
  if (group == kR160) contactsApp->setBool("RMT_LOCAL.SEL_CONT.B_SW", false);
}

// The reset contact closed for 3 s gives one 1 s pulse; the remote/local reset passes it only
// while contact commands are accepted. The idle pulse timer shows its whole second left, and none
// from the pulse on until the contact opens and re-arms it.
TEST(CommandPiece, TheResetContactGivesOneSecondPulseWhileContactsAreAccepted) {
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "contacts accepted" : "contacts not accepted");
    AppHarness app;
    contactsApp = &app;
    if (accepted) {
      acceptContacts(app);
    } else {
      app.setPieceHook(ignoreContacts);
    }
    setContact(app, kResetContact, false);
    runPasses(app, kR160, 4);
    ASSERT_EQ(app.getBool("RMT_LOCAL.SEL_CONT.B_SW"), accepted);
    ASSERT_EQ(app.getInt("RESET.RESET_DI.R_TIME"), 1);

    setContact(app, kResetContact, true);
    int pulse = 0, forwarded = 0;
    bool started = false;
    for (int n = 0; n < 38; ++n) {  // 3 s of 80 ms passes
      runPasses(app, kR80, 1);
      const bool on = app.getBool("RESET.RESET_DI.ONE_SHOT");
      started = started || on;
      pulse += on ? 1 : 0;
      forwarded += app.getBool("RESET.RMT_LCL_RS.AND") ? 1 : 0;
      if (started) {
        EXPECT_EQ(app.getInt("RESET.RESET_DI.R_TIME"), 0) << "pass " << n;
      }
    }
    EXPECT_EQ(pulse, 13);  // 13 steps of 0.08 s reach 1.04 s
    EXPECT_EQ(forwarded, accepted ? pulse : 0);

    setContact(app, kResetContact, false);
    runPasses(app, kR80, 3);
    EXPECT_EQ(app.getInt("RESET.RESET_DI.R_TIME"), 1) << "re-armed";
    app.setPieceHook(nullptr);
    contactsApp = nullptr;
  }
}

// A pulse action gives one pass per rise of its input; a reset standing at the rise swallows it,
// and its fall later gives nothing while the input stays up.
TEST(CommandPiece, TheKeypadResetIsOnePassPerPressAndItsBlockSwallowsAPress) {
  AppHarness app;
  const std::string key = "VORNTARN_IO.KEYPAD_TARN.RESET";
  const std::string pulse = "RESET.RST_KEYPAD.B_ACTION";
  runPasses(app, kR80, 2);

  app.setBool(key, true);
  EXPECT_EQ(passesWith(app, kR80, 10, pulse), 1);
  app.setBool(key, false);
  runPasses(app, kR80, 2);

  app.setBool("RESET.RST_KEYPAD.RST_1", true);
  app.setBool(key, true);
  EXPECT_EQ(passesWith(app, kR80, 3, pulse), 0);
  app.setBool("RESET.RST_KEYPAD.RST_1", false);
  EXPECT_EQ(passesWith(app, kR80, 5, pulse), 0) << "the press that came while blocked is spent";
}

// The synchronizer link's error-log clear, held: a 2 s automatic-reset pulse, once, and from it a
// single pass of reset request unless that request is blocked.
TEST(CommandPiece, TheAutomaticLinkResetIsOneTwoSecondPulseAndOneResetRequest) {
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "blocked" : "free");
    AppHarness app;
    app.setBool("RESET.RST_OPC.RST_2", blocked);
    runPasses(app, kR160, 2);
    app.setBool("IFACE_PXLR2.ARST_OR.IN_2", true);
    int pulse = 0, request = 0;
    for (int n = 0; n < 60; ++n) {
      runPasses(app, kR80, 1);
      pulse += app.getBool("IFACE_PXLR2.AUTORST_COMMERR.ONE_SHOT") ? 1 : 0;
      request += app.getBool("RESET.RST_OPC.B_ACTION") ? 1 : 0;
    }
    EXPECT_EQ(pulse, 25);  // 25 steps of 0.08 s reach 2.0 s
    EXPECT_EQ(request, blocked ? 0 : 1);
  }
}

// The ratio limiter in use, as the 10 ms group shows it, held over the pieces that recompute it.
bool onRatio = false;
AppHarness* ratioApp = nullptr;
void holdOnRatio(int group, int) {
  if (group == kR10) ratioApp->setBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME", onRatio);
}

// The steam-map alarm condition needs the limiter in use for 5 s: the delay rises in the 64th 80 ms
// pass of use (63 steps reach 5.04 s), so 63 passes of use leave it down. The pass count starts
// where the delay first counts down, whatever the exchange's lag, which is the same both ways.
TEST(CommandPiece, TheSteamMapAlarmWaitsForFiveSecondsOfRatioLimiting) {
  AppHarness app;
  ratioApp = &app;
  onRatio = false;
  app.setPieceHook(holdOnRatio);
  app.setBool("IFACE_OUT_RATIO.MAP_LIMITD.B_NAME", true);
  app.setBool("ALM_LOGIC.MAPLIM_ALM.IN_1", true);
  runPasses(app, kR80, 4);

  onRatio = true;
  runPasses(app, kR80, 63);
  onRatio = false;
  EXPECT_EQ(passesWith(app, kR80, 10, "ALM_LOGIC.ON_RATLIM_DLY.DELAY"), 0) << "63 passes are short";

  onRatio = true;
  int seen = 0, rose = 0;
  for (int n = 0; n < 80 && rose == 0; ++n) {
    runPasses(app, kR80, 1);
    if (seen == 0 && app.getInt("ALM_LOGIC.ON_RATLIM_DLY.R_TIME") > 0) seen = n + 1;
    if (app.getBool("ALM_LOGIC.ON_RATLIM_DLY.DELAY")) {
      rose = n + 1;
      EXPECT_TRUE(app.getBool("ALM_LOGIC.MAPLIM_ALM.AND"));
    }
  }
  ASSERT_GT(seen, 0);
  EXPECT_EQ(rose - seen + 1, 64);

  app.setBool("ALM_LOGIC.MAPLIM_ALM.IN_1", false);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("ALM_LOGIC.MAPLIM_ALM.AND")) << "the alarm is an option";
  app.setPieceHook(nullptr);
  ratioApp = nullptr;
}

// Simulation is switched on by its command only while none of its resets stands; leaving it ends
// the demonstration, which can be had only inside it.
TEST(CommandPiece, SimulationNeedsItsCommandFreeOfResetsAndTakesTheDemonstrationAlong) {
  AppHarness app;
  const std::string sim = "SPEED_SIM.ENA_SIM.B_ACTION";
  const std::string demo = "UNIT_DEMO1.DEMO_MODE.B_NAME";
  app.setInt("IFACE_MODE.LOCAL_LVL.IN_2", 0);  // no display logged in: simulation permitted
  runPasses(app, kR160, 20);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  ASSERT_TRUE(app.getBool("IFACE_MODE.SIM_PERM.B_NAME"));

  app.setBool("SPEED_SIM.ENA_SIM.RST_2", true);
  serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_1");
  runPasses(app, kR80, 20);  // past the command's 1 s hold
  app.setBool("SPEED_SIM.ENA_SIM.RST_2", false);
  runPasses(app, kR80, 3);
  EXPECT_FALSE(app.getBool(sim)) << "a command held off by the reset does not act later";

  serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_1");
  runPasses(app, kR80, 20);
  EXPECT_TRUE(app.getBool(sim)) << "latched beyond the command's hold";
  serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_3");
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(demo));

  serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_2");
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(sim));
  EXPECT_FALSE(app.getBool(demo));
}

}  // namespace
