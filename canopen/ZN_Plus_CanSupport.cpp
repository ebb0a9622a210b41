/*
 * Configures and polls one remote CANopen node as a state machine that never blocks. Each call of
 * Process_CO_ZN_PLUS_Sdo runs the step held in Current_SDO once; a transfer sends its request in
 * one call and looks for the answer in later ones. The transfer functions share the flags in
 * SdoState, so a node has one transfer at a time, and changing the step while one is outstanding
 * would make the new step wait for an answer it never requested. Outcomes are booked as nibbles in
 * three status words, which the final check compares with fixed patterns before it clears
 * CFG_FAULT.
 */
#include "canopen/ZN_Plus_CanSupport.h"

#include <cstring>
#include <initializer_list>

#include "canopen/canbytes.h"
#include "canopen/canopen.h"
#include "canopen/canopen_mscan.h"
#include "canopen/canopen_sdo.h"
#include "data/byteorder.h"
#include "data/vartables.h"
#include "executive/appmain.h"

// Only the value 1 makes storeInt and sendText send to the partner; with any other value results
// stay local.
std::uint32_t CpuInSync = 0;

namespace {

// Four bytes per object: index high byte, index low byte, a byte that channelConfiguration does
// not read, and the size in bytes. The first entry is object 0x2269 with 1 byte, the second 0x6430
// with 4 bytes. The subindex is the channel number, supplied at run time.
constexpr std::uint8_t zn_rtd_8c_sdo_index[] = {0x22, 0x69, 0, 1, 0x64, 0x30, 0, 4};
constexpr std::uint8_t zn_tc_8c_sdo_index[] = {0x22, 0x69, 0, 1, 0x64, 0x30, 0, 4, 0x22, 0x66, 0, 1};
constexpr ZnModuleDescriptor zn_rtd_8c_module{zn_rtd_8c_sdo_index, 2, 1};
constexpr ZnModuleDescriptor zn_tc_8c_module{zn_tc_8c_sdo_index, 3, 2};
constexpr ZnModuleDescriptor zn_bo_16c_module{nullptr, 0, 4};
constexpr ZnModuleDescriptor zn_bi_16c_module{nullptr, 0, 5};
constexpr ZnModuleDescriptor zn_aio_10c_module{nullptr, 0, 6};

constexpr std::uint32_t kSegmentCountMask = 0xFFu;
constexpr std::uint32_t kIntegerMessage = 0x9000;  // integer result for the partner
constexpr std::uint32_t kBooleanMessage = 0x9002;
constexpr std::uint32_t kTextMessage = 0x9007;

// Nibble values of a finished step.
constexpr std::uint32_t kNibbleBusy = 1, kNibbleAborted = 2, kNibbleTimedOut = 4, kNibbleDone = 8;

std::uint32_t& state(CoZNPlusNode* n) { return *n->SdoState; }
std::int32_t port(CoZNPlusNode* n) { return static_cast<std::int32_t>((state(n) >> kZnPortShift) & 0x7F); }
std::uint8_t nodeId(CoZNPlusNode* n) { return static_cast<std::uint8_t>(*n->NODE_ID & 0xFF); }
std::uint8_t& step(CoZNPlusNode* n) { return *n->Current_SDO; }
// The family is bits 12 to 15 of the module word, so 0x6012 gives 6.
std::uint32_t family(std::uint32_t moduleWord) { return (moduleWord >> 12) & 0xF; }
bool moduleMatches(CoZNPlusNode* n) { return static_cast<std::uint32_t>(*n->NODE_FUNC) == n->ModuleCode; }

void setNibble(std::uint32_t* word, int shift, std::uint32_t value) {
  *word = (*word & ~(0xFu << shift)) | ((value & 0xF) << shift);
}

// Sets the busy bit without clearing the others, so a failure mark from the first attempt survives
// into the repeat, where failed() looks for it.
void markBusy(std::uint32_t* word, int shift) { *word |= kNibbleBusy << shift; }

// Integer and boolean results go to the partner while the controllers run in step; a word
// outside the store has no index to send and is written.
void storeInt(std::int32_t* target, std::int32_t value, std::uint32_t message) {
  const bool boolean = message == kBooleanMessage;
  const std::int32_t* base = boolean ? mr_b : mr_i;
  const std::int32_t count = boolean ? NUM_mr_b : NUM_mr_i;
  // The target's position in the store is what travels, so the pointer must lie inside the array
  // chosen by the message type. On this path the word is not written here, and a caller must not
  // count on reading the new value back at once.
  if (CpuInSync == 1 && target >= base && target < base + count) {
    SendSysMessage(message, static_cast<std::uint32_t>(target - base), static_cast<std::uint32_t>(value), 0);
    return;
  }
  *target = value;
}

void sendText(const char* text) {
  if (CpuInSync != 1) return;
  const char* base = mr_c[0];
  if (text < base || text >= base + static_cast<std::ptrdiff_t>(NUM_mr_c) * kStoreStringBytes) return;
  const auto index = static_cast<std::uint32_t>((text - base) / kStoreStringBytes);
  // Five messages of eight characters carry 40 characters; the message number tells the partner
  // which part it has. All 40 bytes are read whatever the text's length.
  for (std::uint32_t part = 0; part < 5; ++part) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text + part * 8);
    // Not a CAN payload: the partner takes the first character from the most significant byte.
    SendSysMessage(kTextMessage + part, index, be::get32(bytes), be::get32(bytes + 4));
  }
}

void send(CoZNPlusNode* n, CanOpenFrame* frame) {
  // A request that cannot be sent gets no answer and times out like an unanswered one.
  static_cast<void>(CanOpenSendNmtNow(port(n), n->sdo->cobIdClientToServer & 0x7FF, frame, 8));
}

void startRequest(CoZNPlusNode* n, CanOpenFrame* frame) {
  *n->SdoTimer = 0;
  // Cleared before sending, so that whatever is counted afterwards arrived after this request.
  // Clearing it after the send could throw away a quick answer.
  n->sdo->response->count = 0;
  send(n, frame);
  state(n) |= kZnOutstanding;
}

std::uint32_t requestUpload(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t sub, CanOpenFrame* frame) {
  const std::uint8_t request[8] = {kSdoUploadRequest, lo, hi, sub, 0, 0, 0, 0};
  std::memcpy(frame->data, request, 8);
  startRequest(n, frame);
  return kZnBusy;
}

// The answer to the outstanding request for this object, when one arrived.
const std::uint8_t* answerFor(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t sub) {
  const SdoResponseData* r = n->sdo->response;
  // The index and subindex must match the request, so a late answer to an earlier object is
  // ignored and the wait goes on.
  if (r->count == 0 || r->data[1] != lo || r->data[2] != hi || r->data[3] != sub) return nullptr;
  return r->data;
}

std::uint32_t waitOrTimeOut(CoZNPlusNode* n) {
  if (*n->SdoTimer <= kZnAnswerTimeMs) return kZnBusy;
  // With the flag down, the next call of a transfer sends a new request instead of waiting again.
  state(n) &= ~kZnOutstanding;
  return kZnTimedOut;
}

void nmtToNode(CoZNPlusNode* n, std::uint8_t command) {
  CanOpenFrame f;
  f.length = 2;
  f.data[0] = command;
  f.data[1] = nodeId(n);
  CanOpenDriverTxRequest(port(n), &f);
}

// The failure rule: true when the step repeats once (retry mode, no failure mark yet).
bool failed(CoZNPlusNode* n, std::uint32_t* word, int shift, std::uint32_t result) {
  state(n) |= kZnStepFailed;
  const std::uint32_t before = (*word >> shift) & 0xF;
  // The mask 0x6 covers the aborted and timed-out marks. In retry mode a first time-out finds
  // nibble 1, leaves 4 and asks for a repeat; the repeat makes it 5, and a second time-out finds
  // the 4 and gives up. A repeat that succeeds overwrites the nibble with 8.
  const bool repeat = (before & 0x6) == 0 && (state(n) & kZnRetryMode) != 0;
  setNibble(word, shift, result == kZnAborted ? kNibbleAborted : kNibbleTimedOut);
  return repeat;
}

// Books the result of a transfer step in its nibble and moves on when it is over.
std::uint32_t book(CoZNPlusNode* n, std::uint32_t result, std::uint32_t* word, int shift, std::uint8_t next,
                   bool retry = true) {
  if (result == kZnDone) {
    setNibble(word, shift, kNibbleDone);
    step(n) = next;
    return kZnDone;
  }
  // A failed transfer also returns kZnDone, because the attempt is over; the failure shows only in
  // the nibble and in kZnStepFailed. When a repeat is due the step stays where it is, and the next
  // call sends the request again.
  if (result == kZnTimedOut || result == kZnAborted) {
    const bool repeat = failed(n, word, shift, result);
    if (!repeat || !retry) step(n) = next;
    return kZnDone;
  }
  markBusy(word, shift);
  return kZnBusy;
}

std::uint32_t uploadInto(CoZNPlusNode* n, std::uint16_t index, std::uint8_t sub, std::uint8_t size,
                         std::int32_t* target, std::uint32_t* word, int shift, std::uint8_t next) {
  CanOpenFrame f;
  const std::uint32_t result =
      CO_ZN_PLUS_ExpeditedUpload(n, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), sub, size, &f);
  if (result == kZnDone && target) {
    std::uint8_t bytes[4] = {};
    // Only the bytes the object has are copied and the rest stay zero, so a short value is
    // zero-extended and stray bytes in the answer do not reach the result.
    std::memcpy(bytes, &f.data[4], size < 4 ? size : 4);
    storeInt(target, static_cast<std::int32_t>(canbytes::getU32(bytes)), kIntegerMessage);
  }
  return book(n, result, word, shift, next);
}

std::uint32_t downloadValue(CoZNPlusNode* n, std::uint16_t index, std::uint8_t sub, std::uint8_t size,
                            std::uint32_t value, std::uint32_t* word, int shift, std::uint8_t next, bool retry = true) {
  CanOpenFrame f;
  canbytes::putU32(&f.data[4], value);
  // Clears the payload bytes beyond the object's size. A 2-byte value of 350 (0x015E) goes out as
  // 5E 01 00 00. The frame is rebuilt on each call, but only the call that starts the request
  // sends it.
  for (int i = size; i < 4; ++i) f.data[4 + i] = 0;
  const std::uint32_t result =
      CO_ZN_PLUS_ExpeditedDownload(n, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), sub, size, &f);
  return book(n, result, word, shift, next, retry);
}

// A byte-valued upload into an 8-bit field.
std::uint32_t uploadByte(CoZNPlusNode* n, std::uint16_t index, std::uint8_t sub, std::uint8_t* target,
                         std::uint32_t* word, int shift, std::uint8_t next, bool retry = true) {
  CanOpenFrame f;
  const std::uint32_t result =
      CO_ZN_PLUS_ExpeditedUpload(n, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), sub, 1, &f);
  // Byte results are written straight to the target and do not pass through storeInt.
  if (result == kZnDone) *target = f.data[4];
  return book(n, result, word, shift, next, retry);
}

std::uint32_t textStep(CoZNPlusNode* n, std::uint16_t index, char* text, int shift, std::uint8_t next) {
  CanOpenFrame f;
  const auto lo = static_cast<std::uint8_t>(index), hi = static_cast<std::uint8_t>(index >> 8);
  const std::uint32_t result = CO_ZN_PLUS_SegmentedUpload(n, lo, hi, 0, &f);
  if (result == kZnSegmentStart) {
    // Emptied once, when the node announces a segmented value, because each segment is then
    // appended at the current end of the text.
    text[0] = 0;
    return kZnBusy;
  }
  if (result == kZnSegment || result == kZnDone) {
    // Kept to what the partner keeps of a text it is sent, so the pair holds one text.
    constexpr std::size_t kKept = kPairedTextChars;
    // A short text comes whole in the answer to the request: bytes 4..7, as many as the size bits
    // leave, or up to its end when the node gives no size.
    const bool whole = (f.data[0] >> 5) == 2;
    const std::uint8_t* bytes = whole ? &f.data[4] : &f.data[1];
    // Bits 1 to 3 of a segment's command count the unused bytes among its seven: command 0x05 has
    // 2 there, so 5 characters are taken.
    int carried = 7 - ((f.data[0] >> 1) & 7);
    if (whole) {
      text[0] = 0;
      // Bit 0 says that a size is given and bits 2 and 3 count the unused bytes: 0x4B leaves 2 of
      // the 4 characters.
      carried = (f.data[0] & 1) ? 4 - ((f.data[0] >> 2) & 3)
                                : static_cast<int>(strnlen(reinterpret_cast<const char*>(bytes), 4));
    }
    std::size_t length = strnlen(text, kKept);
    // Characters beyond kKept are dropped, but the remaining segments are still fetched so that
    // the transfer ends normally. The buffer needs room for kKept characters and the terminator.
    for (int i = 0; i < carried && length < kKept; ++i) text[length++] = static_cast<char>(bytes[i]);
    text[length] = 0;
  }
  if (result == kZnSegment) return kZnBusy;
  if (result == kZnBusy) {
    markBusy(n->IdentSdoStat, shift);
    return kZnBusy;
  }
  if (result == kZnTimedOut) CO_ZN_PLUS_Abort_Sdo(n, lo, hi, 0, &f);
  // CO_ZN_PLUS_SegmentedUpload leaves these bits set when it ends, in success or failure. They
  // must be cleared before the step is repeated or the next text begins, or the next call would
  // ask for a segment instead of starting a new upload.
  state(n) &= ~(kZnSegmenting | kZnToggle | kSegmentCountMask);
  if (result == kZnDone) sendText(text);
  return book(n, result, n->IdentSdoStat, shift, next);
}

std::uint32_t outputWatchdog(CoZNPlusNode* n) {
  const std::uint32_t word = static_cast<std::uint32_t>(*n->NODE_FUNC);
  const std::uint32_t f = family(word);
  // The write applies only to families 4 and 6 with bit 31 clear. Otherwise the step is booked as
  // done, since the final check requires this nibble to be 8.
  if (!moduleMatches(n) || (word & 0x80000000u) != 0 || (f != 6 && f != 4)) {
    setNibble(n->CommSdoStat, 16, kNibbleDone);
    step(n) = 20;
    return kZnDone;
  }
  const std::int32_t rate = n->Node_Tx_Msg_Info ? *n->Node_Tx_Msg_Info : 0;
  // A rate of 250 is written as 350, while 0 stays 0 and does not become 100.
  const std::uint32_t value = rate == 0 ? 0 : static_cast<std::uint32_t>(rate + 100);
  return downloadValue(n, f == 6 ? 0x1403 : 0x1400, 5, 2, value, n->CommSdoStat, 16, 20);
}

// Configuration objects per channel: the count in the state word, never more than the module's
// descriptor lists.
std::uint32_t objectsPerChannel(CoZNPlusNode* n) {
  // The mask keeps the index inside the eight-entry table. Families without a descriptor give
  // null, and the function then returns 0 objects.
  const ZnModuleDescriptor* d = zn_plus_modules[family(n->ModuleCode) & 7];
  const std::uint32_t objects = (state(n) >> kZnObjectsShift) & 7;
  return d && objects > d->count ? d->count : d ? objects : 0;
}

std::uint32_t channelConfiguration(CoZNPlusNode* n) {
  const std::uint32_t objects = objectsPerChannel(n);
  const ZnModuleDescriptor* d = zn_plus_modules[family(n->ModuleCode) & 7];
  if (!moduleMatches(n)) {
    // The nibble at bit 24 is left unset here, which by itself makes the final check fail.
    step(n) = 21;
    return kZnDone;
  }
  std::uint8_t& k = *n->Chan_Cnfg_Sdo_Count;
  if (k < objects) {
    // Reached only with a descriptor present, because objectsPerChannel returns 0 without one. One
    // object is written to all channels before k moves to the next.
    const std::uint8_t* entry = &d->objects[k * 4];
    if (Process_CO_ZN_Chan_Config(n, entry[1], entry[0], 0, entry[3]) != kZnDone) return kZnBusy;
    ++k;
    if (k < objects) return kZnBusy;
  }
  k = 0;
  setNibble(n->CommSdoStat, 24, kNibbleDone);
  std::uint32_t allDone = 0;
  // Builds the status a fully configured channel must show: 0x88 for two objects, 0x888 for three.
  // One used channel that differs turns the step's nibble from done to aborted.
  for (std::uint32_t o = 0; o < objects; ++o) allDone |= kNibbleDone << (4 * o);
  for (int c = 0; c < n->ModuleChanCount; ++c) {
    const ZnChannelVars& v = n->Chan_Vars[c];
    if (v.value && v.status && *v.status != allDone) setNibble(n->CommSdoStat, 24, kNibbleAborted);
  }
  step(n) = 21;
  return kZnDone;
}

std::uint32_t messageTiming(CoZNPlusNode* n) {
  const int k = step(n) - 29;
  const auto next = static_cast<std::uint8_t>(step(n) + 1);
  const std::uint32_t f = family(n->ModuleCode);
  bool skip = !moduleMatches(n) || k >= 3;
  // Families 1 to 3 skip the first message, families 4 and 5 the second and third. Steps 32 to 36
  // (k from 3 to 7) send nothing and only fill their nibbles, so that the whole word can reach
  // 0x88888888.
  if ((k == 0 && (f == 1 || f == 2 || f == 3)) || ((k == 1 || k == 2) && (f == 4 || f == 5))) skip = true;
  if (skip) {
    setNibble(n->Msg_Sdo_Stat, 4 * k, kNibbleDone);
    step(n) = next;
    return kZnDone;
  }
  // Family 6 keeps its first message at 0x1803; the others used here follow as 0x1800 plus k, so k
  // = 2 gives 0x1802.
  const std::uint16_t index = (f == 6 && k == 0) ? 0x1803 : static_cast<std::uint16_t>(0x1800 + k);
  std::int32_t rate = n->Node_Msg_Info && n->Node_Msg_Info[k] ? *n->Node_Msg_Info[k] : 0;
  if (rate > 1000) rate = 1000;
  if (rate < 0) rate = 0;
  return downloadValue(n, index, 5, 2, static_cast<std::uint32_t>(rate), n->Msg_Sdo_Stat, 4 * k, next);
}

std::uint32_t finalCheck(CoZNPlusNode* n) {
  // The CommSdoStat pattern wants 8 in the nibbles at bits 0, 4, 16, 20, 24 and 28 and 0 at bits 8
  // and 12. Step 5 books its temperature read at bit 8, so it must not run between the start and
  // this check. Steps 1 and 3 likewise reuse nibbles of Msg_Sdo_Stat.
  const bool good = moduleMatches(n) && *n->CommSdoStat == 0x88880088u && *n->IdentSdoStat == 0x88888888u &&
                    *n->Msg_Sdo_Stat == *n->IdentSdoStat;
  storeInt(n->CFG_FAULT, good ? 0 : 1, kBooleanMessage);
  step(n) = 38;
  return kZnDone;
}

void startSequence(CoZNPlusNode* n) {
  // The sequence resets the node, so a segmented text it was sending before is gone with it.
  state(n) &= ~(kZnStartRequest | kZnSegmenting | kZnToggle | kSegmentCountMask);
  *n->CommSdoStat = *n->IdentSdoStat = *n->Msg_Sdo_Stat = 0;
  // Old identity values are wiped so that a node which stops answering midway cannot show those of
  // an earlier run. CFG_FAULT stays at 1 from here until the final check.
  for (std::int32_t* id : {n->VENDOR_ID, n->PART_NUM, n->REV_NUM, n->SERIAL_NUM, n->NODE_FUNC}) *id = 0;
  n->DEVICE_NM[0] = 0;
  n->SW_VER[0] = 0;
  *n->CFG_FAULT = 1;
  *n->ID_FAULT = 0;
  for (int c = 0; c < n->ModuleChanCount; ++c)
    if (n->Chan_Vars[c].value && n->Chan_Vars[c].status) *n->Chan_Vars[c].status = 0;
  step(n) = 14;
}

std::uint32_t runStep(CoZNPlusNode* n) {
  switch (step(n)) {
    case 0:
      // Step 0 is the idle step: nothing happens until the start request bit is set, and then the
      // reset goes out in the same call.
      if ((state(n) & kZnStartRequest) == 0) return kZnDone;
      startSequence(n);
      return CO_ZN_PLUS_ResetNode(n);
    case 14:
      return CO_ZN_PLUS_ResetNode(n);
    case 12: {
      CanOpenFrame f;
      const std::uint32_t result = CO_ZN_PLUS_ExpeditedUpload(n, 0x18, 0x10, 4, 4, &f);
      if (result == kZnBusy) return kZnBusy;
      if (result == kZnDone) {
        storeInt(n->Serial_Num_Tmp, static_cast<std::int32_t>(canbytes::getU32(&f.data[4])), kIntegerMessage);
        // The count was zeroed when the request went out, so a value above 1 means that more than
        // one answer came back, as happens when two nodes share a node id.
        if (n->sdo->response->count > 1) storeInt(n->ID_FAULT, 1, kBooleanMessage);
      } else {
        state(n) |= kZnStepFailed;
      }
      step(n) = 13;
      return kZnDone;
    }
    case 16:
      return uploadByte(n, 0x2264, 2, n->This_Port, n->CommSdoStat, 28, 17);
    case 9:
      return downloadValue(n, 0x2264, 1, 1, 1 + ((state(n) & kZnRetryMode) ? 1 : 0), n->IdentSdoStat, 28, 11, false);
    case 11:
      // No request is pending in this step. The outstanding flag only marks that the timer has
      // been started, giving a pause of more than 500 on SdoTimer after the write in step 9.
      if ((state(n) & kZnOutstanding) == 0) {
        state(n) |= kZnOutstanding;
        *n->SdoTimer = 0;
        return kZnBusy;
      }
      if (*n->SdoTimer <= 500) return kZnBusy;
      state(n) &= ~kZnOutstanding;
      step(n) = 10;
      return kZnDone;
    case 18:
      // Cleared just before the request is sent, so that a failed read cannot leave an old code
      // that still matches ModuleCode.
      if ((state(n) & kZnOutstanding) == 0) *n->NODE_FUNC = 0;
      return uploadInto(n, 0x2000, 0, 4, n->NODE_FUNC, n->IdentSdoStat, 20, 19);
    case 19:
      return outputWatchdog(n);
    case 20:
      return channelConfiguration(n);
    case 21:
    case 22:
    case 23:
    case 24:
      return Process_CO_Object_Identity(n);
    case 25:
      return textStep(n, 0x1008, n->DEVICE_NM, 16, 26);
    case 26:
      return textStep(n, 0x100A, n->SW_VER, 24, 27);
    case 27:
      return downloadValue(n, 0x1017, 0, 2, 0, n->CommSdoStat, 20, 28);
    case 28: {
      if ((static_cast<std::uint32_t>(*n->NODE_FUNC) & 0x80000000u) == 0) {
        setNibble(n->CommSdoStat, 4, kNibbleDone);
        step(n) = 29;
        return kZnDone;
      }
      const std::uint32_t result = downloadValue(n, 0x1006, 0, 4, static_cast<std::uint32_t>(*n->Sync_Rate),
                                                 n->CommSdoStat, 4, 29);
      // Step 29 is reached only once the write is over. In retry mode a first refusal leaves the
      // step at 28, so it is tried twice before the failure is overwritten.
      if (step(n) == 29 && ((*n->CommSdoStat >> 4) & 0xF) != kNibbleDone) {
        // The node may not offer a cycle period: its refusal is accepted.
        setNibble(n->CommSdoStat, 4, kNibbleDone);
        state(n) &= ~kZnStepFailed;
      }
      return result;
    }
    case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36:
      return messageTiming(n);
    case 37:
      return finalCheck(n);
    case 38:
    case 10:
    case 255:
    case 15:
    case 13:
    case 17:
    case 2:
    case 4:
    case 6:
    case 8:
      // These steps hold: they do nothing and keep their number until Current_SDO is set from
      // outside runStep.
      return kZnDone;
    case 1:
      return uploadByte(n, 0x1001, 0, n->Node_Diag, n->Msg_Sdo_Stat, 28, 2, false);
    case 3: {
      const std::uint8_t c = *n->Chan_Count;
      CanOpenFrame f;
      const std::uint32_t result = CO_ZN_PLUS_ExpeditedUpload(n, 0x68, 0x22, c, 2, &f);
      // The channel number comes from Chan_Count, which this step does not advance. An answer for
      // a number out of range, or for a channel with no value word, is booked but stored nowhere.
      if (result == kZnDone && c >= 1 && c <= n->ModuleChanCount && n->Chan_Vars[c - 1].value)
        storeInt(n->Chan_Vars[c - 1].value, canbytes::getU16(&f.data[4]), kIntegerMessage);
      return book(n, result, n->Msg_Sdo_Stat, 24, 4);
    }
    case 5:
      return uploadByte(n, 0x2212, 0, n->Node_Temp, n->CommSdoStat, 8, 6);
    case 7:
      CO_ZN_PLUS_ResetNodeAlarm(n);
      // The alarm command has no answer to wait for, so the step returns to idle in the same call.
      step(n) = 0;
      return kZnDone;
    case 254: {
      CanOpenFrame f;
      const std::uint8_t save[4] = {'s', 'a', 'v', 'e'};
      std::memcpy(&f.data[4], save, 4);
      const std::uint32_t result = CO_ZN_PLUS_ExpeditedDownload(n, 0x10, 0x10, 1, 4, &f);
      // Object 0x1010 stores parameters only when it receives the text "save". After a refusal or
      // time-out the step stays at 254, so the next call sends the request again.
      if (result == kZnDone) step(n) = 255;
      return result == kZnBusy ? kZnBusy : kZnDone;
    }
    default:
      step(n) = 0;
      return kZnDone;
  }
}

}  // namespace

// Indexed by the module family. Families 2 and 3 share one descriptor, and slots 0 and 7 are null,
// so a reader must check before using an entry.
const ZnModuleDescriptor* const zn_plus_modules[8] = {nullptr,           &zn_rtd_8c_module, &zn_tc_8c_module,
                                                      &zn_tc_8c_module,  &zn_bo_16c_module, &zn_bi_16c_module,
                                                      &zn_aio_10c_module, nullptr};

std::uint32_t CO_ZN_PLUS_ExpeditedUpload(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t sub,
                                         std::uint8_t size, CanOpenFrame* frame) {
  static constexpr std::uint8_t kAnswer[5] = {kSdoUpload1Byte, kSdoUpload1Byte, kSdoUpload2Bytes, kSdoUpload3Bytes,
                                              kSdoUpload4Bytes};
  const std::uint8_t expected = kAnswer[size > 4 ? 4 : size];
  if ((state(n) & kZnOutstanding) == 0) {
    return requestUpload(n, lo, hi, sub, frame);
  }
  if (const std::uint8_t* answer = answerFor(n, lo, hi, sub)) {
    // The answer must state the expected size or none at all. One with another size is ignored,
    // and the step runs into its time-out.
    if (answer[0] == expected || answer[0] == kSdoUploadUnsized) {
      std::memcpy(frame->data, answer, 8);
      state(n) &= ~kZnOutstanding;
      return kZnDone;
    }
    if (answer[0] == kSdoAbortTransfer) {
      state(n) &= ~kZnOutstanding;
      return kZnAborted;
    }
  }
  return waitOrTimeOut(n);
}

std::uint32_t CO_ZN_PLUS_ExpeditedDownload(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t sub,
                                           std::uint8_t size, CanOpenFrame* frame) {
  static constexpr std::uint8_t kCommand[5] = {kSdoDownload1Byte, kSdoDownload1Byte, kSdoDownload2Bytes,
                                               kSdoDownload3Bytes, kSdoDownload4Bytes};
  if ((state(n) & kZnOutstanding) == 0) {
    frame->data[0] = kCommand[size > 4 ? 4 : size];
    frame->data[1] = lo;
    frame->data[2] = hi;
    frame->data[3] = sub;
    startRequest(n, frame);
    return kZnBusy;
  }
  if (const std::uint8_t* answer = answerFor(n, lo, hi, sub)) {
    if (answer[0] == kSdoDownloadDone || answer[0] == kSdoAbortTransfer) {
      state(n) &= ~kZnOutstanding;
      return answer[0] == kSdoDownloadDone ? kZnDone : kZnAborted;
    }
  }
  return waitOrTimeOut(n);
}

// Works in two phases, told apart by kZnSegmenting: first the upload request, then one request and
// answer per segment. A short value ends in the first phase with kZnDone. The caller has to use
// each returned segment before calling again and must clear the segment flags when the transfer
// ends.
std::uint32_t CO_ZN_PLUS_SegmentedUpload(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t sub,
                                         CanOpenFrame* frame) {
  if ((state(n) & kZnSegmenting) == 0) {
    if ((state(n) & kZnOutstanding) == 0) {
      return requestUpload(n, lo, hi, sub, frame);
    }
    if (const std::uint8_t* answer = answerFor(n, lo, hi, sub)) {
      if (answer[0] == kSdoUploadSegmented) {
        state(n) = (state(n) & ~kZnOutstanding) | kZnSegmenting;
        return kZnSegmentStart;
      }
      // A value of up to four bytes comes whole, with no segments to follow.
      for (const std::uint8_t whole : {kSdoUploadUnsized, kSdoUpload1Byte, kSdoUpload2Bytes, kSdoUpload3Bytes,
                                       kSdoUpload4Bytes}) {
        if (answer[0] != whole) continue;
        std::memcpy(frame->data, answer, 8);
        state(n) &= ~kZnOutstanding;
        return kZnDone;
      }
      if (answer[0] == kSdoAbortTransfer) {
        state(n) &= ~kZnOutstanding;
        return kZnAborted;
      }
    }
    return waitOrTimeOut(n);
  }
  if ((state(n) & kZnOutstanding) == 0) {
    const std::uint8_t toggle = (state(n) & kZnToggle) ? 1 : 0;
    std::memset(frame->data, 0, 8);
    frame->data[0] = static_cast<std::uint8_t>(kSdoUploadSegmentRequest | (toggle << 4));
    // Inverted as soon as the bit is used, so the flag already holds the next request's value. The
    // first request carries 0 and leaves the flag set, from which the check below works out that
    // the answer must carry 0.
    state(n) ^= kZnToggle;
    startRequest(n, frame);
    return kZnBusy;
  }
  // Segment answers have data where other answers have the index, so answerFor cannot match them;
  // the command byte and its toggle bit are all there is to check.
  const SdoResponseData* r = n->sdo->response;
  if (r->count != 0) {
    const std::uint8_t command = r->data[0];
    const std::uint8_t requested = (state(n) & kZnToggle) ? 0 : 1;  // inverted after the request
    if (command == kSdoAbortTransfer) {
      state(n) &= ~kZnOutstanding;
      return kZnAborted;
    }
    if ((command >> 5) == 0) {
      state(n) &= ~kZnOutstanding;
      if (((command >> 4) & 1) != requested) {
        CO_ZN_PLUS_Abort_Sdo(n, lo, hi, sub, frame);
        return kZnAborted;
      }
      const std::uint32_t count = state(n) & kSegmentCountMask;
      if ((command & 1) == 0 && count == kSegmentCountMask) {
        // More segments than the count holds and still no end: each answer restarts the time-out,
        // so a node that never ends its value would hold the step for ever.
        CO_ZN_PLUS_Abort_Sdo(n, lo, hi, sub, frame);
        return kZnAborted;
      }
      std::memcpy(frame->data, r->data, 8);
      // The mask stops a carry into the flags above the count: when the 256th segment is the last,
      // 255 + 1 becomes 0 and bit 8 is untouched.
      state(n) = (state(n) & ~kSegmentCountMask) | ((count + 1) & kSegmentCountMask);
      return (command & 1) ? kZnDone : kZnSegment;
    }
  }
  return waitOrTimeOut(n);
}

// Sends the same abort code whatever the reason, and does not wait, since an abort has no reply.
std::uint32_t CO_ZN_PLUS_Abort_Sdo(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t sub,
                                   CanOpenFrame* frame) {
  frame->data[0] = kSdoAbortTransfer;
  frame->data[1] = lo;
  frame->data[2] = hi;
  frame->data[3] = sub;
  canbytes::putU32(&frame->data[4], kSdoAbortToggle);
  send(n, frame);
  return kZnDone;
}

std::uint32_t CO_ZN_PLUS_ResetNode(CoZNPlusNode* n) {
  if ((state(n) & kZnOutstanding) == 0) {
    nmtToNode(n, 0x81);
    *n->SdoTimer = 0;
    state(n) |= kZnOutstanding;
    markBusy(n->CommSdoStat, 0);
    return kZnBusy;
  }
  // A boot-up message alone is not enough; the full answer time must also have passed, even if the
  // node comes back sooner.
  if (*n->SdoTimer > kZnAnswerTimeMs && n->nmt->bootUps != 0) {
    state(n) &= ~kZnOutstanding;
    setNibble(n->CommSdoStat, 0, kNibbleDone);
    step(n) = 15;
    return kZnDone;
  }
  // At exactly one count past the answer time a boot-up is still awaited; from two counts past it
  // the reset has failed. Without a repeat the sequence still goes to step 15, and the missing 8
  // in the lowest nibble fails the final check.
  if (*n->SdoTimer <= kZnAnswerTimeMs + 1) return kZnBusy;
  state(n) &= ~kZnOutstanding;
  step(n) = failed(n, n->CommSdoStat, 0, kZnTimedOut) ? 14 : 15;
  return kZnDone;
}

std::uint32_t CO_ZN_PLUS_ResetNodeAlarm(CoZNPlusNode* n) {
  nmtToNode(n, 0x83);
  return kZnDone;
}

// Writes the current object to one channel per transfer and returns kZnBusy until Chan_Count has
// passed the last channel. The caller must keep lo and hi in line with Chan_Cnfg_Sdo_Count, which
// selects the data word and the status nibble. Channels lacking a value or status word are
// skipped.
std::uint32_t Process_CO_ZN_Chan_Config(CoZNPlusNode* n, std::uint8_t lo, std::uint8_t hi, std::uint8_t,
                                        std::uint8_t size) {
  const std::uint32_t objects = objectsPerChannel(n);
  const std::uint8_t k = *n->Chan_Cnfg_Sdo_Count;
  std::uint8_t& c = *n->Chan_Count;
  if (c == 0) c = 1;
  while (c <= n->ModuleChanCount && (!n->Chan_Vars[c - 1].value || !n->Chan_Vars[c - 1].status)) ++c;
  if (c > n->ModuleChanCount) {
    c = 1;
    return kZnDone;
  }
  CanOpenFrame f;
  // The data is grouped by channel: with 3 objects, channel 2 and k = 1 use element (2 - 1) * 3 +
  // 1 = 4. A missing pointer writes 0.
  const std::int32_t* value = n->Chan_Config_Data ? n->Chan_Config_Data[(c - 1) * objects + k] : nullptr;
  canbytes::putU32(&f.data[4], value ? static_cast<std::uint32_t>(*value) : 0);
  for (int i = size; i < 4; ++i) f.data[4 + i] = 0;
  const std::uint32_t result = CO_ZN_PLUS_ExpeditedDownload(n, lo, hi, c, size, &f);
  std::uint32_t* status = n->Chan_Vars[c - 1].status;
  if (result == kZnBusy) {
    markBusy(status, 4 * k);
  } else if (result == kZnDone) {
    setNibble(status, 4 * k, kNibbleDone);
    ++c;
  } else if (!failed(n, status, 4 * k, result)) {
    ++c;
  }
  return kZnBusy;
}

std::uint32_t Process_CO_Object_Identity(CoZNPlusNode* n) {
  std::int32_t* const targets[4] = {n->VENDOR_ID, n->PART_NUM, n->REV_NUM, n->SERIAL_NUM};
  // Steps 21 to 24 read subindexes 1 to 4 of 0x1018 into nibbles 0 to 3.
  const int k = step(n) - 21;
  if (k < 0 || k > 3) return kZnDone;
  return uploadInto(n, 0x1018, static_cast<std::uint8_t>(k + 1), 4, targets[k], n->IdentSdoStat, 4 * k,
                    static_cast<std::uint8_t>(step(n) + 1));
}

std::uint32_t Process_CO_ZN_PLUS_Sdo(CoZNPlusNode* node, std::int32_t* pending) {
  if (!node || !node->SdoState || !node->Current_SDO || !node->sdo || !node->sdo->response) return kZnDone;
  const std::uint8_t s = step(node);
  const bool holding = s == 2 || s == 4 || s == 6 || s == 8;
  // The failure flag belongs to the step that just ran, so a new step clears it. It survives in
  // holding steps 2, 4, 6 and 8 and in idle, where it can still be read after a polling step has
  // moved on.
  if (!holding && !(s == 0 && (state(node) & kZnStartRequest) == 0)) state(node) &= ~kZnStepFailed;
  const std::uint32_t result = runStep(node) == kZnBusy ? kZnBusy : kZnDone;
  if (pending) {
    // kZnCounted makes each node add at most one to the shared counter: a transfer that is busy
    // for five calls adds 1 at the first and takes it off when it finishes. The same counter must
    // therefore be passed on every call for a node.
    if (result == kZnBusy && (state(node) & kZnCounted) == 0) {
      state(node) |= kZnCounted;
      ++*pending;
    } else if (result == kZnDone && (state(node) & kZnCounted) != 0) {
      state(node) &= ~kZnCounted;
      --*pending;
    }
  }
  return result;
}
