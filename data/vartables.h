// The application's variable model: the five value arrays, the exchange arrays of the movers and
// the constant tables that name and describe every value. The runtime only reads the tables; the
// application defines all of them (generated from its sheets), and exactly one application is
// linked into a program.
#pragma once
#include <cstdint>

#include "platform/timevalue.h"

// A boolean of the store: a 32-bit word holding 0 or 1.
using BoolWord = std::int32_t;

// A string of the store: at most 39 characters, always NUL-terminated.
inline constexpr int kStoreStringBytes = 40;
using StoreString = char[kStoreStringBytes];
// The characters of a text the partner unit keeps when it is sent one: it zeroes the last two
// bytes, so a text both units hold is no longer than this.
inline constexpr int kPairedTextChars = kStoreStringBytes - 2;

// Type characters of the variable table.
inline constexpr char kTypeReal = 'A';
inline constexpr char kTypeBool = 'B';
inline constexpr char kTypeInt = 'I';
inline constexpr char kTypeUnsigned = 'U';
inline constexpr char kTypeTime = 'T';
inline constexpr char kTypeString = 'C';

// Kind characters of the variable table.
inline constexpr char kKindPlain = ' ';
inline constexpr char kKindTunable = '*';
inline constexpr char kKindTunableSideEffect = 'S';

struct DbugVarEntry {
  char type;            // 0 in the empty records
  char kind;
  std::uint8_t flags;   // bit 0: may be handed out as writable
  std::uint8_t reserved;
  void* address;        // value element, or for real, integer and timer tunables their range record
  const char* name;     // block and field: "ACCEL_HOLD.HSS_BUS"
  const char* rateGroup;  // "_R10" .. "_R160", "_RNone", or ""
};

struct DbugHdrEntry {
  std::int32_t first;  // index of the sheet's first variable record
  std::int32_t last;   // index of its last (inclusive)
  const char* name;
};

struct RealTunableRange {
  float* value;
  float minimum;
  float maximum;
};

struct IntTunableRange {
  std::int32_t* value;
  std::int32_t minimum;
  std::int32_t maximum;
};

struct TimerTunableRange {
  TimeValue* value;
  std::uint32_t minimum;  // compared, unsigned, with the seconds word
  std::uint32_t maximum;
};

inline constexpr std::uint32_t kSampTuneEntry = 'D';
inline constexpr std::uint32_t kSampTuneOpen = '[';
inline constexpr std::uint32_t kSampTuneClose = ']';

struct SampTuneEntry {
  std::uint32_t kind;
  const RealTunableRange* tunable;  // null in the bracket records
  const BoolWord* enable;           // null in the bracket records
};

struct HmiDataVal {
  std::int16_t readLevel;
  std::int16_t writeLevel;
  void* value;  // the value element (for tunables the value, not the range record)
  // What the entry's service handle says of it: its data type (0x01 boolean, 0x02 real, 0x04
  // integer, 0x09 time, 0x10 string) and its write flags (1 tunable with a side effect, 3 block
  // output forced through special_case_touch, 4 read and write, 5 sampled tunable, 6 read only).
  // A handle that says otherwise names no entry.
  std::uint8_t serviceType = 0;
  std::uint8_t serviceFlags = 0;
};

// Value arrays.
extern BoolWord mr_b[];
extern float mr_r[];
extern std::int32_t mr_i[];
extern TimeValue mr_t[];
extern StoreString mr_c[];
extern const std::int32_t NUM_mr_b, NUM_mr_r, NUM_mr_i, NUM_mr_t, NUM_mr_c;

// Exchange arrays: values held for a faster group (up_) and for a slower one (dn_).
extern BoolWord up_b[], dn_b[];
extern float up_r[], dn_r[];
extern std::int32_t up_i[], dn_i[];
extern TimeValue up_t[], dn_t[];
extern StoreString up_c[], dn_c[];

// A value of another rate group that the runtime reads as the value movers hold it for the reading
// group (0 the 10 ms group .. 4 the 160 ms group), named in full.
struct HeldCopy {
  const char* name;
  char type;
  std::int8_t group;
  void* copy;
};

// Named tables.
extern const DbugVarEntry _dbug_var[];
extern const DbugHdrEntry _dbug_hdr[];
extern const RealTunableRange _an_tune[];
extern const IntTunableRange _int_tune[];
extern const TimerTunableRange _tmr_tune[];
extern const SampTuneEntry _samp_tunes[];
extern const char* const HmiDataName[];
extern const HmiDataVal HmiDataVals[];
extern const char* const UserBlockNames[];
extern const char* const UserBlockOutputMappings[];
extern const HeldCopy _held_copies[];  // closed by a record with a null name

extern const std::int32_t numUserBlockNames;
extern const std::int32_t numUserBlockOutputMappings;
extern const std::int32_t _numEEATUNE;
extern const std::int32_t _numEEITUNES;
extern const std::int32_t _numEETTUNES;
extern const std::int32_t num_samp_tunes;

// Sizes of the tables whose end the readers otherwise find by their closing record.
extern const std::int32_t numDbugVar;  // records of _dbug_var, both empty records included
extern const std::int32_t numDbugHdr;  // records of _dbug_hdr, both bookends included
extern const std::int32_t numHmiData;  // entries of HmiDataName/HmiDataVals, end record included
