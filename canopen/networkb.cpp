/*
 * Moves received PDO data from the network B buffer into the node words in two stages. Each call
 * first takes new messages into raw words, then, in certain frames, spreads the raw words over the
 * channel inputs. Raw words keep their last value, so a message taken outside a window reaches the
 * channels at the next one. Everything is written through the pointers in the node table, so a
 * block can redirect a word to its own storage.
 */
#include "canopen/networkb.h"

#include "canopen/canopen.h"
#include "executive/masterclock.h"
#include "executive/runwords.h"
#include "image/kernel.h"

namespace {

struct NodeStorage {
  BoolWord received[3];
  std::int32_t raw[3][2];
  std::int32_t channel[16];
  BoolWord commLost;
};
NodeStorage nodeStorage[kNetworkBNodes] = {};

// Points all words of a node at its private storage, so the unpacking never meets a null pointer
// before a block puts its own word in place.
RemoteNodeWords privateNodeWords(int node) {
  RemoteNodeWords w = {};
  NodeStorage& s = nodeStorage[node];
  for (int m = 0; m < 3; ++m) {
    w.received[m] = &s.received[m];
    w.raw[m][0] = &s.raw[m][0];
    w.raw[m][1] = &s.raw[m][1];
  }
  for (int c = 0; c < 16; ++c) w.channel[c] = &s.channel[c];
  w.commLost = &s.commLost;
  return w;
}

// Starts at the highest byte, so bytes 34 12 (hex) give 0x1234; count must not exceed 4.
std::uint32_t littleEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t word = 0;
  for (int i = count - 1; i >= 0; --i) word = word << 8 | bytes[i];
  return word;
}

enum class Decode { Word0, Words01, Bytes24, Bytes16 };

// Takes a slot that holds new data, with interrupts locked: the CAN receive path writes the slots
// at interrupt level.
void take(int slot, int node, int message, Decode decode) {
  RxPdoBufferEntry& e = RxPdoBufferB[slot];
  RemoteNodeWords& w = _netb_nodes[node];
  int key = vx::intLock();
  if (e.newData == 1) {
    *w.received[message] = 1;
    switch (decode) {
      case Decode::Word0: *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 4)); break;
      case Decode::Words01:
        *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 4));
        *w.raw[message][1] = static_cast<std::int32_t>(littleEndian(e.data + 4, 4));
        break;
      case Decode::Bytes24: *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 3)); break;
      case Decode::Bytes16: *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 2)); break;
    }
    // Cleared under the same lock as the copy; otherwise a message arriving between the two would
    // be marked as taken unread.
    e.newData = 0;
  }
  vx::intUnlock(key);
}

bool inWindow(std::int32_t counter, std::int32_t low, std::int32_t high) {
  return counter >= low && counter <= high;
}

// Low and high halves of a raw word into two channel inputs.
void split(RemoteNodeWords& w, int firstChannel, std::int32_t raw) {
  // Unsigned, so the high half shifts down without sign bits: 0x80001000 gives 0x1000 and 0x8000.
  auto word = static_cast<std::uint32_t>(raw);
  *w.channel[firstChannel] = static_cast<std::int32_t>(word & 0xFFFFu);
  *w.channel[firstChannel + 1] = static_cast<std::int32_t>(word >> 16);
}

// Analog node (1 or 2 at index 0 or 1): slots of messages 1, 2, 3 in that order.
void unpackAnalogNode(int node, int slot1, int slot2, int slot3) {
  RemoteNodeWords& w = _netb_nodes[node];
  take(slot1, node, 0, Decode::Word0);
  take(slot2, node, 1, Decode::Words01);
  take(slot3, node, 2, Decode::Words01);
  if (inWindow(_R20_frame_count, 1, 4)) {
    split(w, 0, *w.raw[1][0]);
    split(w, 2, *w.raw[1][1]);
    split(w, 4, *w.raw[2][0]);
    split(w, 6, *w.raw[2][1]);
  }
  // Message 1 fills channels 8 and 9, which the analog output blocks read as their readbacks.
  if (inWindow(_R20_frame_count, 1, 4)) split(w, 8, *w.raw[0][0]);
}

}  // namespace

RemoteNodeWords _netb_nodes[kNetworkBNodes] = {privateNodeWords(0), privateNodeWords(1), privateNodeWords(2),
                                               privateNodeWords(3), privateNodeWords(4)};

void UnpackNetworkB() {
  unpackAnalogNode(0, 3, 1, 2);
  unpackAnalogNode(1, 7, 5, 6);

  RemoteNodeWords& rtd = _netb_nodes[2];
  take(9, 2, 0, Decode::Words01);
  take(10, 2, 1, Decode::Words01);
  if (inWindow(_R80_frame_count, 13, 16)) {
    split(rtd, 0, *rtd.raw[0][0]);
    split(rtd, 2, *rtd.raw[0][1]);
    split(rtd, 4, *rtd.raw[1][0]);
    split(rtd, 6, *rtd.raw[1][1]);
  }

  RemoteNodeWords& inputs = _netb_nodes[3];
  take(11, 3, 0, Decode::Bytes24);
  if (inWindow(_R20_frame_count, 1, 4))
    for (std::int32_t* channel : inputs.channel) *channel = *inputs.raw[0][0];

  RemoteNodeWords& relays = _netb_nodes[4];
  take(12, 4, 0, Decode::Bytes16);
  if (inWindow(_R40_frame_count, 5, 8)) {
    auto word = static_cast<std::uint32_t>(*relays.raw[0][0]);
    // Bit k goes to channel k as 0 or 1; a started relay block has pointed that channel at its own
    // readback word.
    for (int k = 0; k < 16; ++k) *relays.channel[k] = (word >> k) & 1u ? 1 : 0;
  }
}

