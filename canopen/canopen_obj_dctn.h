// A network's object dictionary (entries sorted by index, ended by index 0xFFFF) and its COB-ID
// table (entries sorted by COB-ID) with their lookups.
#pragma once
#include <cstdint>

struct OdEntry {
  std::uint16_t index;
  std::uint8_t objectCode;  // 6 structure definition, 7 variable, 8 array, 9 record
  std::uint8_t dataType;    // kOdType* below
  std::uint8_t access;      // 0 read-write, 1 write-only, 2 and 3 read-only
  void* object;
};

inline constexpr std::uint8_t kOdTypeByteList = 0x00;
inline constexpr std::uint8_t kOdTypeUnsigned8 = 0x05;
inline constexpr std::uint8_t kOdTypeUnsigned16 = 0x06;
inline constexpr std::uint8_t kOdTypeUnsigned32 = 0x07;
inline constexpr std::uint8_t kOdTypePdoComm = 0x20;
inline constexpr std::uint8_t kOdTypePdoMap = 0x21;
inline constexpr std::uint8_t kOdTypeSdoParameter = 0x22;
inline constexpr std::uint8_t kOdTypeIdentity = 0x23;

void* const kOdAbsentObject = reinterpret_cast<void*>(~std::uintptr_t{0});

// Bisection over the first count entries. Absent: position 0, the all-ones pointer, 255, 0.
std::uint16_t GetIndex2OdEntry(const OdEntry* table, std::uint16_t index, std::uint16_t count);
void* GetOdEntryObjectByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count);
[[nodiscard]] std::uint8_t GetOdEntryTypeByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count);
[[nodiscard]] std::uint8_t GetOdEntryAttributeByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count);
[[nodiscard]] std::uint8_t GetOdEntryObjectNameByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count);
[[nodiscard]] std::uint32_t DoesOdEntryExist(const OdEntry* table, std::uint16_t index, std::uint16_t count);
void* GetOdEntryObjectByIndex(const OdEntry* table, std::uint16_t position);

struct PdoIdTableEntry {
  std::uint32_t cobId;
  std::uint16_t position;  // of the owning object in the dictionary
  std::uint16_t kind;      // kPdoIdKind* below
};
inline constexpr std::uint16_t kPdoIdKindSdo = 0;  // SYNC or SDO
inline constexpr std::uint16_t kPdoIdKindRxPdo = 1;
inline constexpr std::uint16_t kPdoIdKindTxPdo = 2;
inline constexpr std::uint16_t kPdoIdNone = 0xFFFF;

std::uint16_t GetIndexFromPdoIdTable(const PdoIdTableEntry* table, std::uint32_t cobId, std::uint16_t kind,
                                     std::uint16_t count);
// Continues at *cursor and leaves it behind the match, so repeated calls find every match.
std::uint16_t GetSameIndexFromPdoIdTable(std::uint16_t* cursor, const PdoIdTableEntry* table, std::uint32_t cobId,
                                         std::uint16_t kind, std::uint16_t count);
