// The controller's Modbus map against a third-party master (libmodbus) over Modbus TCP: port 2
// enabled, unit id 2. The tables' lengths and the transport's limits, the holding registers and
// the command inhibit, and the supervision of the three ports.
#include <errno.h>
#include <modbus/modbus.h>
#include <unistd.h>


#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "data/varlookup.h"
#include "modbus/scan_tcp.h"
#include "tests/application/speed_settings.h"
#include "tests/support/board_rig.h"
#include "tests/support/command.h"
#include "tests/support/loopback.h"

namespace {

using namespace board;

const std::string kMap = "MOD.MOD1.";

// Put back after the rig has stopped the port tasks and deleted the devices.
struct TcpDevicesOff {
  ~TcpDevicesOff() {
    for (int d = 1; d < ndevs; ++d) static_cast<void>(QMIO_devBindStatus(d, nullptr, nullptr));
    QMIO_devRegisterDriver(DevFamily::Tcp, DevDriver{});
  }
};

template <class T>
T* word(const std::string& name) {
  char type = 0;
  void* address = nullptr;
  return get_dbug_address(name.c_str(), &type, 0, &address, nullptr) == kLookupFound ? static_cast<T*>(address)
                                                                                     : nullptr;
}

struct ModbusMap : ::testing::Test {
  TcpDevicesOff off;
  // Paced while the master is connected: it talks in real time.
  BoardRig rig{RigOptions{.simulatorLink = true, .pacing = 1.0}};
  vx::TASK_ID server = 0;
  int hostPort = -1;

  void SetUp() override {
    // A commissioned unit, whose power-up ends without a configuration error.
    commissionSpeeds(rig.app());
    setStartMode(rig.app(), 2);
    // What start-up does after the blocks' start: the Ethernet devices, their numbers and status
    // words, and the TCP server.
    QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
    for (int d : {2, 3, 5}) static_cast<void>(QMIO_devInit(d));
    const struct {
      int device;
      const char* block;
      const char* number;
    } ports[] = {{2, "CNFG_ETHER.NETADDR_1", "TCP_P"}, {5, "CNFG_ETHER.NETADDR_2", "TCP_P"},
                 {4, "CNFG_ETHER.PORT_5001", "UDP_P"}, {6, "CNFG_ETHER.PORT_5002", "UDP_P"}};
    for (const auto& p : ports) {
      const std::string block = p.block;
      rig.setInt(block + "." + p.number, p.device);
      static_cast<void>(QMIO_devBindStatus(p.device, word<std::int32_t>(block + ".P_STATUS"), word<std::int32_t>(block + ".FAULT")));
    }
    for (int d : {2, 5}) *devtab[d].intStatus = kPortNoConnection;
    server = QMOS_CreateProcess(scan_tcp, 8192, 40, "scan_tcp", 0);
    auto* listener = static_cast<SockPortRecord*>(*devtab[3].pram);
    QMOS_SleepMillisec(1100);  // the listener opens a second after the start
    hostPort = listener != nullptr && listener->socket >= 0 ? boundPort(listener->socket) : -1;
    ASSERT_GT(hostPort, 0);
  }
  // Port 2 used, its writes enabled and selected for remote control; Modbus on.
  void enablePort2() {
    rig.setBool("C_COMM.C1.IN", true);
    rig.setBool("CNFG_COMMS.LINK2_USED.IN", true);
    rig.setBool("CNFG_COMMS.PORT2_WRT_ENBL.IN", true);
    rig.setBool("RMT_LOCAL.MOD2_ENB.IN", true);
  }
  // The power-up messages cleared: the commands are no longer inhibited.
  void pastPowerUp() {
    ASSERT_GE(rig.passesUntil(kR160, 400, [&] { return rig.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY"); }), 0);
  }

  // One connection for the whole test: the port holds a connection its master has dropped until
  // its time-out, and takes no other meanwhile.
  modbus_t* master = nullptr;
  template <class Work>
  void asMaster(Work work) {
    vx::runOffCpu([&] {
      if (master == nullptr) {
        master = modbus_new_tcp("127.0.0.1", hostPort);
        modbus_set_slave(master, 2);
        modbus_set_response_timeout(master, 60, 0);  // a bound no host reaches: replies come in virtual time
        ASSERT_EQ(modbus_connect(master), 0);
      }
      work(master);
    });
  }
  // The master's side of the connection closed; the next asMaster connects again.
  void dropConnection() {
    vx::runOffCpu([&] {
      modbus_close(master);
      modbus_free(master);
    });
    master = nullptr;
  }
  void TearDown() override {
    if (master != nullptr) dropConnection();
    if (server > 0) static_cast<void>(QMOS_KillProcess(server));
  }
};

// A refused request: the exception it answered (0 when it was served).
int exceptionOf(int result) {
  if (result >= 0) return 0;
  return errno >= int{MODBUS_ENOBASE} ? errno - int{MODBUS_ENOBASE} : -errno;
}

TEST_F(ModbusMap, ServesItsFourTablesUpToTheirEndsAndTheTransportsLimits) {
  enablePort2();
  rig.setBool(kMap + "BR_V_52", true);
  rig.passes(kR160, 5);  // the port task takes its device
  QMOS_SleepMillisec(2100);
  std::vector<std::uint8_t> bits(1889), discretes(585);
  std::vector<std::uint16_t> regs(265), holding(9);
  struct Read {
    const char* what;
    int result, expected;
  };
  std::vector<Read> reads;
  asMaster([&](modbus_t* ctx) {
    reads = {
        {"125 coils", modbus_read_bits(ctx, 0, 125, bits.data()), 125},
        {"585 discrete inputs", modbus_read_input_bits(ctx, 0, 585, discretes.data()), 585},
        {"265 input registers (118 at a time)", modbus_read_input_registers(ctx, 0, 118, regs.data()), 118},
        {"", modbus_read_input_registers(ctx, 118, 118, regs.data() + 118), 118},
        {"", modbus_read_input_registers(ctx, 236, 29, regs.data() + 236), 29},
        {"9 holding registers", modbus_read_registers(ctx, 0, 9, holding.data()), 9},
    };
    // The exception each answers (a braced list runs its calls in order, each read before the next).
    const Read refused[] = {
        {"coil 126", exceptionOf(modbus_read_bits(ctx, 125, 1, bits.data())), 2},
        {"discrete input 586", exceptionOf(modbus_read_input_bits(ctx, 585, 1, bits.data())), 2},
        {"input register 266", exceptionOf(modbus_read_input_registers(ctx, 265, 1, regs.data())), 2},
        {"holding register 10", exceptionOf(modbus_read_registers(ctx, 9, 1, regs.data())), 2},
        {"119 input registers", exceptionOf(modbus_read_input_registers(ctx, 0, 119, regs.data())), 3},
        {"119 holding registers", exceptionOf(modbus_read_registers(ctx, 0, 119, regs.data())), 3},
        {"1889 coils", exceptionOf(modbus_read_bits(ctx, 0, 1889, bits.data())), 3},
        {"1889 discrete inputs", exceptionOf(modbus_read_input_bits(ctx, 0, 1889, bits.data())), 3},
    };
    reads.insert(reads.end(), std::begin(refused), std::end(refused));
  });
  for (const Read& r : reads) EXPECT_EQ(r.result, r.expected) << r.what;
  EXPECT_EQ(discretes[51], 1) << "the tunable discrete input 52";
  EXPECT_EQ(discretes[228], 0) << "the tunable discrete input 229";
}

// A scripted master: mbpoll numbers the items from 1 as the sheet does.
TEST_F(ModbusMap, MbpollReadsTheDiscreteInputsByItemNumber) {
  if (::access("/usr/bin/mbpoll", X_OK) != 0) GTEST_SKIP() << "mbpoll is not installed";
  enablePort2();
  rig.setBool(kMap + "BR_V_52", true);
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  std::string out;
  vx::runOffCpu([&] {
    out = support::runCommand("/usr/bin/mbpoll -m tcp -a 2 -t 1 -r 51 -c 2 -1 -p " + std::to_string(hostPort) +
                              " 127.0.0.1 2>&1")
              .out;
  });
  EXPECT_NE(out.find("[52]: \t1"), std::string::npos) << out;
  EXPECT_NE(out.find("[51]: \t0"), std::string::npos) << out;
}

TEST_F(ModbusMap, HoldingRegistersAreSignedTimesTheirMultiplierUntilTheCommandsAreInhibited) {
  enablePort2();
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  // Before the power-up messages clear (as while a configuration error is latched) a written set
  // point is taken back at the next pass, and the reads go on.
  ASSERT_FALSE(rig.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY"));
  std::uint16_t held = 1, input = 0;
  asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_register(ctx, 0, 5), 1); });
  rig.passes(kR160, 1);
  asMaster([&](modbus_t* ctx) {
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, &held), 1);
    EXPECT_EQ(modbus_read_input_registers(ctx, 0, 1, &input), 1);
  });
  EXPECT_EQ(held, 0);
  EXPECT_FLOAT_EQ(rig.getReal(kMap + "AW_V_1"), 0.0f);
  pastPowerUp();
  rig.setReal(kMap + "AW_M_1", 2.5f);
  rig.setReal(kMap + "AW_M_5", 0.01f);
  asMaster([&](modbus_t* ctx) {
    EXPECT_EQ(modbus_write_register(ctx, 0, 0xFFFF), 1);
    EXPECT_EQ(modbus_write_register(ctx, 4, 350), 1);
    EXPECT_EQ(modbus_write_bit(ctx, 0, 1), 1);
  });
  rig.passes(kR160, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kMap + "AW_V_1"), -2.5f);
  EXPECT_FLOAT_EQ(rig.getReal(kMap + "AW_V_5"), 350 * 0.01f);
  EXPECT_TRUE(rig.getBool(kMap + "BW_V_1"));

  // Held by the tunable: what stands and what is written next is cleared at the next pass, and
  // the reads go on.
  rig.setBool("MOD.OR_INI.IN_1", true);
  rig.passes(kR160, 1);
  std::vector<std::uint16_t> holding(9, 1);
  int inputRead = 0;
  asMaster([&](modbus_t* ctx) {
    EXPECT_EQ(modbus_read_registers(ctx, 0, 9, holding.data()), 9);
    EXPECT_EQ(modbus_write_register(ctx, 0, 100), 1);
    inputRead = modbus_read_input_registers(ctx, 0, 1, &input);
  });
  EXPECT_EQ(holding, std::vector<std::uint16_t>(9, 0));
  EXPECT_EQ(inputRead, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kMap + "AW_V_1"), 0.0f);
  EXPECT_FALSE(rig.getBool(kMap + "BW_V_1"));
  rig.passes(kR160, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kMap + "AW_V_1"), 0.0f);
  asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_read_registers(ctx, 0, 1, holding.data()), 1); });
  EXPECT_EQ(holding[0], 0);
}

TEST_F(ModbusMap, SilentPortsFallIntoLinkErrorJustPastTheirTimeOut) {
  enablePort2();
  // Ports 1 and 3 never hear a request: past 10 s of 0.16 s passes, not at 10 s.
  const int start = rig.app().passes(kR160);
  const int due = appclock::timerPasses(10.0f, 0.16f);
  ASSERT_EQ(start, 0);
  ASSERT_EQ(due, 63);
  std::uint16_t value = 0;
  while (rig.app().passes(kR160) - start < due - 1) {
    rig.passes(kR160, 1);
    // Port 2 polled now and then, so that it stays alive.
    if ((rig.app().passes(kR160) - start) % 20 == 0)
      asMaster([&](modbus_t* ctx) { modbus_read_input_registers(ctx, 0, 1, &value); });
  }
  EXPECT_FALSE(rig.getBool(kMap + "LNK_ERR_1"));
  EXPECT_FALSE(rig.getBool(kMap + "LNK_ERR_3"));
  rig.passes(kR160, 1);
  EXPECT_TRUE(rig.getBool(kMap + "LNK_ERR_1"));
  EXPECT_TRUE(rig.getBool(kMap + "LNK_ERR_3"));
  EXPECT_FALSE(rig.getBool(kMap + "LNK_ERR_2"));
}

// Ports 1 and 3 are silent from the start; a command written on port 2 stands while port 2 is
// alive. Once port 2 falls silent too the command is dropped, and stays dropped when it returns.
TEST_F(ModbusMap, CommandsAreDroppedOnlyWhenAllThreePortsAreSilent) {
  enablePort2();
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  pastPowerUp();
  asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, 0, 1), 1); });
  rig.passes(kR160, 1);
  ASSERT_TRUE(rig.getBool(kMap + "BW_V_1"));
  auto othersSilent = [&] { return rig.getBool(kMap + "LNK_ERR_1") && rig.getBool(kMap + "LNK_ERR_3"); };
  ASSERT_GE(rig.passesUntil(kR160, 80, othersSilent), 0);
  EXPECT_FALSE(rig.getBool(kMap + "LNK_ERR_2"));
  EXPECT_TRUE(rig.getBool(kMap + "BW_V_1"));

  ASSERT_GE(rig.passesUntil(kR160, 80, [&] { return rig.getBool(kMap + "LNK_ERR_2"); }), 0);
  EXPECT_FALSE(rig.getBool(kMap + "BW_V_1"));
  // The port closed the silent connection at its time-out: the master connects again.
  dropConnection();
  std::uint8_t coil = 1;
  asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_read_bits(ctx, 0, 1, &coil), 1); });
  rig.passes(kR160, 1);
  EXPECT_FALSE(rig.getBool(kMap + "LNK_ERR_2"));
  EXPECT_EQ(coil, 0);
  EXPECT_FALSE(rig.getBool(kMap + "BW_V_1"));
}

// Port 2 in use, selected and allowed to write, its master falling silent past the port's time-out
// (2 s here): the link error raises "ALM_047 Mod Comm Link #2 Failed", which stays, and withdraws
// the port's writes one pass later; once the master polls again the writes come back one pass
// after the link.
TEST_F(ModbusMap, ASilentPortTwoAlarmsAndLosesItsWritesOnePassAfterItsLinkFails) {
  enablePort2();
  rig.write("MOD.MOD1.TIME_OUT_2", 2.0f);
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  std::uint16_t value = 0;
  const auto poll = [&] { asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_read_input_registers(ctx, 0, 1, &value), 1); }); };
  poll();
  rig.passes(kR160, 1);
  ASSERT_FALSE(rig.getBool(kMap + "LNK_ERR_2"));
  ASSERT_TRUE(rig.getBool("MOD.PORT2_ENBL_WRT.AND"));
  ASSERT_FALSE(rig.getBool("ALARMS.ANY.SEL_47"));

  ASSERT_GE(rig.passesUntil(kR160, 40, [&] { return rig.getBool(kMap + "LNK_ERR_2"); }), 0);
  EXPECT_TRUE(rig.getBool("MOD_LNK_STAT.LNK2_ERR.AND"));
  EXPECT_TRUE(rig.getBool("MOD.PORT2_ENBL_WRT.AND")) << "the pass the link fails";
  rig.passes(kR160, 1);
  EXPECT_FALSE(rig.getBool("MOD.PORT2_ENBL_WRT.AND"));
  EXPECT_GE(rig.passesUntil(kR40, 8, [&] { return rig.getBool("ALARMS.ANY.SEL_47"); }), 0);

  // The port closed the silent connection at its time-out: the master connects again.
  dropConnection();
  poll();
  rig.passes(kR160, 1);
  EXPECT_FALSE(rig.getBool(kMap + "LNK_ERR_2"));
  EXPECT_FALSE(rig.getBool("MOD.PORT2_ENBL_WRT.AND")) << "the pass the link returns";
  rig.passes(kR160, 1);
  EXPECT_TRUE(rig.getBool("MOD.PORT2_ENBL_WRT.AND"));
  EXPECT_TRUE(rig.getBool("ALARMS.ANY.SEL_47")) << "latched until reset";
}

TEST_F(ModbusMap, ExceptionsCountAsServedAndAsErrorsUntilAReset) {
  enablePort2();
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  std::uint16_t value = 0;
  // 10 requests answered with an exception among 1,000: each counts as served and as an error.
  asMaster([&](modbus_t* ctx) {
    const std::uint16_t one = 1;
    std::uint16_t back = 0;
    for (int k = 0; k < 1000; ++k) {
      if (k % 100 == 0)
        modbus_write_and_read_registers(ctx, 0, 1, &one, 0, 1, &back);  // no such function here
      else
        modbus_read_input_registers(ctx, 0, 1, &value);
    }
  });
  rig.passes(kR160, 1);
  EXPECT_NEAR(rig.getReal(kMap + "ERR_PCT_2"), 0.990f, 0.001f);
  EXPECT_EQ(rig.getInt(kMap + "ERR_NUM_2"), 1);
  EXPECT_TRUE(rig.getBool(kMap + "EX_ERR_2"));

  // The service tool's reset, once the power-up pulse that shares its one-shot is over.
  ASSERT_GE(rig.passesUntil(kR80, 400, [&] { return !rig.getBool("RESET.RST_OR.OR"); }), 0);
  EXPECT_TRUE(rig.getBool(kMap + "EX_ERR_2"));
  rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
  EXPECT_GE(rig.passesUntil(kR160, 10, [&] { return !rig.getBool(kMap + "EX_ERR_2"); }), 0);
  EXPECT_EQ(rig.getInt(kMap + "ERR_NUM_2"), 0);
}

// Coils written while the unit was remote, then the unit taken local, where the master's writes
// are answered but not taken: the master withdraws its coil meanwhile (a raise; the local
// selection of coil 40, which has done its work), and the operator selects remote again. The
// withdrawn coil must not act again then - nor keep or send the unit back to local. A link kept
// on in local takes its master's writes all along.
TEST_F(ModbusMap, ACoilWithdrawnWhileLocalDoesNotActAgainBackInRemote) {
  enablePort2();
  rig.setBool("CNFG_OPERATE.CONFIG_B.IN_16", true);
  rig.setBool("CNFG_OPERATE.CONFIG_B.LIST_16", true);
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  pastPowerUp();
  const struct {
    const char* what;
    int coil;            // numbered from 1
    bool byOperator;     // local selected by the operator, else by the coil itself
    bool linkKeptOn;     // port 2 keeps its writes in local
    std::uint8_t whileLocal;  // the coil as the master reads it back while local
  } cases[] = {{"raise held, operator selects local", 10, true, false, 0},
               {"master selects local and releases it", 40, false, false, 0},
               {"raise held, link kept on in local", 10, true, true, 1}};
  std::uint8_t read = 9;
  const auto readCoil = [&](int coil) {
    read = 9;
    asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_read_bits(ctx, coil - 1, 1, &read), 1); });
    return read;
  };
  const auto remote = [&] { return rig.getBool("RMT_LOCAL.REMOTE_MODE.B_NAME"); };
  // Until done, the master polling meanwhile so that its link stays alive.
  const auto until = [&](auto done, int passes = 20) {
    for (int i = 0; i < passes; ++i) {
      rig.passes(kR160, 1);
      if (done()) return true;
      if (i % 5 == 4) static_cast<void>(readCoil(1));
    }
    return false;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string command = "MOD_BW.BW_CMD.SEL_" + std::to_string(c.coil);
    rig.setBool("RMT_LOCAL.MOD2_ENB.IN", c.linkKeptOn);
    rig.passes(kR160, 2);
    ASSERT_TRUE(remote());
    asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, c.coil - 1, 1), 1); });
    if (c.byOperator) rig.write("RMT_LOCAL.LOCAL_ENBL.IN", true);
    ASSERT_TRUE(until([&] { return !remote(); }));
    if (c.byOperator) rig.write("RMT_LOCAL.LOCAL_ENBL.IN", false);
    rig.passes(kR160, 3);
    EXPECT_EQ(readCoil(c.coil), c.whileLocal) << "while local";
    asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, c.coil - 1, 0), 1) << "the withdrawal answered"; });
    rig.passes(kR160, 3);

    rig.write("RMT_LOCAL.RMT_ENBL.IN", true);
    ASSERT_TRUE(until(remote));
    rig.write("RMT_LOCAL.RMT_ENBL.IN", false);
    // Past the second in which a newly enabled link's commands are held off.
    bool acted = false;
    static_cast<void>(until(
        [&] {
          acted = acted || rig.getBool(command);
          return false;
        },
        15));
    EXPECT_FALSE(acted) << command;
    EXPECT_TRUE(remote());
    EXPECT_EQ(readCoil(c.coil), 0);
  }
}

// Coil 51 switches the Modbus latches of the eight remote relays on; written back to 0, it leaves
// them on, each offering its relay function 36.
TEST_F(ModbusMap, CoilFiftyOneLeavesTheEightRemoteRelayLatchesOn) {
  enablePort2();
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  pastPowerUp();
  const auto latch = [](int r) {
    return (r <= 5 ? std::string("ZN5_BO") : "ZN" + std::to_string(r) + "_BO") + ".RELAY_" + std::to_string(r) + ".LATCH";
  };
  ASSERT_FALSE(rig.svcFlag(latch(1)));
  asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, 50, 1), 1); });
  ASSERT_GE(rig.passesUntil(kR80, 10, [&] { return rig.getBool("MOD_BW.BW_CMD.SEL_51"); }), 0);
  asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, 50, 0), 1); });
  ASSERT_GE(rig.passesUntil(kR80, 10, [&] { return !rig.getBool("MOD_BW.BW_CMD.SEL_51"); }), 0);
  rig.passes(kR80, 2);
  for (int r = 1; r <= 8; ++r) {
    EXPECT_TRUE(rig.svcFlag(latch(r))) << r;
    EXPECT_TRUE(rig.svcFlag("ZN5_BO.MOD_RELAY" + std::to_string(r) + "_ON.OR")) << r;
  }
}

// The speed set point written in holding register 1 and shown in input register 60 (the target
// it gives, within the governor's range). A value beyond what the entry takes (-10 .. 20000 rpm)
// shows clamped; the next value written is still taken, after the write delay or on the go coil
// 17, as it is after an ordinary one.
TEST_F(ModbusMap, ASpeedSetPointBeyondItsRangeLeavesTheNextOneFree) {
  enablePort2();
  rig.passes(kR160, 2);
  QMOS_SleepMillisec(2100);
  pastPowerUp();
  const struct {
    int written;
    std::uint16_t shown;  // 3780 the maximum governor; 1000 the first idle, the lowest while stopped
    int next;
    bool byGo;
  } cases[] = {{3300, 3300, 3100, false}, {25000, 3780, 3100, false}, {-100, 1000, 3200, true}};
  std::uint16_t target = 0;
  // Polled meanwhile, or the port would fall silent into its link alarm.
  const auto passes = [&](int n) {
    for (int i = 0; i < n; i += 5) {
      rig.passes(kR160, 5);
      asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_read_input_registers(ctx, 59, 1, &target), 1); });
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_register(ctx, 0, static_cast<std::uint16_t>(c.written)), 1); });
    passes(25);  // past the 2 s write delay and the 1 s acceptance pulse it starts
    EXPECT_EQ(target, c.shown);
    asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_register(ctx, 0, static_cast<std::uint16_t>(c.next)), 1); });
    if (c.byGo) {
      asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, 16, 1), 1); });
      passes(5);  // short of the write delay
      asMaster([&](modbus_t* ctx) { EXPECT_EQ(modbus_write_bit(ctx, 16, 0), 1); });
    } else {
      passes(20);
    }
    EXPECT_EQ(target, c.next) << (c.byGo ? "on the go coil" : "after the write delay");
  }
}

}  // namespace
