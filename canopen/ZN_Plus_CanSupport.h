// The SDO client of the remote I/O nodes on network B: one step of one node's reset,
// identification, configuration and polling sequence per call. Every field of a node record is
// reached through its pointer, so a caller may pass a copy of the record.
#pragma once
#include <cstdint>

struct CanOpenFrame;
struct NmtErrCntrlStatus;
struct SdoParameter;

struct ZnChannelVars {
  std::int32_t* value;    // null: the channel is not configured
  std::uint32_t* status;  // one nibble per configuration object
  std::int32_t* flag;
};

struct CoZNPlusNode {
  SdoParameter* sdo;               // client COB-ID and response buffer
  NmtErrCntrlStatus* nmt;          // its boot-up count is the reset test
  std::int32_t* const* Node_Msg_Info;  // three scan-rate words, ms
  std::int32_t* Node_Tx_Msg_Info;      // the output scan rate, ms
  std::int32_t* SdoTimer;              // ms since the step's request
  std::uint32_t* SdoState;
  std::int32_t* VENDOR_ID;
  std::int32_t* PART_NUM;
  std::int32_t* REV_NUM;
  std::int32_t* SERIAL_NUM;
  std::int32_t* Serial_Num_Tmp;
  std::int32_t* NODE_FUNC;
  std::uint32_t* CommSdoStat;
  std::uint32_t* IdentSdoStat;
  std::uint32_t* Msg_Sdo_Stat;
  std::uint32_t* NODE_ID;
  std::int32_t* const* Chan_Config_Data;  // channel c, object k at (c - 1) x objects + k
  ZnChannelVars* Chan_Vars;
  std::int32_t* Sync_Rate;  // µs
  char* SW_VER;             // 40 bytes
  char* DEVICE_NM;          // 40 bytes
  std::int32_t* CFG_FAULT;
  std::int32_t* ID_FAULT;
  std::uint32_t ModuleCode;
  std::uint8_t ModuleChanCount;
  std::uint8_t* Chan_Count;
  std::uint8_t* Chan_Cnfg_Sdo_Count;
  std::uint8_t* This_Port;
  std::uint8_t* Node_Diag;
  std::uint8_t* Current_SDO;
  std::uint8_t* Node_Temp;
};

// SdoState bits.
inline constexpr std::uint32_t kZnInService = 1u << 31;
inline constexpr std::uint32_t kZnRestarted = 1u << 30;
inline constexpr std::uint32_t kZnStartRequest = 1u << 29;
inline constexpr std::uint32_t kZnOutstanding = 1u << 28;
inline constexpr std::uint32_t kZnSegmenting = 1u << 27;
inline constexpr std::uint32_t kZnToggle = 1u << 26;
inline constexpr std::uint32_t kZnStepFailed = 1u << 25;
inline constexpr std::uint32_t kZnCounted = 1u << 24;
inline constexpr std::uint32_t kZnRetryMode = 1u << 23;
inline constexpr int kZnPortShift = 16;
inline constexpr int kZnObjectsShift = 13;

// Results of the step operations.
inline constexpr std::uint32_t kZnBusy = 1, kZnTimedOut = 2, kZnAborted = 3, kZnDone = 4, kZnSegmentStart = 5,
                               kZnSegment = 6;
inline constexpr std::int32_t kZnAnswerTimeMs = 2000;

struct ZnModuleDescriptor {
  const std::uint8_t* objects;  // 4 bytes each: index high, index low, unused, size
  std::uint8_t count;
  std::uint8_t family;
};
extern const ZnModuleDescriptor* const zn_plus_modules[8];

// Set from outside the application: results go to the partner controller instead.
extern std::uint32_t CpuInSync;

[[nodiscard]] std::uint32_t Process_CO_ZN_PLUS_Sdo(CoZNPlusNode* node, std::int32_t* pending);
[[nodiscard]] std::uint32_t CO_ZN_PLUS_ExpeditedUpload(CoZNPlusNode* node, std::uint8_t indexLow, std::uint8_t indexHigh,
                                         std::uint8_t sub, std::uint8_t size, CanOpenFrame* frame);
[[nodiscard]] std::uint32_t CO_ZN_PLUS_ExpeditedDownload(CoZNPlusNode* node, std::uint8_t indexLow, std::uint8_t indexHigh,
                                           std::uint8_t sub, std::uint8_t size, CanOpenFrame* frame);
[[nodiscard]] std::uint32_t CO_ZN_PLUS_SegmentedUpload(CoZNPlusNode* node, std::uint8_t indexLow, std::uint8_t indexHigh,
                                         std::uint8_t sub, CanOpenFrame* frame);
[[nodiscard]] std::uint32_t CO_ZN_PLUS_ResetNode(CoZNPlusNode* node);
std::uint32_t CO_ZN_PLUS_ResetNodeAlarm(CoZNPlusNode* node);
[[nodiscard]] std::uint32_t Process_CO_ZN_Chan_Config(CoZNPlusNode* node, std::uint8_t indexLow, std::uint8_t indexHigh,
                                        std::uint8_t sub, std::uint8_t size);
[[nodiscard]] std::uint32_t Process_CO_Object_Identity(CoZNPlusNode* node);
std::uint32_t CO_ZN_PLUS_Abort_Sdo(CoZNPlusNode* node, std::uint8_t indexLow, std::uint8_t indexHigh,
                                   std::uint8_t sub, CanOpenFrame* frame);
