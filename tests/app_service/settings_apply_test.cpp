// A unit's settings applied from a file with `svc apply`, as a commissioning engineer applies them:
// a good file written in the configuration window and saved; a refused one, whether by the tool's
// checks or by a unit that cannot enter configuration mode, leaves the stored settings as they were.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/eefile.h"
#include "executive/masterclock.h"
#include "executive/ttytask.h"
#include "image/disksim.h"
#include "image/kernel_core.h"
#include "service/Quenport.h"
#include "tests/application/app_clock.h"
#include "tests/image/disk_fixture.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

using namespace appclock;

AppHarness* plantApp = nullptr;
// How the platform restarts the control when the I/O lock request ends: by releasing the lock, or
// by restarting the application, which ends the service connections. Either way the settings come
// anew from the stored ones.
bool restartEndsConnections = false;
int servicePort = 0;
// An accounts file the restart takes in place of the accounts before it ("": they stay).
std::string accountsAtRestart;

// The restart as vornbox makes it, the service started again on its port where it was closed.
void restartControlAsThePlatform() {
  if (restartEndsConnections) static_cast<void>(QuenportClose());
  if (!accountsAtRestart.empty()) {
    std::string error;
    EXPECT_TRUE(vx::loadAccounts(accountsAtRestart, &error)) << error;
  }
  eeLoadAtStart();
  if (restartEndsConnections) {
    vx::kernelOrNull()->cfg.portMap[666] = servicePort;
    static_cast<void>(InitializeQuenport(1, 0, 1, 7, 11));
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
  }
  _SYS_INFO_C_PWD = 0;
}

// What the master clock exchanges with the platform each tick, as far as configuration mode
// needs it: the I/O lock in, the lock and save requests and the lock permissive out.
void exchangeLockWords(const bool*) {
  plantApp->setBool("_MASTER._SYS_INFO.C_PWD", _SYS_INFO_C_PWD != 0);
  _SYS_INFO_LOCK_PER = plantApp->getBool("CALMODE.CALPERM.B_NAME") ? 1 : 0;
  _SYS_INFO_UPDATE_EE = plantApp->getBool("MASTER.EE_UPDATE.B_NAME") ? 1 : 0;
  _SYS_INFO_LOCK_IO = plantApp->getBool("MASTER.IOLOCK_CMD.B_NAME") ? 1 : 0;
}

// A unit at a standstill whose controller runs on its own: the groups as the master clock releases
// them, the housekeeping task with its saves into the EE file and its I/O lock on the main sheet's
// request, and the platform's lock, which a restart of control releases. The EE file starts fresh.
// The tool outside paces the controller at twice the wall clock: it may stall 11 s between requests
// before the controller drops its connection as idle.
struct RunningUnit : ::testing::Test {
  rig::Controller c{2.0, {}, ""};
  std::filesystem::path ee = std::filesystem::path(rig::config().appDir) / (std::string(uvAppName) + ".ee");
  std::string file = support::ownTempPath("unit_settings");
  vx::TASK_ID plant = 0, housekeeping = 0;
  int settleMs = 3000;  // past the power-up period and the save it asks for

  void SetUp() override {
    rig::installAccounts();
    std::filesystem::remove(ee);
    eeLoadAtStart();
    ttyTaskCalls = {[] {}, kTtyTaskDefaultCalls.saveTunables, [](std::uint32_t, std::uint32_t) {},
                    [] { _SYS_INFO_C_PWD = 1; }, restartControlAsThePlatform, [] {}};
    servicePort = c.port();
    plantApp = &c.app;
    c.app.setTickHook(exchangeLockWords);
    plant = c.emu.spawn("plant", 30, [this] {
      for (;;) {
        c.app.runTicks(1);
        QMOS_SleepMillisec(5);
      }
    });
    housekeeping = c.emu.spawn("housekeeping", 60, [] {
      TtyLatches latches;
      for (;;) {
        QMOS_SleepMillisec(400);
        ttytaskPass(latches);
      }
    });
    QMOS_SleepMillisec(settleMs);
  }
  void TearDown() override {
    stop();
    c.app.setTickHook(nullptr);
    ttyTaskCalls = kTtyTaskDefaultCalls;
    restartEndsConnections = false;
    if (!accountsAtRestart.empty()) std::filesystem::remove(accountsAtRestart);
    accountsAtRestart.clear();
    vx::disksim::setRoom(-1);
    _SYS_INFO_C_PWD = 0;
    std::filesystem::remove(file);
    vx::clearAccounts();
  }
  void stop() {
    if (plant != 0) vx::taskDelete(plant);
    if (housekeeping != 0) vx::taskDelete(housekeeping);
    plant = housekeeping = 0;
  }

  // With no user, the tool does not log in.
  support::CommandRun apply(const std::string& user, const std::string& password, const std::string& lines) {
    std::ofstream(file) << lines;
    return svcTool("--port " + std::to_string(c.port()) + (user.empty() ? "" : " --user " + user) + " apply '" +
                       file + "'",
                   "SVC_PASSWORD=" + password);
  }
  std::string stored() const { return disk_fixture::hostRead(ee); }
  // A power cycle: the store back to its start values, the saved images cleared, the EE file loaded.
  void restart() {
    stop();
    c.app.reset();
    for (const EeInitEntry* e = _eeinittab; e->type != kEeEnd; ++e)
      if (e->saved != nullptr && eeFieldBytes(e->type) > 0)
        std::memset(e->saved, 0, static_cast<std::size_t>(eeFieldBytes(e->type)));
    eeLoadAtStart();
  }
};

const char kSpeeds[] =
    "# The unit's speeds (rpm) and its name\n"
    "CNFG_SETPT.CONFIG_A.IN_1 4400    # overspeed test limit\n"
    "CNFG_SETPT.CONFIG_A.IN_2 4000\n"
    "CNFG_SETPT.CONFIG_A.IN_3 3500    # given again below: the last value is the one saved\n"
    "\n"
    "CNFG_SETPT.CONFIG_A.IN_3 3780\n"
    "CNFG_SETPT.CONFIG_A.IN_5 3000\n"
    "CNFG_SETPT.CONFIG_B.IN_1 1\n"
    "TUTORIAL.I_TUNABLE.IN -20000\n"
    "TUTORIAL.S_TUNABLE.IN \"Unit 7 east\"\n";

struct GoodFile : RunningUnit, ::testing::WithParamInterface<bool> {};

// The speed entries jump further than a running unit's step allows: they go in through the
// configuration window, where the lists take them, and the saved file brings them back after a
// restart. A setting given twice is written twice, and the last value is the one in force, saved
// and read back. Whether the restart of control on leaving ends the connection or not, the tool
// sees the configuration through.
TEST_P(GoodFile, IsWrittenInTheConfigurationWindowAndSaved) {
  restartEndsConnections = GetParam();
  const support::CommandRun outside = svcTool("--port " + std::to_string(c.port()) +
                                                  " --user service write CNFG_SETPT.CONFIG_A.IN_2 4000",
                                              "SVC_PASSWORD=s3rvice");
  EXPECT_NE(outside.out.find("step too large"), std::string::npos) << outside.out;

  const support::CommandRun r = apply("service", "s3rvice", kSpeeds);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "svc: logged in at level 11\nsvc: " + file + ": configuration window open, writing 8 settings\n" +
                       (restartEndsConnections ? "svc: " + file +
                                                     ": the control restarted; reading the settings back over a new "
                                                     "connection\n"
                                               : "") +
                       file + ": 8 settings written and saved\n");
  EXPECT_FALSE(c.app.getBool("MASTER.LOCK_IO.LATCH"));
  if (!restartEndsConnections) {
    EXPECT_FALSE(c.app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"));
  }
  const struct {
    const char* name;
    float value;
  } speeds[] = {{"CONFIG_A.LIST_1", 4400.0f}, {"CONFIG_A.LIST_2", 4000.0f}, {"CONFIG_A.LIST_3", 3780.0f},
                {"CONFIG_A.LIST_5", 3000.0f}, {"CONFIG_A.IN_2", 4000.0f}};
  for (const auto& s : speeds) EXPECT_EQ(c.app.getReal(std::string("CNFG_SETPT.") + s.name), s.value) << s.name;
  EXPECT_TRUE(c.app.getBool("CNFG_SETPT.USE_CRIT_SPD.B_NAME"));

  restart();
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_1"), 4400.0f);
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_3"), 3780.0f);
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_5"), 3000.0f);
  EXPECT_TRUE(c.app.getBool("CNFG_SETPT.CONFIG_B.IN_1"));
  EXPECT_EQ(c.app.getInt("TUTORIAL.I_TUNABLE.IN"), -20000);
  EXPECT_EQ(c.app.getText("TUTORIAL.S_TUNABLE.IN"), "Unit 7 east");
}
INSTANTIATE_TEST_SUITE_P(RestartOfControl, GoodFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EndsTheConnection" : "KeepsIt"; });

// The controller answers the save at once and saves afterwards: a save that fails for a full disk
// leaves the stored settings as they were, which the restart brings back. The tool reads every
// setting back after the restart and fails, naming the first few that differ.
TEST_P(GoodFile, ThatTheControllerCouldNotSaveFailsTheApply) {
  restartEndsConnections = GetParam();
  const std::string before = stored();
  vx::disksim::setRoom(100);
  const support::CommandRun r = apply("service", "s3rvice", kSpeeds);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("written and saved"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("svc: " + file + ": the settings read back otherwise after the restart (not saved, or changed "
                       "by the application as it started): CNFG_SETPT.CONFIG_A.IN_1 is 1100, not 4400, "
                       "CNFG_SETPT.CONFIG_A.IN_2 is 1000, not 4000, CNFG_SETPT.CONFIG_A.IN_3 is 1, not 3780 and 4 "
                       "others\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(stored(), before);
}

// A login that the controller refuses after its restart (the service's password changed with it)
// ends the apply at once with the controller's answer: each login tried again would cost it a
// password check and hold one of its connections until it idles out.
TEST_F(RunningUnit, ALoginRefusedAfterTheRestartIsNotTriedAgain) {
  restartEndsConnections = true;
  accountsAtRestart = support::ownTempPath("accounts_at_restart");
  std::ofstream(accountsAtRestart) << vx::accountLine("service", 11, "changed", vx::AccountCost::Least) << "\n";
  const support::CommandRun r = apply("service", "s3rvice", kSpeeds);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("svc: " + file + ": 8 settings written, but the new connection after the restart failed: "
                       "login: unknown account or wrong password (254); whether they were saved is not known\n"),
            std::string::npos)
      << r.out;
  std::size_t accepted = 0;
  for (std::size_t at = c.console.find("Accepted ZQ/TCP"); at != std::string::npos;
       at = c.console.find("Accepted ZQ/TCP", at + 1))
    ++accepted;
  EXPECT_EQ(accepted, 2u) << "the first connection and the one after the restart";
}

// Applied right after a start, while the power-up period holds the lists' window open before the
// platform's lock is in: the tool waits for the lock, under which alone the settings may jump.
struct AtPowerUp : RunningUnit {
  AtPowerUp() { settleMs = 400; }
};
TEST_F(AtPowerUp, TheSettingsWaitForTheLockNotJustTheWindow) {
  ASSERT_TRUE(c.app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME")) << "the power-up period";
  const support::CommandRun r = apply("service", "s3rvice", kSpeeds);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_2"), 4000.0f);
}

// Each refusal names its line and why; the EE file stays as it was, and so do the values.
TEST_F(RunningUnit, ARefusedFileLeavesTheStoredSettingsAsTheyWere) {
  const std::string before = stored();
  ASSERT_FALSE(before.empty());

  // Every line that the tool's checks refuse is told, and nothing is written.
  support::CommandRun r = apply("service", "s3rvice",
                                "CNFG_SETPT.CONFIG_A.IN_2 4000\n"
                                "CNFG_SETPT.CONFIG_A.IN_9 1.5e3\n"
                                "CNFG_SETPT.CONFIG_A.IN_55 3000\n"
                                "# the critical band's rate\n"
                                "CNFG_SETPT.CONFIG_A.IN_5 50000\n"
                                "CNFG_SETPT.CONFIG_A.IN_6 fast\n"
                                "CNFG_SETPT.CONFIG_A.LIST_2 4000\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "svc: logged in at level 11\n"
                   "svc: " + file + ":3: CNFG_SETPT.CONFIG_A.IN_55: no such name in the service interface definition\n"
                   "svc: " + file + ":5: CNFG_SETPT.CONFIG_A.IN_5: 50000 is above the maximum 20000\n"
                   "svc: " + file + ":6: CNFG_SETPT.CONFIG_A.IN_6: \"fast\" is not a number\n"
                   "svc: " + file + ":7: CNFG_SETPT.CONFIG_A.LIST_2: not writable\n"
                   "svc: " + file + ": 4 lines refused; nothing written\n");
  EXPECT_FALSE(c.app.getBool("MASTER.LOCK_IO.LATCH"));
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_2"), 1000.0f);

  // A turning turbine keeps the unit out of configuration mode.
  setTurbineSpeed(c.app, 3000.0f);
  r = apply("service", "s3rvice", kSpeeds);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("svc: " + file +
                       ": the controller did not enter configuration mode (it enters only with the turbine stopped "
                       "and shut down); nothing written\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_1"), 1100.0f);
  setTurbineSpeed(c.app, 0.0f);
  EXPECT_EQ(stored(), before);

  // A line above the level the tool signed in at, and a save above it, are refused before anything
  // is written: the controller would refuse them only once the unit is in configuration mode, with
  // the lines before written, and an account below the level of a restart could not bring it out.
  const struct {
    const char* user;  // "": no login, level 0
    const char* password;
    const char* lines;
    std::string refusals;
  } belowTheirLevel[] = {
      {"engineer", "save-it",
       "CNFG_SETPT.CONFIG_A.IN_2 4000\n"
       "IFACE_MODE.I_ENUM.IN 2\n"
       "CNFG_SETPT.CONFIG_A.IN_3 3780\n",
       "svc: logged in at level 7\n"
       "svc: " + file + ":2: IFACE_MODE.I_ENUM.IN: needs level 11, signed in at 7\n"
       "svc: " + file + ": 1 line refused; nothing written\n"},
      {"tech", "tune-it",
       "CNFG_SETPT.CONFIG_B.IN_1 1\n"
       "CNFG_SETPT.CONFIG_A.IN_2 4000\n",
       "svc: logged in at level 2\n"
       "svc: " + file + ":2: CNFG_SETPT.CONFIG_A.IN_2: needs level 3, signed in at 2\n"
       "svc: " + file + ": saving the settings needs level 7, signed in at 2\n"
       "svc: " + file + ": 1 line refused; nothing written\n"},
      {"", "", "TUTORIAL.I_TUNABLE.IN -20000\n",
       "svc: " + file + ": saving the settings needs level 7, signed in at 0; nothing written\n"},
  };
  for (const auto& k : belowTheirLevel) {
    r = apply(k.user, k.password, k.lines);
    EXPECT_EQ(r.status, 1) << k.lines;
    EXPECT_EQ(r.out, k.refusals);
    EXPECT_FALSE(c.app.getBool("MASTER.LOCK_IO.LATCH")) << k.lines;
  }
  EXPECT_EQ(c.app.getReal("CNFG_SETPT.CONFIG_A.IN_2"), 1000.0f);
  EXPECT_FALSE(c.app.getBool("CNFG_SETPT.CONFIG_B.IN_1"));
  EXPECT_EQ(c.app.getInt("TUTORIAL.I_TUNABLE.IN"), 100);
  QMOS_SleepMillisec(2000);  // a save would have begun by now
  EXPECT_EQ(stored(), before);
}

}  // namespace
