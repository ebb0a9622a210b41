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

// Abort codes of the server.
inline constexpr std::uint32_t kSdoAbortCommand = 0x05040001;
inline constexpr std::uint32_t kSdoAbortToggle = 0x05040000;
inline constexpr std::uint32_t kSdoAbortWriteOnly = 0x06010001;
inline constexpr std::uint32_t kSdoAbortReadOnly = 0x06010002;
inline constexpr std::uint32_t kSdoAbortNoObject = 0x06020000;
inline constexpr std::uint32_t kSdoAbortLength = 0x06070010;
inline constexpr std::uint32_t kSdoAbortLengthHigh = 0x06070012;
inline constexpr std::uint32_t kSdoAbortLengthLow = 0x06070013;
inline constexpr std::uint32_t kSdoAbortSubIndex = 0x06090011;
inline constexpr std::uint32_t kSdoAbortState = 0x08000022;

// The server reads `length` request bytes; a request too short for its command is refused.
void ProcessDefaultSdo(CanOpenImage* record, const std::uint8_t* data, std::uint16_t length);
void ProcessUploadRequest(CanOpenImage* record, std::uint16_t index, std::uint16_t position, std::uint8_t subIndex,
                          std::uint8_t* response);
void ProcessDownloadRequest(CanOpenImage* record, std::uint16_t position, std::uint8_t subIndex,
                            const std::uint8_t* request, std::uint8_t* response);
void ProcessServerResponseSdo(CanOpenImage* record, const std::uint8_t* data, std::uint32_t cobId);
