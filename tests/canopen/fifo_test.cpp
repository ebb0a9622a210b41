// The frame queues and the float helpers of PDO data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "canopen/canopen_mscan.h"
#include "canopen/fifo.h"

namespace {

// Checks a queue of four two-byte slots through opening, filling, draining, wrapping and damaged
// indices, then the float helpers byte by byte. The fixture holds the storage and the slot table
// that its queue points into, so a copy would still use the first one's memory. Its constructor
// stops at FifoInit, and writes are refused until a test calls FifoOpen.
struct SmallFifo {
  std::uint8_t storage[4 * 2] = {};
  std::uint8_t* slots[4] = {};
  FifoParams fifo;
  SmallFifo() {
    fifo.storage = storage;
    fifo.slots = slots;
    fifo.slotCount = 4;
    fifo.slotSize = 2;
    FifoInit(&fifo);
  }
};

TEST(Fifo, FourSlotsHoldThreeRecordsInOrderAcrossTheWrap) {
  SmallFifo f;
  EXPECT_EQ(FifoGetCount(&f.fifo), 0);  // never opened
  const std::uint8_t record[2] = {1, 2};
  EXPECT_EQ(FifoWrite(&f.fifo, record), -1);
  FifoOpen(&f.fifo);
  for (std::uint8_t k = 0; k < 3; ++k) {
    const std::uint8_t r[2] = {k, static_cast<std::uint8_t>(k + 10)};
    ASSERT_EQ(FifoWrite(&f.fifo, r), 0);
  }
  // The queue takes slotCount - 1 records, so the fourth write is refused although one slot is
  // free.
  EXPECT_EQ(FifoWrite(&f.fifo, record), -1);
  EXPECT_EQ(FifoGetCount(&f.fifo), 3);
  std::uint8_t out[2];
  for (std::uint8_t k = 0; k < 3; ++k) {
    ASSERT_EQ(FifoRead(&f.fifo, out), 0);
    EXPECT_EQ(out[0], k);
    EXPECT_EQ(out[1], k + 10);
  }
  // The indices now stand at 3: the next records wrap round the end of the storage.
  for (std::uint8_t k = 0; k < 2; ++k) ASSERT_EQ(FifoWrite(&f.fifo, record), 0);
  EXPECT_EQ(FifoGetCount(&f.fifo), 2);
  // Both indices stood at 3, so the writes filled slots 3 and 0 and left writeIndex at 1.
  EXPECT_LT(f.fifo.writeIndex, f.fifo.readIndex);
  static_cast<void>(FifoRead(&f.fifo, out));
  static_cast<void>(FifoRead(&f.fifo, out));
  out[0] = 0xEE;
  EXPECT_EQ(FifoRead(&f.fifo, out), -1);
  EXPECT_EQ(out[0], 0xEE);  // untouched
  static_cast<void>(FifoWrite(&f.fifo, record));
  FifoOpen(&f.fifo);  // reopening empties it
  EXPECT_EQ(FifoGetCount(&f.fifo), 0);
}

TEST(Fifo, IndicesOutOfRangeAreRefusedRatherThanFollowed) {
  SmallFifo f;
  FifoOpen(&f.fifo);
  // Only the write index is damaged, yet the read must refuse as well.
  f.fifo.writeIndex = 9;
  const std::uint8_t record[2] = {};
  EXPECT_EQ(FifoWrite(&f.fifo, record), -1);
  std::uint8_t out[2];
  EXPECT_EQ(FifoRead(&f.fifo, out), -1);
}

TEST(FloatHelpers, LeastSignificantByteFirst) {
  std::uint8_t bytes[4];
  WriteFloatToCan(bytes, 1.0f);
  // 1.0f is 0x3F800000 in IEEE single precision.
  const std::uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(std::memcmp(bytes, one, 4), 0);
  EXPECT_EQ(ReadFloatFromCan(one), 1.0f);
  WriteFloatToCan(bytes, -2.5f);
  EXPECT_EQ(ReadFloatFromCan(bytes), -2.5f);
}

}  // namespace
