// Every request code end to end over TCP, as a fresh connection (level 0) sees it.
#include <fstream>

#include "image/accounts.h"
#include "image/identity.h"
#include "data/byteorder.h"
#include "tests/service/rig.h"

namespace {

using Octets = std::vector<std::uint8_t>;

// The terminating NUL is part of what travels: text("X") is 58 00. A name sent without it is
// answered with status 1, as a case below shows.
Octets text(const char* s) {
  Octets b(s, s + std::strlen(s));
  b.push_back(0);
  return b;
}
// The first operand is a copy, so calls nest to lay out a request field by field: code, handle,
// then the rest.
Octets cat(Octets a, const Octets& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// High byte first, whatever the host's order: 12345 (0x3039) becomes 00 00 30 39.
Octets u32(std::uint32_t v) {
  Octets b(4);
  be::put32(b.data(), v);
  return b;
}

// Each test gets a controller of its own, whose constructor waits for the listener, so a tool can
// connect at once.
class Requests : public ::testing::Test {
 protected:
  rig::Controller c;
};

TEST_F(Requests, EveryRequestCodeAnswersAsAFreshConnectionExpects) {
  char target[128];
  vx::QMGetTargetName(target);
  // The first 0x00 is the status, the second is code 0x00 itself. A listed code can still be
  // answered with 255, as 0x21 and 0x45 are below.
  Octets supported{0x00, 0x00, 0x01, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
                   0x2A, 0x2B, 0x44, 0x45, 0x47, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x60, 0x61, 0x62};
  // A 0x2B request whose last field is 0 gets the size instead of bytes, even with 12345 in the
  // field before it.
  Octets sidSize = cat(cat({0x00}, u32(SidZipSize)), u32(1));
  // The cases share one session and run in order, so none may raise its level: a login that worked
  // would change later replies of 254. The 0x62 case near the end reads the level back as 0.
  const struct {
    const char* what;
    Octets request;
    Octets reply;
  } cases[] = {
      {"ping", {0x00}, {0x00}},
      {"supported functions", {0x01}, supported},
      {"reset needs level 11", {0x10}, {254}},
      {"shutdown needs level 11", {0x11}, {254}},
      {"run status: running", {0x12}, {0x00, 0x00}},
      {"control time handle", cat({0x20}, text("_CONTROL_TIME")), {0x00, 0xC9, 0x10, 0x00, 0x00, 1, 64}},
      {"definition handle", cat({0x20}, text("__SID")), {0x00, 0xD0, 0x10, 0x00, 0x01, 1, 2}},
      {"other names have no run-time handle", cat({0x20}, text("SVC.GAIN.IN")), {1}},
      {"a name without its NUL", {0x20, 'A', 'B'}, {1}},
      {"symbol table size", {0x21}, {255}},
      {"symbol table", {0x22, 0, 0, 0, 5}, {255}},
      {"read handle 0", {0x23, 0, 0, 0, 0}, {1}},
      {"read with a short handle", {0x23, 0xF0}, {1}},
      {"control values need level 1", cat({0x23}, u32(kSidHandle)), {254}},
      {"read control time at level 0", cat({0x23}, u32(kControlTimeHandle)), {254}},
      {"latched list without items", cat(cat({0x24}, u32(0xC0C08001u)), {0, 0, 0, 0}), {2}},
      {"write without its value", cat(cat({0x25}, u32(rig::Controller::handle("SVC.GAIN.IN"))), {32, 0x42}), {1}},
      {"save needs level 7", {0x26}, {254}},
      {"array write to handle 0 eats its values", {0x27, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {1}},
      {"empty batch read", {0x28}, {0}},
      {"empty batch write", {0x29}, {0}},
      {"symbol table with values", {0x2A, 0, 0, 0, 5}, {255}},
      {"definition size", cat(cat(cat({0x2B}, u32(kSidHandle)), u32(12345)), u32(0)), sidSize},
      {"definition past its end", cat(cat(cat({0x2B}, u32(kSidHandle)), u32(SidZipSize)), u32(1)), {2}},
      {"bytes of another handle", cat(cat(cat({0x2B}, u32(0xD0100000u)), u32(0)), u32(0)), {1}},
      {"begin programming", {0x44, 0, 0, 0, 0, 0, 0, 0, 0}, {4}},
      {"end programming", {0x45}, {255}},
      {"program memory", {0x47, 0, 0, 0, 0, 0, 0}, {255}},
      {"protocol", {0x50}, cat({0}, text("Quenport Classic v2.05"))},
      {"system id needs level 1", {0x51}, {254}},
      {"control id: the target name", {0x52}, cat({0}, text(target))},
      {"set control id needs level 11", cat({0x53}, text("X")), {254}},
      {"set control id without text", {0x53}, {1}},
      {"application id", {0x54}, cat({0}, text(SidApplicationIdentifier))},
      {"config id needs level 1", {0x55}, {254}},
      {"set config id needs level 7", cat({0x56}, text("X")), {254}},
      {"product id needs level 1", {0x57}, {254}},
      {"log out with any code", {0x60, 0, 1, 2, 3, 4}, {0}},
      {"no access code is stored", {0x60, 2, 1, 2, 3, 4}, {254}},
      {"short access-code login", {0x60, 2}, {1}},
      {"account login without the service", cat(cat({0x61}, text("u")), text("p")), {255}},
      {"level of the session", {0x62}, {0, 0}},
      {"unknown code", {0x99}, {255}},
  };
  auto t = c.tool();
  for (const auto& k : cases) {
    const auto r = t->client.request(k.request);
    // Stops the test, since the next lines dereference the reply.
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->channel, 1) << k.what;
    // The whole payload is compared, status byte included, so surplus bytes after a right answer
    // fail as well.
    EXPECT_EQ(r->payload, k.reply) << k.what;
  }
}

}  // namespace
