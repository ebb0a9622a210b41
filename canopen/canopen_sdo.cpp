/*
 * Answers expedited SDO requests to this node and captures the answers that other nodes send to
 * its own requests. ProcessDefaultSdo finds the object, copies the request's index and sub-index
 * into the response and passes it down to the upload or download side, where a handler chosen by
 * data type fills in a value, a confirmation or an abort code; one frame then goes out.
 * ProcessServerResponseSdo is the client half and only stores frames. Handlers rely on the
 * dispatchers having checked the position and the object pointer.
 */
#include "canopen/canopen_sdo.h"

#include <cstring>

#include "canopen/canbytes.h"
#include "canopen/canopen.h"
#include "canopen/canopen_mscan.h"

namespace {

// Bytes 1 to 3 stay untouched, so the abort still names the object that ProcessDefaultSdo copied
// there. The abort code replaces any value in bytes 4 to 7.
void abortWith(std::uint8_t* response, SdoAbortCode code) {
  response[0] = kSdoAbortTransfer;
  canbytes::putU32(&response[4], code);
}

// All four value bytes are cleared before the value is set, so the unused ones go out as zero.
void answer8(std::uint8_t* response, std::uint8_t value) {
  response[0] = kSdoUpload1Byte;
  std::memset(&response[4], 0, 4);
  response[4] = value;
}

void answer16(std::uint8_t* response, std::uint16_t value) {
  response[0] = kSdoUpload2Bytes;
  std::memset(&response[4], 0, 4);
  canbytes::putU16(&response[4], value);
}

// Serves the structure fields kept as two bytes, low byte first: {0x20, 0x06} is answered as
// 0x0620.
void answer16(std::uint8_t* response, const std::uint8_t* twoBytes) {
  answer16(response, static_cast<std::uint16_t>(twoBytes[0] | (twoBytes[1] << 8)));
}

void answer32(std::uint8_t* response, std::uint32_t value) {
  response[0] = kSdoUpload4Bytes;
  canbytes::putU32(&response[4], value);
}

const OdEntry& entryAt(const CanOpenImage* r, std::uint16_t position) { return r->OdTable[position]; }

bool readOnly(std::uint8_t access) { return access == 2 || access == 3; }

// Bytes an expedited download carries with its command (4 when the size is not indicated).
int downloadBytes(std::uint8_t command) {
  // Bits 0 and 1 together say expedited with size indicated, and bits 2 and 3 then count the
  // unused bytes: 0x2F leaves 3 unused and carries 1, 0x2B leaves 2 and carries 2, 0x23 carries 4.
  if ((command & 0x03) == 0x03) return 4 - ((command >> 2) & 3);
  return 4;
}

}  // namespace

// A plain variable has only sub-index 0. The object is read through its dictionary pointer, so
// dataType must match the real width of the variable.
void PrepareExpeditedUploadResponseUnsigned8(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                             std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (sub != 0) return abortWith(response, kSdoAbortSubIndex);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  answer8(response, *static_cast<const std::uint8_t*>(e.object));
}

void PrepareExpeditedUploadResponseUnsigned16(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                              std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (sub != 0) return abortWith(response, kSdoAbortSubIndex);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  answer16(response, *static_cast<const std::uint16_t*>(e.object));
}

void PrepareExpeditedUploadResponseUnsigned32(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                              std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  if (sub != 0) return abortWith(response, kSdoAbortSubIndex);
  answer32(response, *static_cast<const std::uint32_t*>(e.object));
}

// The list starts with its highest sub-index, then the entries, then one structure byte. For {2,
// 10, 20, 7} sub-index 0 gives 2, sub-index 2 gives 20, 255 gives 7, and 3 is aborted.
void PrepareExpeditedUploadResponseNull(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                        std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  const auto* list = static_cast<const std::uint8_t*>(e.object);
  if (sub <= list[0]) return answer8(response, list[sub]);
  if (sub == 255) return answer8(response, list[list[0] + 1]);
  abortWith(response, kSdoAbortSubIndex);
}

void PrepareExpeditedUploadResponseIdentity(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                            std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  const auto* id = static_cast<const IdentityObject*>(e.object);
  // Caps the access at four values, whatever count the object claims; higher sub-indices are
  // aborted.
  const int count = id->count < 4 ? id->count : 4;
  if (sub == 0) return answer8(response, id->count);
  if (sub <= count) return answer32(response, id->value[sub - 1]);
  if (sub == 255) return answer16(response, id->structure);
  abortWith(response, kSdoAbortSubIndex);
}

// Each field is answered with its own width: the COB-IDs in four bytes, the node in one and the
// structure in two.
void PrepareExpeditedUploadResponseSdoComParameter(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                   std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  const auto* p = static_cast<const SdoParameter*>(e.object);
  switch (sub) {
    case 0: return answer8(response, p->highestSubIndex);
    case 1: return answer32(response, p->cobIdClientToServer);
    case 2: return answer32(response, p->cobIdServerToClient);
    case 3: return answer8(response, p->nodeId);
    case 255: return answer16(response, p->structure);
    default: return abortWith(response, kSdoAbortSubIndex);
  }
}

// Sub-index 4 has a field in the object but no case here, so reading it gives the same abort as a
// sub-index that does not exist.
void PrepareExpeditedUploadResponsePdoComParameter(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                   std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  const auto* p = static_cast<const PdoCommParameter*>(e.object);
  switch (sub) {
    case 0: return answer8(response, p->highestSubIndex);
    case 1: return answer32(response, p->cobId);
    case 2: return answer8(response, p->transmissionType);
    case 3: return answer16(response, p->inhibitTime);
    case 5: return answer16(response, p->eventTimer);
    case 255: return answer16(response, p->structure);
    default: return abortWith(response, kSdoAbortSubIndex);
  }
}

void PrepareExpeditedUploadResponsePdoMapParameter(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                   std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  const auto* p = static_cast<const PdoMapParameter*>(e.object);
  if (sub == 0) return answer8(response, p->count);
  // Mapping entries count from sub-index 1, so sub-index 1 reads entries[0]. Without an entry
  // array the count can still be read, but the entries are aborted.
  if (sub <= p->count && p->entries) return answer32(response, p->entries[sub - 1]);
  if (sub == 255) return answer16(response, p->structure);
  abortWith(response, kSdoAbortSubIndex);
}

// Unlike the PDO objects this one keeps no structure field, so 255 is treated like any other
// sub-index above the count.
void PrepareConsumerHeartbeatTimeUploadResponse(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (e.access == 1) return abortWith(response, kSdoAbortWriteOnly);
  const auto* p = static_cast<const ConsumerHeartbeatObject*>(e.object);
  if (sub == 0) return answer8(response, p->count);
  if (sub <= p->count && p->entries) return answer32(response, p->entries[sub - 1]);
  abortWith(response, kSdoAbortSubIndex);
}

void ProcessUploadRequest(CanOpenImage* r, std::uint16_t index, std::uint16_t position, std::uint8_t sub,
                          std::uint8_t* response) {
  // Position 0 is what the dictionary search returns for an unknown index, so it is refused as no
  // object, together with whatever entry stands there. The range test precedes the look at the
  // object pointer.
  if (position == 0 || position >= r->OdCount || !entryAt(r, position).object)
    return abortWith(response, kSdoAbortNoObject);
  const OdEntry& e = entryAt(r, position);
  // Object 0x1016 is the one array served. It must be picked out before the next line, which turns
  // away everything but variables and records.
  if (e.objectCode == 8 && index == 0x1016) return PrepareConsumerHeartbeatTimeUploadResponse(r, position, sub, response);
  if (e.objectCode != 7 && e.objectCode != 9) return abortWith(response, kSdoAbortNoObject);
  switch (e.dataType) {
    case kOdTypeUnsigned8: return PrepareExpeditedUploadResponseUnsigned8(r, position, sub, response);
    case kOdTypeUnsigned16: return PrepareExpeditedUploadResponseUnsigned16(r, position, sub, response);
    case kOdTypeUnsigned32: return PrepareExpeditedUploadResponseUnsigned32(r, position, sub, response);
    case kOdTypeByteList: return PrepareExpeditedUploadResponseNull(r, position, sub, response);
    case kOdTypeIdentity: return PrepareExpeditedUploadResponseIdentity(r, position, sub, response);
    case kOdTypeSdoParameter: return PrepareExpeditedUploadResponseSdoComParameter(r, position, sub, response);
    case kOdTypePdoComm: return PrepareExpeditedUploadResponsePdoComParameter(r, position, sub, response);
    case kOdTypePdoMap: return PrepareExpeditedUploadResponsePdoMapParameter(r, position, sub, response);
    default: return abortWith(response, kSdoAbortNoObject);
  }
}

namespace {

// Shared by the three unsigned widths. Sub-index, access and command are checked before the store,
// so a refused request leaves the variable unchanged.
void downloadUnsigned(const OdEntry& e, std::uint8_t sub, const std::uint8_t* request, std::uint8_t* response,
                      SdoCommand command, SdoAbortCode wrongLength) {
  if (sub != 0) return abortWith(response, kSdoAbortSubIndex);
  if (readOnly(e.access)) return abortWith(response, kSdoAbortReadOnly);
  // The command has to be exactly the one for this width, which also settles how many of the bytes
  // from request[4] on are valid.
  if (request[0] != command) return abortWith(response, wrongLength);
  if (e.dataType == kOdTypeUnsigned8) *static_cast<std::uint8_t*>(e.object) = request[4];
  if (e.dataType == kOdTypeUnsigned16) *static_cast<std::uint16_t*>(e.object) = canbytes::getU16(&request[4]);
  if (e.dataType == kOdTypeUnsigned32) *static_cast<std::uint32_t*>(e.object) = canbytes::getU32(&request[4]);
  response[0] = kSdoDownloadDone;
}

}  // namespace

// The three widths differ in the abort for a wrong size: against one byte a wrong size can only be
// too long, against four only too short, and against two it may be either, hence the general
// length code.
void PrepareExpeditedDownloadResponseUnsigned8(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                               const std::uint8_t* request, std::uint8_t* response) {
  downloadUnsigned(entryAt(r, position), sub, request, response, kSdoDownload1Byte, kSdoAbortLengthHigh);
}

void PrepareExpeditedDownloadResponseUnsigned16(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                const std::uint8_t* request, std::uint8_t* response) {
  downloadUnsigned(entryAt(r, position), sub, request, response, kSdoDownload2Bytes, kSdoAbortLength);
}

void PrepareExpeditedDownloadResponseUnsigned32(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                const std::uint8_t* request, std::uint8_t* response) {
  downloadUnsigned(entryAt(r, position), sub, request, response, kSdoDownload4Bytes, kSdoAbortLengthLow);
}

void PrepareExpeditedDownloadResponsePdoComParameter(CanOpenImage* r, std::uint16_t position, std::uint8_t sub,
                                                     const std::uint8_t* request, std::uint8_t* response) {
  const OdEntry& e = entryAt(r, position);
  if (readOnly(e.access)) return abortWith(response, kSdoAbortReadOnly);
  auto* p = static_cast<PdoCommParameter*>(e.object);
  // A valid PDO is changed only after it was made invalid.
  if ((p->cobId & kPdoInvalid) == 0 && (request[7] & 0x80) == 0) return abortWith(response, kSdoAbortState);
  // Re-addressing a PDO takes two writes to sub-index 1: with 0x182 in force, first 0x80000182 to
  // take the PDO out of service, then the new COB-ID with bit 31 clear. Sub-indices 2, 3 and 5 can
  // be written in between.
  switch (sub) {
    case 1:
      if (request[0] != kSdoDownload4Bytes) return abortWith(response, kSdoAbortLengthLow);
      // The configured flag is not set here. For the first four PDOs in each direction
      // InitializePdos therefore puts the default COB-ID back at the next reset, unless the flag
      // was set elsewhere.
      p->cobId = canbytes::getU32(&request[4]);
      break;
    case 2:
      if (request[0] != kSdoDownload1Byte) return abortWith(response, kSdoAbortLength);
      // For a transmit PDO a shorter period applies from the next SYNC: with 8 left to count and a
      // new type of 3, the countdown is lowered to 3. A receive PDO given a type of 252 or less is
      // no longer taken by ProcessReceivedPdo.
      p->transmissionType = request[4];
      break;
    case 3:
      if (request[0] != kSdoDownload2Bytes) return abortWith(response, kSdoAbortLength);
      p->inhibitTime = canbytes::getU16(&request[4]);
      break;
    case 5:
      if (request[0] != kSdoDownload2Bytes) return abortWith(response, kSdoAbortLength);
      p->eventTimer = canbytes::getU16(&request[4]);
      break;
    // These two sub-indices exist and can be uploaded, so the abort says read-only instead of
    // unknown sub-index.
    case 0:
    case 255:
      return abortWith(response, kSdoAbortReadOnly);
    default:
      return abortWith(response, kSdoAbortSubIndex);
  }
  response[0] = kSdoDownloadDone;
  std::memset(&response[4], 0, 4);
}

void ProcessDownloadRequest(CanOpenImage* r, std::uint16_t position, std::uint8_t sub, const std::uint8_t* request,
                            std::uint8_t* response) {
  // The same guard as for uploads; the handlers below dereference the object without testing it
  // again.
  if (position == 0 || position >= r->OdCount || !entryAt(r, position).object)
    return abortWith(response, kSdoAbortNoObject);
  switch (entryAt(r, position).dataType) {
    case kOdTypeUnsigned8: return PrepareExpeditedDownloadResponseUnsigned8(r, position, sub, request, response);
    case kOdTypeUnsigned16: return PrepareExpeditedDownloadResponseUnsigned16(r, position, sub, request, response);
    case kOdTypeUnsigned32: return PrepareExpeditedDownloadResponseUnsigned32(r, position, sub, request, response);
    case kOdTypePdoComm:
      // PDO parameters may change only in pre-operational, where CanOpenSendPdoNow sends nothing.
      // A master must therefore take the node out of operational first.
      if (r->NmtState != kNmtPreOperational) return abortWith(response, kSdoAbortState);
      return PrepareExpeditedDownloadResponsePdoComParameter(r, position, sub, request, response);
    case kOdTypePdoMap:
      // The mapping is refused in every state. The abort code only tells whether the node's state
      // or the object itself stands in the way.
      return abortWith(response, r->NmtState != kNmtPreOperational ? kSdoAbortState : kSdoAbortReadOnly);
    case kOdTypeSdoParameter:
    case kOdTypeIdentity:
      return abortWith(response, kSdoAbortReadOnly);
    case kOdTypeByteList:
      return abortWith(response, kSdoAbortWriteOnly);
    default:
      return abortWith(response, kSdoAbortNoObject);
  }
}

// Bytes 0 to 3 are read before the length is looked at, so data must have at least four readable
// bytes even when the frame was shorter.
void ProcessDefaultSdo(CanOpenImage* r, const std::uint8_t* data, std::uint16_t length) {
  const std::uint16_t index = canbytes::getU16(&data[1]);
  const std::uint16_t position = GetIndex2OdEntry(r->OdTable, index, r->OdCount);
  CanOpenFrame f;
  // The answer goes out under 0x580 plus the node number, so node 5 answers under 0x585.
  f.identifier = (0x580u + r->NodeId) << 21;
  f.length = 8;
  std::uint8_t* response = f.data;
  // The index and sub-index are copied before any handler runs, because the client matches the
  // answer, aborts included, by them.
  response[1] = data[1];
  response[2] = data[2];
  response[3] = data[3];
  // The top three bits of the command select the service: 0x2B gives 1 and 0x40 gives 2.
  const std::uint8_t service = data[0] >> 5;
  if (service == kSdoServiceDownload) {
    // The value follows four bytes of command, index and sub-index. Command 0x2B carries two, so
    // it needs a length of 6, and with 5 it is aborted before anything is stored.
    if (length < 4 + downloadBytes(data[0])) {
      abortWith(response, kSdoAbortLength);  // the value is not all there
    } else {
      ProcessDownloadRequest(r, position, data[3], data, response);
    }
  } else if (service == kSdoServiceUpload) {
    // An upload request carries no value, so four bytes are enough.
    if (length < 4)
      abortWith(response, kSdoAbortLength);
    else
      ProcessUploadRequest(r, index, position, data[3], response);
  } else {
    // Segmented transfers end here as well, since every value served fits into one frame.
    abortWith(response, kSdoAbortCommand);
  }
  // All branches meet here, so each request gets exactly one answer, whether it succeeded or not.
  CanOpenDriverTxRequest(r->ControllerId, &f);
}

// Hands a server's answer to each client SDO object that listens on this COB-ID. The frame is
// stored raw; telling a value from an abort is left to whoever reads the buffer.
void ProcessServerResponseSdo(CanOpenImage* r, const std::uint8_t* data, std::uint32_t cobId,
                              std::uint16_t length) {
  // A shorter frame is no answer: captured, its missing bytes would read as a value or a command.
  if (!r->OdTable || length < 8) return;
  std::uint16_t cursor = 0;
  for (;;) {
    // Each match moves the cursor past itself, so the continue statements below go on to the next
    // entry and the loop ends when no match is left.
    const std::uint16_t position = GetSameIndexFromPdoIdTable(&cursor, r->PdoIdTable, cobId, kPdoIdKindSdo, r->PdoIdCount);
    if (position == kPdoIdNone) return;
    if (position >= r->OdCount) continue;
    const OdEntry& e = r->OdTable[position];
    // The SDO kind also covers SYNC and other SDO entries, so the index range 0x1280 to 0x129F and
    // the type must confirm a client SDO object before the cast.
    if (e.index < 0x1280 || e.index > 0x129F || e.dataType != kOdTypeSdoParameter || !e.object) continue;
    SdoResponseData* buffer = static_cast<const SdoParameter*>(e.object)->response;
    if (!buffer) continue;
    std::memcpy(buffer->data, data, 8);
    // Counted after the copy, so a changed count tells a reader that a new answer has arrived,
    // even when its bytes equal the previous one.
    ++buffer->count;
  }
}
