// The EE tunables file: the persistent values of _eeinittab, the service access codes, six
// identifiers and the points of adaptive curves, in one big-endian file "<uvAppName>.ee" in the
// application folder. The file carries no names or lengths: the table is the contract between
// writer and reader, and the build date in the heading ties a file to one build of that table.
//
// A file is replaced by writing "<name>.tmp", closing it (which makes it durable) and renaming it
// over the old one, so that a crash at any instant leaves the old or the new file whole. A file
// that cannot be this build's (another heading, a size that does not fit the table) is never
// loaded in part: it is kept aside as "<name>.bad" and the application starts from initial values.
//
// The save lock "update_ee_mutex" and the busy word belong to the executive, whose init_eeram and
// update_ee wrap eeLoadAtStart and eeSavePass.
#pragma once
#include <cstdint>

#include "data/eetable.h"
#include "data/vartables.h"

inline constexpr int kNumServTasks = 1;
inline constexpr int kAccessLevels = 6;  // service, debug, configuration, fault, act. correction, EE download
inline constexpr int kEeIdBytes = 32;
inline constexpr int kEeIdCount = 6;
inline constexpr int kHeadingLineBytes = 150;  // the heading check's line buffer

extern const std::int32_t NumServTasks;
extern std::uint16_t service_pwds[kNumServTasks], debug_pwds[kNumServTasks], config_pwds[kNumServTasks],
    fault_pwds[kNumServTasks], act_corr_pwds[kNumServTasks], ee_dnld_pwds[kNumServTasks];

// The access codes a fresh file starts with, one per level in the file's order. A setting of the
// installation (the host program may change them before the start), never printed or logged.
extern std::uint16_t eeDefaultAccessCodes[kAccessLevels];

// The identifiers live in the store (generated with the application); the OLDee_ copies hold what
// the file last received or yielded.
extern StoreString ee_ConfigID, ee_ControlID, ee_Custom1, ee_Custom2, ee_Custom3, ee_Custom4;
extern char OLDee_ConfigID[kEeIdBytes], OLDee_ControlID[kEeIdBytes], OLDee_Custom1[kEeIdBytes],
    OLDee_Custom2[kEeIdBytes], OLDee_Custom3[kEeIdBytes], OLDee_Custom4[kEeIdBytes];
extern StoreString uvAppName;

// Adaptive curves kept in the file: `points` holds `count` float32 points.
struct AdaptCurveRecord {
  float* points;
  std::int32_t reserved1;
  std::int32_t reserved2;
  std::int32_t count;
};
inline constexpr int kAdaptCurveRecords = 1;
extern AdaptCurveRecord AdaptCurPer[kAdaptCurveRecords];
extern std::int32_t NumPerAdaptCurve;  // records in use

extern std::uint32_t EECheckSum;
extern std::int32_t new_application_flag;
extern const char* const EE_BIN_HEADER;
extern const char* const EE_TXT_HEADER;

inline constexpr std::int32_t kEeModeText = 1;
inline constexpr std::int32_t kEeModeBinary = 2;

// Start-up: loads the file into the saved image and the live values, or gives every persistent
// value its initial value and writes a fresh file.
void eeLoadAtStart(const EeInitEntry* table = _eeinittab);
// One save: compares every live value with its saved copy and writes the file when any differs,
// when an identifier or curve changed, or when the last write failed.
void eeSavePass(const EeInitEntry* table = _eeinittab);

void ReadEETable(const EeInitEntry* table = _eeinittab);
// 1 when the new file is in place.
[[nodiscard]] std::int32_t WriteEETable(std::int32_t mode, std::int32_t fresh, const EeInitEntry* table = _eeinittab);
// 2 binary, 1 text, 0 rejected.
[[nodiscard]] std::int32_t ReadValidateEEFileHeading(std::int32_t handle);
// measure 1: the byte count of the two heading lines; otherwise 0 written, 1 failed.
[[nodiscard]] std::int32_t WriteEEFileHeading(std::int32_t handle, std::int32_t mode, std::int32_t measure);
// Reads one line into line (size bytes, always NUL-terminated; the rest of a longer line is read
// and dropped): 0 when a line feed ended it, 1 at the end of the file or on a read failure.
[[nodiscard]] std::int32_t hGetLine(std::int32_t handle, char* line, std::int32_t size);
// mode 1 read, 0 or 2 write, 3 compare: 1 when mode 3 found a difference.
[[nodiscard]] std::int32_t UpdatePersistantCurves(std::int32_t mode, std::int32_t handle);
[[nodiscard]] std::int32_t CheckCurves(const EeInitEntry* table = _eeinittab);  // 1 differ, 0 same, -1 no usable file
[[nodiscard]] std::int32_t getCurvesCount();
[[nodiscard]] std::int32_t CheckQuenPortVars();
// Copies at most length - 1 characters and always terminates target (length bytes).
std::int32_t PgmEEVal(char* target, const char* source, std::int32_t length);

// Bytes of a record's field in the file (0 for a type the passes skip).
[[nodiscard]] std::int32_t eeFieldBytes(std::uint32_t typeWord);
