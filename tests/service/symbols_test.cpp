// The symbol listings, which this application does not offer, as a descriptor that offers them
// gets them: whole records only, limits and initial values where the record has them.
#include <gtest/gtest.h>

#include <cstring>

#include "service/Quenport.h"
#include "service/ZqApiClassic.h"
#include "tests/service/memory_port.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t symbolCount() { return 3; }
// Fills a record for whatever number it is given and returns 0, so it is the caller that must stay
// within the count of 3.
std::int32_t symbolRecord(std::uint16_t number, ZqSymbolRecord* r) {
  std::snprintf(r->name, sizeof r->name, "S%u", number);
  r->handle = 0xC2F00000u + number;
  r->kind = number == 2 ? 2 : 1;
  r->attribute = 7;
  // The limits and initial value below are filled in for every number; only these flags, set for 2
  // alone, tell the listing whether to send them.
  r->hasLimits = number == 2;
  r->minimum = {kKindInt, 0, 0, nullptr, nullptr, nullptr};
  r->maximum = {kKindInt, 9, 0, nullptr, nullptr, nullptr};
  r->hasInitial = number == 2;
  r->initial = {kKindInt, 5, 0, nullptr, nullptr, nullptr};
  return 0;
}

// Serves one request from memory under the given descriptor, then puts the application's own back,
// so that no later request runs on a test's local one.
Bytes ask(const QuenportClassicDescriptor& d, const Bytes& request, std::size_t room = 4092) {
  ZqApiClassicInit(&d);
  rig::MemoryPort port;
  port.input = request;
  port.room = room;
  port.install();
  ProcessRequest();
  ZqApiClassicInit(&kApplicationDescriptor);
  return port.output;
}

TEST(Symbols, ListingsCarryWholeRecords) {
  QuenportClassicDescriptor d{};
  d.symbolCount = symbolCount;
  d.symbolRecord = symbolRecord;
  // Name with its NUL, handle high byte first, kind, attribute, then minimum 0 and maximum 9: 17
  // bytes, against 9 for S3 without limits.
  const Bytes s2plain{'S', '2', 0, 0xC2, 0xF0, 0x00, 0x02, 2, 7, 0, 0, 0, 0, 0, 0, 0, 9};
  Bytes plain{0x00, 0x00, 0x01};
  plain.insert(plain.end(), s2plain.begin(), s2plain.end());
  plain.insert(plain.end(), {'S', '3', 0, 0xC2, 0xF0, 0x00, 0x03, 1, 7});
  // First is 1, counted from zero, so the listing starts at record number 2; nine are asked for
  // and the two left come back.
  EXPECT_EQ(ask(d, {0x22, 0x00, 0x01, 0x00, 0x09}), plain);
  Bytes extended{0x00, 0x00, 0x01};
  extended.insert(extended.end(), s2plain.begin(), s2plain.end());
  extended.insert(extended.end(), {1, 4, 0, 0, 0, 5});
  EXPECT_EQ(ask(d, {0x2A, 0x00, 0x01, 0x00, 0x01}), extended);
  EXPECT_EQ(ask(d, {0x22, 0x00, 0x03, 0x00, 0x01}), Bytes{1});  // first at the total
  EXPECT_EQ(ask(d, {0x22, 0x00, 0x00, 0x00, 0x00}), Bytes{0});
  EXPECT_EQ(ask(d, {0x21}), (Bytes{0, 0, 3}));
  EXPECT_EQ(ask(d, {0x22, 0x00}), Bytes{1});  // short
  EXPECT_EQ(ask(d, {0x22, 0x00, 0x00, 0x00, 0x03}, 20), Bytes{});  // not even one record fits
  // Takes effect because each call of ask installs the descriptor anew.
  d.symbolCount = nullptr;
  EXPECT_EQ(ask(d, {0x22, 0x00, 0x00, 0x00, 0x03}), Bytes{1});
  EXPECT_EQ(ask(kApplicationDescriptor, {0x22, 0x00, 0x00, 0x00, 0x03}), Bytes{255});
}

}  // namespace
