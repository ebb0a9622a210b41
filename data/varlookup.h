// Lookup of application variables by full name ("SHEET.BLOCK.FIELD") and back from the address
// a variable record holds. Plain linear searches over the constant tables of vartables.h: no
// state, no lock, no allocation; meant for configuration time and diagnostics, not rate groups.
#pragma once
#include <cstdint>

struct DbugVarEntry;

// Room for the two parts of a full name, NUL included: a sheet part of at most 63 characters and
// a rest (block and field) of at most 147. Longer parts are refused, never cut.
inline constexpr int kSheetPartBytes = 64;
inline constexpr int kRestPartBytes = 148;
// Room for a full name built from parts of those sizes: sheet, point, rest and NUL.
inline constexpr int kFullNameBytes = kSheetPartBytes + kRestPartBytes;

// The value element of a variable record: the record's own address for plain values, booleans
// and texts; for real, integer and time tunables the value their range record points at.
void* record_element(const DbugVarEntry& var);

// Results of get_dbug_address.
inline constexpr std::int32_t kLookupFound = 1;
inline constexpr std::int32_t kLookupNoSuchName = -2;
inline constexpr std::int32_t kLookupWrongTypeOrKind = -3;
inline constexpr std::int32_t kLookupNotWritable = -4;

// Splits a full name into its sheet and the rest. Outer names of user-block instances resolve to
// the instance's own sheet "_ub<n>": a pin name through UserBlockOutputMappings, an instance name
// followed by a point and an inner name through UserBlockNames. Returns 1 when both parts are
// non-empty and fit; otherwise 0 with both buffers empty.
[[nodiscard]] std::int32_t parseCatBlkFld(const char* name, char (&sheet)[kSheetPartBytes],
                            char (&rest)[kRestPartBytes]);

// Finds the variable with that full name. type: the expected type character, or 0 for any, in
// which case it receives the variable's type as soon as the variable is found. writable: non-zero
// asks for a variable that may be handed out as writable. On kLookupFound, *value receives the
// address of the value element (for real, integer and timer tunables the value, not the range
// record) and *rateGroup the record's rate-group name; on any other result neither is written.
// A null type counts as 0 and is not written; null outputs are skipped. A signal of a sheet that is
// not written yet (pending) is found by its full name too; it is never a tunable.
[[nodiscard]] std::int32_t get_dbug_address(const char* name, char* type, std::int32_t writable, void** value,
                              const char** rateGroup);

// Writes the full name of the variable record that holds this address (a value element, or the
// range record of a real, integer or timer tunable); the lowest such record wins. An address that
// no variable record holds, null included, gives an empty text. Always returns 0.
std::int32_t get_block_name(const void* address, char (&destination)[kFullNameBytes]);
