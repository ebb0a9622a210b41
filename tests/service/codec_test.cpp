// The payload codec: byte order, strings cut to what fits, values taken from short requests.
#include <gtest/gtest.h>

#include <string>

#include "service/ZqDataTypeIO.h"
#include "tests/service/memory_port.h"

namespace {

// Drives the codec through a rig::MemoryPort, so no link or controller is needed. Each test
// presets the request bytes in input, calls install(), then checks the returned values or the
// bytes gathered in output. install() has to come before the first codec call, because it points
// the codec's port hooks at this test's arrays. Reads advance one shared position, so successive
// extractions continue where the last one stopped.
TEST(Codec, IntegersAreBigEndian) {
  rig::MemoryPort p;
  p.input = {0x12, 0x34, 0x12, 0x34, 0x56, 0x78};
  p.install();
  EXPECT_EQ(ZqExtractUint16(), 0x1234);
  EXPECT_EQ(ZqExtractUint32(), 0x12345678u);
  EXPECT_EQ(ZqExtractUint8(), 0);  // nothing past the request
  ZqInsertUint16(0xABCD);
  ZqInsertUint32(0x01020304);
  EXPECT_EQ(p.output, (std::vector<std::uint8_t>{0xAB, 0xCD, 1, 2, 3, 4}));
}

TEST(Codec, StringsAreCutToTheRoomAndAlwaysEnded) {
  const struct {
    const char* text;
    std::size_t room;
    std::vector<std::uint8_t> out;
  } cases[] = {
      {"", 10, {0}},
      {"abcdef", 3, {'a', 'b', 0}},
      {"abc", 10, {'a', 'b', 'c', 0}},
  };
  for (const auto& k : cases) {
    rig::MemoryPort p;
    p.room = k.room;
    p.install();
    ZqInsertString(k.text);
    EXPECT_EQ(p.output, k.out) << k.text;
  }
}

TEST(Codec, StringValuesKeep127CharactersAndConsumeTheRest) {
  rig::MemoryPort p;
  const std::string exact(127, 'e'), longer(200, 'l');
  p.input.assign(exact.begin(), exact.end());
  p.input.push_back(0);
  p.input.insert(p.input.end(), longer.begin(), longer.end());
  p.input.push_back(0);
  p.input.push_back(0x42);
  p.install();
  ZqValue v{};
  v.kind = kKindString;
  ASSERT_EQ(GetValue(&v, 0), 0);
  EXPECT_EQ(std::string(v.text), exact);
  // The second text starts right after the first one's NUL. Storing 127 of its 200 characters must
  // still consume all 200 and the NUL, or the 0x42 check below would read an 'l'.
  ASSERT_EQ(GetValue(&v, 0), 0);
  EXPECT_EQ(std::string(v.text), longer.substr(0, 127));
  EXPECT_EQ(ZqExtractUint8(), 0x42);
  // A text without its NUL is a short request.
  p.input = {'a', 'b'};
  // Replacing input leaves the read position at its old place past the end, so it is rewound by
  // hand.
  p.read = 0;
  EXPECT_EQ(GetValue(&v, 0), 1);
}

TEST(Codec, FixedSizeValuesNeedAllTheirBytes) {
  const struct {
    std::uint32_t kind;
    std::size_t bytes;
  } cases[] = {{kKindBool, 1}, {kKindInt, 4}, {kKindReal, 4}, {kKindTime, 8}, {kKindWord, 4}, {kKindStringHash, 4}};
  for (const auto& k : cases) {
    rig::MemoryPort p;
    p.input.assign(k.bytes - 1, 0x11);
    p.install();
    ZqValue v{};
    v.kind = k.kind;
    EXPECT_EQ(GetValue(&v, 0), 1) << k.kind;
    p.input.push_back(0x22);
    // The position is not rewound after the refusal, so success here also shows that a short
    // request consumes nothing: a 4-byte kind refused at 3 bytes needs all 4 still unread.
    EXPECT_EQ(GetValue(&v, 0), 0) << k.kind;
  }
}

TEST(Codec, SizesOfValues) {
  ZqValue text{};
  text.kind = kKindString;
  const std::string t39(39, 't');
  text.text = t39.c_str();
  // 39 characters plus the terminating NUL.
  EXPECT_EQ(SizeOfValue(&text), 40);
  ZqValue item{};
  item.kind = kKindLatchItem;
  EXPECT_EQ(SizeOfValue(&item), 10);
  ZqValue time{};
  time.kind = kKindTime;
  EXPECT_EQ(SizeOfValue(&time), 8);
  ZqValue other{};
  other.kind = 7;
  EXPECT_EQ(SizeOfValue(&other), 0);
}

}  // namespace
