// The host program serving its Modbus map to third-party masters: libmodbus and mbpoll over
// Modbus TCP, unit id 2, on the controller's port 502 moved to a free host port. Port 2 is
// enabled from the EE file, as an installation keeps it, since one of its settings is a stored
// flag that the service tool does not offer.
#include <errno.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/eefile.h"
#include "data/varlookup.h"
#include "tests/support/command.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/program.h"

namespace {

// The byte offset of a persistent variable's field in an EE file, or -1 when it is not kept.
std::int64_t eeOffsetOf(const std::string& file, const std::string& name) {
  void* address = nullptr;
  if (get_dbug_address(name.c_str(), nullptr, 0, &address, nullptr) != kLookupFound) return -1;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The body follows the two heading lines.
  const std::size_t first = bytes.find('\n');
  const std::size_t second = first == std::string::npos ? first : bytes.find('\n', first + 1);
  if (second == std::string::npos) return -1;
  std::int64_t at = static_cast<std::int64_t>(second) + 1;
  for (const EeInitEntry* e = _eeinittab; e->type != kEeEnd; ++e) {
    if (e->live == address) return at;
    at += eeFieldBytes(e->type);
  }
  return -1;
}

// A refused request: the exception it answered (0 when it was served).
int exceptionOf(int result) {
  if (result >= 0) return 0;
  return errno >= int{MODBUS_ENOBASE} ? errno - int{MODBUS_ENOBASE} : -errno;
}

TEST(VornboxModbus, ThirdPartyMastersReadEveryTableOfTheMap) {
  const std::string appDir = support::ownTempPath("vornbox_modbus_apps");
  std::filesystem::remove_all(appDir);
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);

  // A first start writes the EE file of this build; port 2's settings are then put in it.
  {
    const support::CommandRun first =
        support::runCommand("'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --port-map 502=" + std::to_string(port) +
                            " --app-dir '" + appDir + "' 2>&1 </dev/null");
    ASSERT_EQ(first.status, 0) << first.out;
  }
  std::string ee;
  for (const auto& entry : std::filesystem::directory_iterator(appDir))
    if (entry.path().extension() == ".ee") ee = entry.path().string();
  ASSERT_FALSE(ee.empty());
  // The port keeps a connection its master has dropped until the port's time-out: a short one
  // lets the second master on soon after the first has gone.
  const struct {
    const char* name;
    std::uint32_t word;  // as the file holds it, big-endian
  } settings[] = {{"C_COMM.C1.IN", 1},
                  {"CNFG_COMMS.LINK2_USED.IN", 1},
                  {"CNFG_COMMS.PORT2_WRT_ENBL.IN", 1},
                  {"RMT_LOCAL.MOD2_ENB.IN", 1},
                  {"MOD.MOD1.TIME_OUT_2", std::bit_cast<std::uint32_t>(1.0f)}};
  for (const auto& setting : settings) {
    const std::int64_t at = eeOffsetOf(ee, setting.name);
    ASSERT_GT(at, 0) << setting.name << " is not kept in the EE file";
    std::fstream f(ee, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    const char bytes[4] = {static_cast<char>(setting.word >> 24), static_cast<char>(setting.word >> 16),
                           static_cast<char>(setting.word >> 8), static_cast<char>(setting.word)};
    f.write(bytes, sizeof bytes);
    ASSERT_TRUE(f.good()) << setting.name;
  }

  vornboxtest::Program vornbox({"--virtual-time", "--port-map", "502=" + std::to_string(port), "--app-dir", appDir});
  ASSERT_TRUE(vornbox.started());
  ASSERT_TRUE(vornbox.waitFor("application state 9 Application is running")) << vornbox.out();
  EXPECT_EQ(vornbox.out().find("Creating new save-file"), std::string::npos) << vornbox.out();

  // The listener opens a second after the start: one connection attempt at each second the
  // program reports, refused until then.
  std::unique_ptr<modbus_t, void (*)(modbus_t*)> context(modbus_new_tcp("127.0.0.1", port), [](modbus_t* m) {
    modbus_close(m);
    modbus_free(m);
  });
  modbus_t* master = context.get();
  ASSERT_NE(master, nullptr);
  modbus_set_slave(master, 2);
  modbus_set_response_timeout(master, 60, 0);  // a bound no host reaches: replies come in virtual time
  bool connected = false;
  int second = 1;
  for (; !connected && second <= 10; ++second) {
    ASSERT_TRUE(vornbox.waitFor("vornbox: " + std::to_string(second) + "s state")) << vornbox.out();
    connected = modbus_connect(master) == 0;
  }
  ASSERT_TRUE(connected) << vornbox.out();

  std::vector<std::uint8_t> bits(585);
  std::vector<std::uint16_t> regs(265);
  struct Read {
    const char* what;
    int result, expected;
  };
  // A braced list runs its calls in order, each read before the next.
  const Read reads[] = {
      {"125 coils", modbus_read_bits(master, 0, 125, bits.data()), 125},
      {"585 discrete inputs", modbus_read_input_bits(master, 0, 585, bits.data()), 585},
      {"input registers 1-118", modbus_read_input_registers(master, 0, 118, regs.data()), 118},
      {"input registers 119-236", modbus_read_input_registers(master, 118, 118, regs.data()), 118},
      {"input registers 237-265", modbus_read_input_registers(master, 236, 29, regs.data()), 29},
      {"9 holding registers", modbus_read_registers(master, 0, 9, regs.data()), 9},
      {"input register 266 (exception)", exceptionOf(modbus_read_input_registers(master, 265, 1, regs.data())), 2},
  };
  context.reset();
  for (const Read& r : reads) EXPECT_EQ(r.result, r.expected) << r.what;

  // A scripted master on the same port, once the port has seen the first master go: each try
  // at the next second the program reports. mbpoll numbers the registers from 1.
  if (::access("/usr/bin/mbpoll", X_OK) == 0) {
    const int from = second;
    support::CommandRun poll;
    for (; second <= from + 5; ++second) {
      ASSERT_TRUE(vornbox.waitFor("vornbox: " + std::to_string(second) + "s state")) << vornbox.out();
      poll = support::runCommand("/usr/bin/mbpoll -m tcp -a 2 -t 4 -r 1 -c 9 -1 -o 3 -p " + std::to_string(port) +
                                 " 127.0.0.1 2>&1 </dev/null");
      if (poll.status == 0) break;
    }
    EXPECT_EQ(poll.status, 0) << poll.out;
    EXPECT_NE(poll.out.find("[9]: \t"), std::string::npos) << poll.out;
  }
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  std::filesystem::remove_all(appDir);
}

}  // namespace
