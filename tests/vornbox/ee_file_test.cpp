// The EE file of the whole application as a fresh controller writes it: a record for every
// persistent value, and the persistent words that have no names (the fixed time constants of lags,
// the UDP ports' peer address octets) at their places among the named ones.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/appcode.h"
#include "data/byteorder.h"
#include "data/eefile.h"
#include "data/namedwords.h"
#include "data/varlookup.h"
#include "tests/support/command.h"
#include "tests/support/ee_layout.h"
#include "tests/support/tempname.h"

namespace {

void* named(const std::string& name) {
  void* address = nullptr;
  return get_dbug_address(name.c_str(), nullptr, 0, &address, nullptr) == kLookupFound ? address : nullptr;
}

// The sheet of a user-block instance ("_ub173" for the instance named "RX4_STATS.NODE1").
std::string instanceSheet(const char* instance) {
  for (std::int32_t n = 0; n < numUserBlockNames; ++n)
    if (std::strcmp(UserBlockNames[n], instance) == 0) return "_ub" + std::to_string(n + 1);
  ADD_FAILURE() << "no instance " << instance;
  return "";
}

std::uint32_t wordAt(const std::string& bytes, long at) {
  return be::get32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

TEST(VornboxEeFile, AFreshStartWritesARecordForEveryPersistentValue) {
  const std::string appDir = support::ownTempPath("vornbox_ee_apps");
  std::filesystem::remove_all(appDir);
  const support::CommandRun run =
      support::runCommand("'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --app-dir '" + appDir + "' 2>&1 </dev/null");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::filesystem::path ee = std::filesystem::path(appDir) / (std::string(uvAppName) + ".ee");
  std::ifstream in(ee, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  // The application's records by type, each beside what this build still lacks.
  int count[6] = {};
  for (const EeInitEntry* e = _eeinittab; e->type != kEeEnd; ++e) ++count[e->type];
  const struct {
    const char* type;
    int have, whole, standing;
  } rows[] = {
      {"MOEDATE", count[kEeMoeDate], 1, 0},
      {"REAL", count[kEeReal], 2307, -2},         // real tunables not yet located
      {"INTEGER", count[kEeInteger], 1265, 0},
      {"QMBOOLEAN", count[kEeBoolean], 2671, -5},  // boolean tunables not yet located
      {"QMTIMER", count[kEeTimer], 0, 0},
      {"STRNG", count[kEeString], 345, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(row.have - row.whole, row.standing) << row.type;
  // 105 + 38,800 + 12 + 192 bytes for the whole application, 4 bytes less for each value lacking.
  EXPECT_EQ(bytes.size(), 39109u - 7 * 4);

  // A lag's fixed time constant follows the tunable before it in its instance's variables.
  const std::string node1 = instanceSheet("RX4_STATS.NODE1");
  void* tau = HiddenWordOf((node1 + ".DMD_IN.LAG_TAU").c_str(), kTypeReal);
  ASSERT_NE(tau, nullptr);
  const long tauAt = support::eeFieldOffset(tau);
  EXPECT_EQ(tauAt, support::eeFieldOffset(named("RX4_STATS.NODE1.DMD_DBAND.HALF_DB")) + 4);
  EXPECT_EQ(std::bit_cast<float>(wordAt(bytes, tauAt)), 0.02f);
  // A derivative lag of an analog input keeps its written 0.
  void* aiTau = HiddenWordOf((instanceSheet("CNFG_AI.AI_01") + ".SIG_DERIV.LAG_TAU").c_str(), kTypeReal);
  ASSERT_NE(aiTau, nullptr);
  ASSERT_GT(support::eeFieldOffset(aiTau), 0);
  EXPECT_EQ(wordAt(bytes, support::eeFieldOffset(aiTau)), 0u);

  // The octets of the two ports of one sheet follow one another, each 0 as written.
  long first = -1;
  int k = 0;
  for (const char* port : {"CNFG_ETHER.PORT_5001", "CNFG_ETHER.PORT_5002"})
    for (int octet = 1; octet <= 4; ++octet, ++k) {
      const std::string name = std::string(port) + ".IP_" + std::to_string(octet);
      const long at = support::eeFieldOffset(HiddenWordOf(name.c_str(), kTypeInt));
      ASSERT_GT(at, 0) << name;
      if (first < 0) first = at;
      EXPECT_EQ(at, first + 4 * k) << name;
      EXPECT_EQ(wordAt(bytes, at), 0u) << name;
    }
  EXPECT_GT(support::eeFieldOffset(HiddenWordOf("SIM.PORT5005_TO_SIM.IP_4", kTypeInt)), 0);
}

}  // namespace
