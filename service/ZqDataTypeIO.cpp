/*
 * Turns typed values into request and reply bytes, high byte first, through the function pointers
 * that the serving link installs. The wider integers, the strings and the typed values are all
 * built on the single-byte extract and insert. GetValue and PutValue choose the layout by the
 * record's kind, and SizeOfValue gives a size by the same kinds. The read position and reply
 * length belong to the link, so values must be taken and appended in wire order.
 */
#include "service/ZqDataTypeIO.h"

#include <cstring>

#include "service/ZqTrnspt.h"

namespace {

// Scratch of the value reader, reused by every request.
char scratchText[kZqStringBytes];

// With no link installed nothing counts as available, so GetValue refuses each kind it reads and
// ZqExtractString yields an empty text.
bool available(int n) { return pDataAvailable != nullptr && pDataAvailable(n) != 0; }

}  // namespace

std::uint8_t ZqExtractUint8() { return pZqExtract != nullptr ? pZqExtract() : 0; }

std::uint16_t ZqExtractUint16() {
  // The high byte is taken in its own statement because C++ leaves the order of operands of |
  // open; bytes 0x12, 0x34 give 0x1234.
  const std::uint16_t high = ZqExtractUint8();
  return static_cast<std::uint16_t>((high << 8) | ZqExtractUint8());
}

std::uint32_t ZqExtractUint32() {
  const std::uint32_t high = ZqExtractUint16();
  return (high << 16) + ZqExtractUint16();
}

void ZqExtractString(char* destination) {
  int n = 0;
  // The caller has seen the NUL within the request; the bound only guards the destination.
  while (available(1)) {
    const char c = static_cast<char>(ZqExtractUint8());
    if (c == '\0') break;
    // Reading goes on past the cut so that the next argument starts after the NUL: of 130
    // characters 127 are kept and 3 dropped.
    if (n < kZqStringBytes - 1) destination[n++] = c;
  }
  destination[n] = '\0';
}

int ZqInsertUint8(std::uint8_t value) {
  if (pZqInsert == nullptr) return 1;
  pZqInsert(value);
  // The link's insert has no result, so 0 means a link is installed, not that the byte fitted.
  return 0;
}

int ZqInsertUint16(std::uint16_t value) {
  ZqInsertUint8(static_cast<std::uint8_t>(value >> 8));
  return ZqInsertUint8(static_cast<std::uint8_t>(value));
}

int ZqInsertUint32(std::uint32_t value) {
  ZqInsertUint16(static_cast<std::uint16_t>(value >> 16));
  return ZqInsertUint16(static_cast<std::uint16_t>(value));
}

int ZqInsertString(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    // Room for two bytes is asked for: this character and the closing NUL.
    if (pInsertWillOverflow != nullptr && pInsertWillOverflow(2) != 0) break;
    ZqInsertUint8(static_cast<std::uint8_t>(*p));
  }
  return ZqInsertUint8(0);
}

int GetValue(ZqValue* record, std::uint32_t) {
  switch (record->kind) {
    case kKindBool:
    case kKindByte:
      if (!available(1)) return 1;
      record->word = ZqExtractUint8();
      return 0;
    case kKindInt:
    case kKindReal:
    case kKindWord:
    case kKindStringHash:
      if (!available(4)) return 1;
      record->word = ZqExtractUint32();
      return 0;
    case kKindTime:
      // Both halves are checked before either is taken, so a short request leaves the record and
      // the read position unchanged.
      if (!available(8)) return 1;
      record->word = ZqExtractUint32();
      record->second = ZqExtractUint32();
      return 0;
    case kKindString: {
      // A longer text is consumed to its NUL and cut; a text without its NUL is a short request.
      int n = 0;
      for (;;) {
        if (!available(1)) return 1;
        const char c = static_cast<char>(ZqExtractUint8());
        if (c == '\0') break;
        if (n < kZqStringBytes - 1) scratchText[n++] = c;
      }
      scratchText[n] = '\0';
      // The text stays valid only until the next string is read here; a caller needing two must
      // copy the first.
      record->text = scratchText;
      return 0;
    }
    case kKindBlock:
      // No structured data is served by this application: nothing to write into.
      return 1;
    default:
      return 0;
  }
}

int PutValue(const ZqValue* record) {
  switch (record->kind) {
    case kKindBool:
    case kKindByte:
      return ZqInsertUint8(static_cast<std::uint8_t>(record->word));
    case kKindInt:
    case kKindReal:
    case kKindWord:
    case kKindStringHash:
      return ZqInsertUint32(record->word);
    case kKindTime:
      ZqInsertUint32(record->word);
      return ZqInsertUint32(record->second);
    case kKindString:
      return ZqInsertString(record->text != nullptr ? record->text : "");
    case kKindBlock: {
      int r = 0;
      if (record->block == nullptr) return 1;
      for (int i = 0; i < record->block->length; ++i) r = ZqInsertUint8(record->block->bytes[i]);
      return r;
    }
    case kKindLatchItem:
      if (record->item == nullptr) return 1;
      // The code goes first on the wire, unlike in the struct: 2 + 4 + 4 bytes, the 10 that
      // SizeOfValue gives.
      ZqInsertUint16(record->item->code);
      ZqInsertUint32(record->item->seconds);
      return ZqInsertUint32(record->item->microseconds);
    default:
      return 0;
  }
}

int SizeOfValue(const ZqValue* record) {
  switch (record->kind) {
    case kKindBool:
    case kKindByte: return 1;
    case kKindInt:
    case kKindReal:
    case kKindWord:
    case kKindStringHash: return 4;
    case kKindTime: return 8;
    case kKindBlock: return record->block != nullptr ? (record->block->length & 0xFF) : 0;
    case kKindString:
      return record->text != nullptr ? static_cast<int>((std::strlen(record->text) + 1) % 256) : 1;
    case kKindLatchItem: return 10;
    default: return 0;
  }
}
