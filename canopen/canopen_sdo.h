// The own node's SDO server (expedited uploads and downloads on 0x600 + node id) and the capture
// of responses to the controller's own client SDOs.
#pragma once
#include <cstdint>

struct CanOpenImage;

struct SdoResponseData {
  std::uint8_t count;  // responses captured since the requester cleared it (wraps)
  std::uint8_t data[8];
};

// The object behind 0x1200 (server) and 0x1280 + k (client k + 1).
struct SdoParameter {
  std::uint8_t highestSubIndex = 2;
  std::uint32_t cobIdClientToServer = 0;  // sub-index 1
  std::uint32_t cobIdServerToClient = 0;  // sub-index 2
  std::uint8_t nodeId = 0;                // sub-index 3 (client objects)
  std::uint8_t unused0 = 0;
  std::uint8_t structure[2] = {0x22, 0x06};
  std::uint32_t unused1 = 0;
  SdoResponseData* response = nullptr;  // client objects only
};

// The identity object 0x1018.
struct IdentityObject {
  std::uint8_t count = 4;
  std::uint32_t value[4] = {};  // vendor id, product code, revision, serial number
  std::uint8_t structure[2] = {0x23, 0x07};
};

// The consumer heartbeat time object 0x1016 (object code 8).
struct ConsumerHeartbeatObject {
  std::uint8_t count = 0;
  std::uint32_t* entries = nullptr;
};

// The first byte of an SDO frame: its command, with the byte count of an expedited transfer.
enum SdoCommand : std::uint8_t {
  kSdoDownload1Byte = 0x2F,  // expedited download requests, by the bytes they carry
  kSdoDownload2Bytes = 0x2B,
  kSdoDownload3Bytes = 0x27,
  kSdoDownload4Bytes = 0x23,
  kSdoUploadRequest = 0x40,
  kSdoUploadSegmented = 0x41,  // an upload answer with a size: segments follow
  kSdoUploadUnsized = 0x42,    // an expedited upload answer without a byte count
  kSdoUpload1Byte = 0x4F,      // expedited upload answers, by the bytes they carry
  kSdoUpload2Bytes = 0x4B,
  kSdoUpload3Bytes = 0x47,
  kSdoUpload4Bytes = 0x43,
  kSdoDownloadDone = 0x60,          // the server's answer to a download
  kSdoUploadSegmentRequest = 0x60,  // with the toggle in bit 4
  kSdoAbortTransfer = 0x80,
};

// The client's service in the top three bits of a request's command.
enum SdoService : std::uint8_t { kSdoServiceDownload = 1, kSdoServiceUpload = 2 };

// Abort codes in the last four bytes of an abort.
enum SdoAbortCode : std::uint32_t {
  kSdoAbortToggle = 0x05040000,
  kSdoAbortCommand = 0x05040001,
  kSdoAbortWriteOnly = 0x06010001,
  kSdoAbortReadOnly = 0x06010002,
  kSdoAbortNoObject = 0x06020000,
  kSdoAbortLength = 0x06070010,
  kSdoAbortLengthHigh = 0x06070012,
  kSdoAbortLengthLow = 0x06070013,
  kSdoAbortSubIndex = 0x06090011,
  kSdoAbortState = 0x08000022,
};

// The server reads `length` request bytes; a request too short for its command is refused.
void ProcessDefaultSdo(CanOpenImage* record, const std::uint8_t* data, std::uint16_t length);
void ProcessUploadRequest(CanOpenImage* record, std::uint16_t index, std::uint16_t position, std::uint8_t subIndex,
                          std::uint8_t* response);
void ProcessDownloadRequest(CanOpenImage* record, std::uint16_t position, std::uint8_t subIndex,
                            const std::uint8_t* request, std::uint8_t* response);
// `length`: the data bytes of the response frame; an SDO frame always carries 8.
void ProcessServerResponseSdo(CanOpenImage* record, const std::uint8_t* data, std::uint32_t cobId,
                              std::uint16_t length);
