// A controller with the service tool connected and logged in as service, writing in whole steps as
// in commissioning; the accounts and the step setting are put back when it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  // A boolean written and a value read by full name, as the tool writes and reads them.
  void write(const std::string& name, bool on) {
    EXPECT_EQ(t->client.writeByName(name, svc::Value::boolean(on)), 0) << name;
  }
  float read(const std::string& name) {
    svc::Value v;
    EXPECT_EQ(t->client.readByName(name, &v), 0) << name;
    return v.kind == svc::kReal ? v.asReal() : static_cast<float>(static_cast<std::int32_t>(v.word));
  }
  Commissioning(const Commissioning&) = delete;
  Commissioning& operator=(const Commissioning&) = delete;
};

}  // namespace rig
