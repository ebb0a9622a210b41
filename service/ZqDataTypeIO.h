// The payload codec: integers, strings and typed values taken from the request being served and
// appended to its reply, through the port interface of the serving link.
#pragma once
#include <cstdint>

// Value kinds.
inline constexpr std::uint32_t kKindBool = 1;
inline constexpr std::uint32_t kKindByte = 2;
inline constexpr std::uint32_t kKindInt = 4;
inline constexpr std::uint32_t kKindReal = 32;
inline constexpr std::uint32_t kKindTime = 64;
inline constexpr std::uint32_t kKindWord = 66;
inline constexpr std::uint32_t kKindBlock = 68;
inline constexpr std::uint32_t kKindString = 80;
inline constexpr std::uint32_t kKindStringHash = 84;
inline constexpr std::uint32_t kKindLatchItem = 113;
inline constexpr std::uint32_t kKindNone = 255;

inline constexpr int kZqStringBytes = 128;  // a string argument with its NUL

// A byte-block value: its length and levels, and where its bytes are.
struct ZqByteBlock {
  std::uint16_t length;
  std::uint8_t readLevel;
  std::uint8_t writeLevel;
  std::uint8_t* bytes;
};

// One item of a latched list as the tool reads it.
struct ZqLatchItem {
  std::uint32_t seconds;
  std::uint32_t microseconds;
  std::uint16_t code;
};

// One value between the handlers and the application operations.
struct ZqValue {
  std::uint32_t kind;
  std::uint32_t word;    // boolean or byte (low byte), integer, real's bits, time's seconds, hash
  std::uint32_t second;  // time's microseconds
  const char* text;      // string kind: the text
  ZqByteBlock* block;    // byte-block kind
  const ZqLatchItem* item;  // latched-list item
};

[[nodiscard]] std::uint8_t ZqExtractUint8();
std::uint16_t ZqExtractUint16();
[[nodiscard]] std::uint32_t ZqExtractUint32();
// Takes a string argument up to and including its NUL into a 128-byte destination (cut at 127).
void ZqExtractString(char* destination);
// Every insert of a reply answers alike (1 only while no reply is connected), so a handler answers
// with its last insert.
int ZqInsertUint8(std::uint8_t value);
int ZqInsertUint16(std::uint16_t value);
int ZqInsertUint32(std::uint32_t value);
// Appends the text while two more bytes fit, then always the NUL.
int ZqInsertString(const char* text);

// Fills the record's value from the request by record.kind: 0, or 1 when the request is too
// short for it or the value cannot be taken.
[[nodiscard]] int GetValue(ZqValue* record, std::uint32_t handle);
int PutValue(const ZqValue* record);
[[nodiscard]] int SizeOfValue(const ZqValue* record);
