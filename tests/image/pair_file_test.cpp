// The pair hardware in a shared file, as two controllers' processes and a technician's tool open it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "image/pairfile.h"
#include "tests/support/tempname.h"

namespace {

using vx::pair::FilePairHardware;

// Writes to files fail while it lives (the process's file-size limit at 0), as on a disk that
// takes nothing more.
class NoFileWrites {
 public:
  NoFileWrites() {
    ::getrlimit(RLIMIT_FSIZE, &kept_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails instead of ending the process
    rlimit none = kept_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileWrites() {
    ::setrlimit(RLIMIT_FSIZE, &kept_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  NoFileWrites(const NoFileWrites&) = delete;
  NoFileWrites& operator=(const NoFileWrites&) = delete;

 private:
  rlimit kept_{};
  void (*oldHandler_)(int) = nullptr;
};

// A change the file does not take never reaches the partner: the unit that made it must not show
// it, nor tell its listeners, and a unit whose health cannot be written does not come up.
TEST(PairFile, AChangeTheFileDoesNotTakeIsNeitherShownNorTold) {
  const std::string file = support::ownTempPath("pair");
  ASSERT_TRUE(FilePairHardware::create(file, 1, 2, 0));
  FilePairHardware unit1(file, 1);
  ASSERT_TRUE(unit1.ok());
  int told = 0;
  unit1.addListener([&] { ++told; });
  // What each step showed, looked at once writes work again: a failed check prints its message
  // through a file too, which may be a regular one.
  bool healthyAfter = false, unit0Up = true;
  std::uint32_t dipAfter = 0;
  {
    NoFileWrites full;
    unit1.setHealthy(1, false);
    healthyAfter = unit1.healthy(1);
    unit1.setDip(1, 6);
    dipAfter = unit1.dip(1);
    unit0Up = FilePairHardware(file, 0).ok();
  }
  EXPECT_TRUE(healthyAfter);
  EXPECT_EQ(dipAfter, 2u);
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(unit0Up);
  FilePairHardware tool(file, -1);
  tool.look();
  EXPECT_EQ(tool.view().healthBits, 3u);
  EXPECT_EQ(tool.view().dip[1], 2u);

  unit1.setHealthy(1, false);
  EXPECT_FALSE(unit1.healthy(1));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(FilePairHardware(file, 0).ok());
}

}  // namespace
