// The application's change token as two tools meet it: the tool that sets it is the only one that
// changes values until it clears it.
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/application/app_clock.h"

namespace {

TEST(ChangeTokenService, TheToolHoldingTheTokenIsTheOnlyOneThatChangesValues) {
  rig::Controller c{0.0, {}, ""};
  rig::installAccounts();
  appclock::runPasses(c.app, appclock::kR160, 2);  // the rate's entry enable reaches the write path
  const auto login = [&](const char* user, const char* password) {
    auto t = c.tool();
    std::uint8_t level = 0;
    EXPECT_EQ(t->client.login(user, password, &level), 0) << user;
    return t;
  };
  const auto holder = login("service", "s3rvice");
  const auto other = login("tech", "tune-it");
  const char* token = "IFACE_MODE.QUENPORT.LOCK_WRITE";
  const char* value = "CNFG_DRX.DRX11.QT_POSERR_OVR_IN";
  const auto stored = [&] {
    svc::Value v;
    EXPECT_EQ(holder->client.readByName(value, &v), 0);
    return v.word;
  };

  ASSERT_EQ(holder->client.writeByName(token, svc::Value::boolean(true)), 0);
  EXPECT_EQ(other->client.writeByName(value, svc::Value::boolean(true)), 4);
  EXPECT_EQ(other->client.writeByName(token, svc::Value::boolean(false)), 4);
  // A tool that connects meanwhile starts excluded.
  const auto late = login("tech", "tune-it");
  EXPECT_EQ(late->client.writeByName(value, svc::Value::boolean(true)), 4);
  EXPECT_EQ(stored(), 0u);
  EXPECT_EQ(holder->client.writeByName(value, svc::Value::boolean(true)), 0);

  ASSERT_EQ(holder->client.writeByName(token, svc::Value::boolean(false)), 0);
  EXPECT_EQ(other->client.writeByName(value, svc::Value::boolean(false)), 0);
  EXPECT_EQ(late->client.writeByName(value, svc::Value::boolean(true)), 0);
  EXPECT_EQ(stored(), 1u);
  vx::clearAccounts();
}

}  // namespace
