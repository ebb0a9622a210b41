#include "canopen/rx4sdo.h"

#include <cstring>

#include "blocks/deviceblocks.h"
#include "blocks/sdofields.h"
#include "blocks/sdoreply.h"
#include "canopen/canbytes.h"
#include "canopen/canopen.h"
#include "canopen/canopen_calls.h"
#include "canopen/network_a_dictionary.h"
#include "canopen/network_block_words.h"
#include "image/kernel.h"

namespace rx4sdo {
namespace {

constexpr std::int32_t kPort = 0;  // network A
constexpr std::uint32_t kRequestBase = 0x600;
constexpr std::int32_t kIdle = 0, kWaiting = 1, kRefusedSize = 2, kAborted = 3;

// Each client SDO's request frame; only its channel writes it.
CanOpenFrame requestFrames[kClientSdosA];

bool word(const std::int32_t* w) { return w != nullptr && *w == 1; }
bool networkRunning() { return word(CanNetworkBlock.inUse[0]) && word(CanNetworkBlock.networkAEnable); }

void send(CanOpenFrame& frame, std::uint8_t command, std::int32_t index, std::uint32_t value, std::uint32_t cobId) {
  frame.data[0] = command;
  canbytes::putU16(&frame.data[1], static_cast<std::uint16_t>(index & 0xFFFF));
  frame.data[3] = 0;
  canbytes::putU32(&frame.data[4], value);
  // A request the port cannot send gets no answer and is repeated like an unanswered one.
  static_cast<void>(CanOpenSendNmtNow(kPort, cobId, &frame, 8));
}

// The value a download carries: the bits of the real for a real object, else the integer.
std::uint32_t writeValue(const BlockFrame& f) {
  if (f.wired(kWrReal)) {
    const float v = f[kWrReal];
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
  }
  return f.wired(kWrInt) ? static_cast<std::uint32_t>(f[kWrInt]) : 0u;
}

void request(const BlockFrame& f, CanOpenFrame& frame) {
  BoolWord& flag = f[kFlag];
  const bool write = f.wired(kWrTrig) && f[kWrTrig] == 1;
  const bool read = f[kRdTrig] == 1;
  // A download names the write-list object. While the channel waits for another object (the read
  // lists chosen during a write cycle) it sends none, so that no object takes another's value.
  const bool named = !f.wired(kWrIndex) || f[kWrIndex] == f[kIndex];
  if (write && named && flag == 0) {
    flag = 1;
    f[kStatus] = kWaiting;
    send(frame, kSdoDownload4Bytes, f[kIndex], writeValue(f), static_cast<std::uint32_t>(f[kCanIdOut]));
    f[kSent] = 1;
  }
  if (read && flag == 0) {
    flag = 1;
    f[kStatus] = kWaiting;
    send(frame, kSdoUploadRequest, f[kIndex], 0, kRequestBase + static_cast<std::uint32_t>(f[kNode]));
    f[kSent] = 1;
  }
  if (!write && !read) {
    flag = 0;
    f[kStatus] = kIdle;
  }
}

// Every answer counted carries a value or refuses one: an answer that is not an accepted upload (an
// abort, a refused size, a download's confirmation, an unknown specifier) must not leave the value
// of the object before it standing for this object's.
void judge(const BlockFrame& f, const std::uint8_t* d) {
  const int channel = f[kChannel];
  f[kNewMsg] = 1;
  const std::uint8_t command = d[0];
  switch (command & 0xF0) {
    case kSdoAbortTransfer:
      f[kStatus] = kAborted;
      break;
    case kSdoDownloadDone:
      f[kStatus] = kIdle;
      break;
    case 0x40:
      // Expedited with four bytes, or without a size: the word as it stands; any other size is refused.
      if ((command & 0x01) == 0 || (command & 0x0F) == 0x03) {
        f[kStatus] = kIdle;
        sdoreply::post(channel, sdoreply::Answer::Accepted, canbytes::getU32(d + 4));
        return;
      }
      f[kStatus] = kRefusedSize;
      break;
    default:
      break;  // an unknown specifier leaves STATUS as it is
  }
  sdoreply::post(channel, sdoreply::Answer::Refused, 0);
}

}  // namespace

void channelStep(const BlockFrame& f) {
  const std::int32_t channel = f[kChannel];
  if (channel < 1 || channel > kClientSdosA || !networkRunning()) return;
  if (f[kSent] == 1) f[kSent] = 0;
  if (f[kNewMsg] == 1) f[kNewMsg] = 0;
  request(f, requestFrames[channel - 1]);

  // The answer count is taken and cleared, and the only answer copied, in one locked region: an
  // answer arriving between a copy and a clear would otherwise be lost or taken twice. Two or more
  // answers since the last pass are all dropped.
  SdoResponseData& reply = ResponseDataSdoA[channel - 1];
  std::uint8_t d[8] = {};
  const int key = vx::intLock();
  const std::uint8_t count = reply.count;
  if (count == 1) std::memcpy(d, reply.data, sizeof d);
  reply.count = 0;
  vx::intUnlock(key);
  f[kCount] = count;
  if (count != 1) return;
  f[kW1] = static_cast<std::int32_t>(canbytes::getU32(d));
  f[kW2] = static_cast<std::int32_t>(canbytes::getU32(d + 4));
  const std::int32_t index = f[kIndex];
  if (d[1] != (index & 0xFF) || d[2] != ((index >> 8) & 0xFF) || d[3] != 0) return;
  judge(f, d);
}

}  // namespace rx4sdo

bool RegisterRx4SdoBlock() {
  return RegisterDeviceBlock(DeviceType::RX4_SDO, DeviceBlockCode{.step = rx4sdo::channelStep}) ==
         DeviceRegistration::Done;
}
