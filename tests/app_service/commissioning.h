// A controller with the service tool connected and logged in as service, writing in whole steps as
// in commissioning; the accounts and the step setting are put back when it ends.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "executive/runwords.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"

namespace rig {

struct Commissioning {
  Controller c{0.0, {}, ""};
  std::unique_ptr<Tool> t;

  Commissioning() {
    installAccounts();
    _SYS_INFO_A_STEP_PER = 1;
    t = c.tool();
    std::uint8_t level = 0;
    EXPECT_EQ(t->client.login("service", "s3rvice", &level), 0);
  }
  ~Commissioning() {
    t.reset();
    _SYS_INFO_A_STEP_PER = 0;
    vx::clearAccounts();
  }
  Commissioning(const Commissioning&) = delete;
  Commissioning& operator=(const Commissioning&) = delete;
};

}  // namespace rig
