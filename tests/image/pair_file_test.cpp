// The pair hardware in a shared file, as two controllers' processes and a technician's tool open it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "image/pairfile.h"
#include "tests/support/tempname.h"

namespace {

using vx::pair::FilePairHardware;

// Runs `steps` while writes to files fail (the process's file-size limit at 0), as on a disk that
// takes nothing more; for ASSERT_NO_FATAL_FAILURE. The steps only keep what they saw: a failed
// check prints its message through a file too, which may be a regular one.
void withoutFileWrites(const std::function<void()>& steps) {
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  rlimit none = kept;
  none.rlim_cur = 0;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails instead of ending the process
  const bool limited = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
  if (limited) steps();
  const bool restored = !limited || ::setrlimit(RLIMIT_FSIZE, &kept) == 0;
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(limited) << "the file-size limit could not be set";
  ASSERT_TRUE(restored) << "the file-size limit could not be restored";
}

// A change the file does not take never reaches the partner: the unit that made it must not show
// it, nor tell its listeners, and a unit whose health cannot be written does not come up.
TEST(PairFile, AChangeTheFileDoesNotTakeIsNeitherShownNorTold) {
  const std::string file = support::ownTempPath("pair");
  ASSERT_TRUE(FilePairHardware::create(file, 1, 2, 0));
  FilePairHardware unit1(file, 1);
  ASSERT_TRUE(unit1.ok());
  int told = 0;
  unit1.addListener([&] { ++told; });
  bool healthyAfter = false, unit0Up = true, unit0HealthNotTaken = false;
  std::uint32_t dipAfter = 0;
  ASSERT_NO_FATAL_FAILURE(withoutFileWrites([&] {
    unit1.setHealthy(1, false);
    healthyAfter = unit1.healthy(1);
    unit1.setDip(1, 6);
    dipAfter = unit1.dip(1);
    const FilePairHardware unit0(file, 0);
    unit0Up = unit0.ok();
    unit0HealthNotTaken = unit0.healthNotTaken();
  }));
  EXPECT_TRUE(healthyAfter);
  EXPECT_EQ(dipAfter, 2u);
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(unit0Up);
  EXPECT_TRUE(unit0HealthNotTaken);
  const FilePairHardware unit1Again(file, 1);
  EXPECT_FALSE(unit1Again.ok());
  EXPECT_FALSE(unit1Again.healthNotTaken()) << "that unit runs already";
  FilePairHardware tool(file, -1);
  tool.look();
  EXPECT_EQ(tool.view().healthBits, 3u);
  EXPECT_EQ(tool.view().dip[1], 2u);

  unit1.setHealthy(1, false);
  EXPECT_FALSE(unit1.healthy(1));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(FilePairHardware(file, 0).ok());
}

// A file that is no pair file (too short, or another kind) is one the unit cannot use, not one
// that refuses the unit's health.
TEST(PairFile, AFileThatIsNoPairFileIsNotTakenForOneRefusingTheHealth) {
  const std::string file = support::ownTempPath("pair");
  for (const std::string& bytes : {std::string(), std::string(8, '\0'), std::string(256, 'x')}) {
    SCOPED_TRACE(bytes.size());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const FilePairHardware unit0(file, 0);
    EXPECT_FALSE(unit0.ok());
    EXPECT_FALSE(unit0.healthNotTaken());
  }
}

// What a look shows is the hardware's rule applied to the file, which the relay hands to both
// units: a partner that stopped loses the role also while the file takes no writes.
TEST(PairFile, ALookShowsTheRoleLeaveAStoppedUnitWhileTheFileTakesNoWrites) {
  const std::string file = support::ownTempPath("pair");
  ASSERT_TRUE(FilePairHardware::create(file, 1, 2, 0));
  FilePairHardware tool(file, -1);
  auto unit0 = std::make_unique<FilePairHardware>(file, 0);
  FilePairHardware unit1(file, 1);
  ASSERT_TRUE(unit0->ok() && unit1.ok());
  tool.look();
  ASSERT_EQ(tool.view().owner, 0);
  unit0.reset();  // its process stops

  FilePairHardware::View shown;
  ASSERT_NO_FATAL_FAILURE(withoutFileWrites([&] {
    tool.look();
    shown = tool.view();
  }));
  EXPECT_EQ(shown.owner, 1);
  EXPECT_EQ(shown.reason, 0x0002u);
  EXPECT_FALSE(shown.alive[0]);
}

}  // namespace
