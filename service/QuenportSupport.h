// The application side of the service protocol: value handles, reads and writes, security levels
// and logins, control commands and identifiers, bound to the engine through the descriptor.
#pragma once
#include <cstdint>

#include "service/ZqDataTypeIO.h"

// ---- value handles ----
[[nodiscard]] inline constexpr std::uint32_t handleFlags(std::uint32_t h) { return h >> 29; }
// A handle packs four fields: flags in bits 31 to 29, type in 28 to 24, table in 23 to 20 and
// index in 19 to 0. The masks here must agree with the fixed handles below.
[[nodiscard]] inline constexpr std::uint32_t handleType(std::uint32_t h) { return (h >> 24) & 0x1F; }
[[nodiscard]] inline constexpr std::uint32_t handleTable(std::uint32_t h) { return (h >> 20) & 0xF; }
// For the latched table these 20 bits are split again by ReadArrayItem: bits 19 to 16 hold the
// level needed to read, and the low 8 bits choose the list.
[[nodiscard]] inline constexpr std::uint32_t handleIndex(std::uint32_t h) { return h & 0xFFFFF; }

// Table numbers must fit in four bits. ReadValForHandle serves the control table and the three
// service tables; latched lists are read item by item through ReadArrayItem.
inline constexpr std::uint32_t kTableVariables = 0x0;
inline constexpr std::uint32_t kTableControl = 0x1;
inline constexpr std::uint32_t kTableStruct = 0x4;
inline constexpr std::uint32_t kTableEvents = 0xA;
// This number, kTableServiceView2 and kTableService all lead to the same entries, HmiDataVals.
inline constexpr std::uint32_t kTableServiceView = 0xB;
inline constexpr std::uint32_t kTableLatched = 0xC;
inline constexpr std::uint32_t kTableServiceView2 = 0xD;
inline constexpr std::uint32_t kTableTuning = 0xE;
inline constexpr std::uint32_t kTableService = 0xF;

// The type must fit in five bits. kHandleStringHash names a string entry but asks for the 32-bit
// hash of its text.
inline constexpr std::uint32_t kHandleBool = 0x01, kHandleReal = 0x02, kHandleInt = 0x04, kHandleWord = 0x08,
                               kHandleTime = 0x09, kHandleBlock = 0x0A, kHandleString = 0x10, kHandleStringHash = 0x14;

inline constexpr std::uint32_t kFlagsSideEffect = 1, kFlagsStoppedOnly = 2, kFlagsOutput = 3, kFlagsReadWrite = 4,
                               kFlagsSampled = 5, kFlagsReadOnly = 6;

// Splits into flags 6 (read only), type 0x09 (time), table 0x1 (control) and index 0.
inline constexpr std::uint32_t kControlTimeHandle = 0xC9100000u;
// Flags 6, type 0x10, table 0x1 and index 1. ReadBytes accepts exactly this handle, while
// ReadValForHandle refuses it, since it takes only index 0 of the control table.
inline constexpr std::uint32_t kSidHandle = 0xD0100001u;

// The compressed service interface definition and the application identifier it carries
// (generated with the application's tables).
extern const std::uint8_t SidZipBuffer[];
extern const std::uint32_t SidZipSize;
extern const char SidApplicationIdentifier[];

// Returns 0 for a known name and 1 for any other, in which case the three outputs are not written.
[[nodiscard]] std::int32_t GetValueHandle(const char* name, std::uint32_t* handle, std::uint8_t* attribute, std::uint8_t* kind);
[[nodiscard]] std::uint32_t GetValueType(std::uint32_t handle);
[[nodiscard]] std::int32_t GetDataPacketBytes(std::uint32_t handle);
// Gives -1 for a handle that cannot be used. For tables without a bound of their own, a result of
// 0 or more does not prove that the entry exists.
[[nodiscard]] std::int32_t GetValueIndex(std::uint32_t handle);
// For a string, the record's text points into a buffer that the next string read overwrites, so it
// must be used or copied before that.
[[nodiscard]] std::int32_t ReadValForHandle(std::uint32_t handle, ZqValue* record);
std::int32_t ReadStringHash(std::int32_t index, std::uint32_t* hash);
[[nodiscard]] std::uint32_t GetArraySize(std::uint32_t handle);
// The record's item points to one shared latch record, which the next successful read replaces.
[[nodiscard]] std::int32_t ReadArrayItem(std::uint32_t handle, ZqValue* record, std::uint32_t item);
// Hands out the address of the constant definition itself, not a copy; the caller must not free
// it.
[[nodiscard]] std::int32_t ReadBytes(std::uint32_t handle, const std::uint8_t** address, std::uint32_t* size);
// For the platform, by name.
void AssignZQEventDataPointer(ZqValue* record);  // the record's value: the event-data record
// Null for an index outside the table; otherwise the address of the live value.
void* SidGetTuneAddressReal(std::int32_t index);
// Returns -1 and leaves the output alone when the index is out of range or the entry is not an
// integer.
[[nodiscard]] std::int32_t SVP_LL_MW_I_READ(std::int32_t index, std::int32_t* value);
[[nodiscard]] std::int32_t SVP_LL_MW_R_READ(std::int32_t index, float* value);

// ---- value writes ----
[[nodiscard]] std::int32_t WriteValue(std::uint32_t handle, ZqValue* record);
[[nodiscard]] std::int32_t WriteArrayItem(std::uint32_t handle, ZqValue* record, std::uint32_t item);
[[nodiscard]] std::int32_t WriteValueRed(std::uint32_t handle, std::uint32_t kind, std::uint32_t word);
[[nodiscard]] std::int32_t WriteNVString(char* destination, const char* text, std::int32_t length);

// ---- security ----
// A new start looks the platform's account service up again.
void SecurityStart();
[[nodiscard]] std::uint8_t GetSessionSecurityLevel();
[[nodiscard]] std::int32_t ValidateSecurityItem(std::uint8_t level, std::uint32_t accessCode);
// Only asks; the session's level changes in AccountSecurityLogin.
[[nodiscard]] std::int32_t QueryAccountSecurityLevel(const char* user, const char* password, std::uint8_t* level);
[[nodiscard]] std::int32_t AccountSecurityLogin(const char* user, const char* password, std::uint8_t* level);
// A level of -1 ends the table, so it cannot stand for a real level.
struct SecurityRecord {
  std::int32_t level;
  std::int32_t accessCode;
};
extern const SecurityRecord locSecurity[];

// ---- control commands and identifiers ----
extern char ram_ControlID[32];
[[nodiscard]] std::int32_t IsIOLockSet();
[[nodiscard]] std::int32_t IsControlRunning();
void SetIOLock();
// This and ResetAllowed return 0 for yes and a status byte for no, so the result must not be read
// as a truth value.
[[nodiscard]] std::int32_t ShutdownAllowed();
[[nodiscard]] std::int32_t ShutdownControl();
[[nodiscard]] std::int32_t ResetAllowed();
[[nodiscard]] std::int32_t ResetControl();
void RestartControl();
[[nodiscard]] std::int32_t SaveValues();
[[nodiscard]] std::int32_t GetProductIdentifier(char* text);
// The text buffer must hold kZqStringBytes; the getters that format their text pass that size to
// snprintf.
[[nodiscard]] std::int32_t GetSystemIdentifier(char* text);
[[nodiscard]] std::int32_t GetConfigIdentifier(char* text);
[[nodiscard]] std::int32_t SetConfigIdentifier(const char* text);
[[nodiscard]] std::int32_t GetControlIdentifier(char* text);
[[nodiscard]] std::int32_t SetControlIdentifier(const char* text);
[[nodiscard]] std::int32_t GetApplicationIdentifier(char* text);
