// File facts and attributes, drive space, optional platform services and the heap queries.
#include <climits>

#include "image/board.h"
#include "image/drivespace.h"
#include "image/iosys.h"
#include "image/memory.h"
#include "platform/qmosfile.h"

namespace {

// The attribute change each code selects: bits to set and bits to clear.
struct AttributeChange {
  // Compared as a whole value, not as a mask: code 3 has no row, so it does not set read-only and
  // hidden together.
  std::int32_t code;
  std::uint8_t set;
  std::uint8_t clear;
};

constexpr AttributeChange kAttributeChanges[] = {
    {1, vx::DOS_ATTR_RDONLY, 0},      {2, vx::DOS_ATTR_HIDDEN, 0},     {4, vx::DOS_ATTR_SYSTEM, 0},
    {8, vx::DOS_ATTR_VOL_LABEL, 0},   {16, vx::DOS_ATTR_DIRECTORY, 0}, {32, vx::DOS_ATTR_ARCHIVE, 0},
    {44, 0, vx::DOS_ATTR_RDONLY},
};

using DriveSpaceService = int (*)(std::uint32_t bytes);

}  // namespace

// A null size is allowed; the call then only tells whether the handle can be queried.
std::int32_t QMOS_GetFileSize(std::int32_t handle, std::uint32_t* size) {
  vx::FileStat st;
  if (vx::fstat(handle, &st) != vx::OK) return 0;
  if (size) *size = static_cast<std::uint32_t>(st.size);
  return 1;
}

std::int32_t QMOS_GetFileDate(std::int32_t handle, std::uint32_t* seconds) {
  vx::FileStat st;
  if (vx::fstat(handle, &st) != vx::OK) return 0;
  if (seconds) *seconds = static_cast<std::uint32_t>(st.mtime);
  return 1;
}

// A code without a row answers 0 and leaves the file alone; -1 means that the fstat or the ioctl
// failed.
std::int32_t QMOS_SetFileAttributes(std::int32_t handle, std::int32_t code) {
  for (const AttributeChange& change : kAttributeChanges) {
    if (change.code != code) continue;
    vx::FileStat st;
    if (vx::fstat(handle, &st) != vx::OK) return -1;
    // The ioctl replaces the whole attribute byte, so the change is merged into the current one: a
    // hidden, read-only file given code 44 stays hidden.
    std::uint8_t attrib = static_cast<std::uint8_t>((st.attrib | change.set) & ~change.clear);
    return vx::ioctl(handle, vx::FIOATTRIBSET, attrib) == vx::OK ? 0 : -1;
  }
  return 0;
}

std::int32_t QMOS_DriveSpaceAvailable(std::uint32_t bytes, std::int32_t ramDrive) {
  DriveSpaceService ask = vx::QMDriveSpaceAvailable;
  if (ramDrive != 0) {
    // The RAM drive service is looked up on each call; when the image has none, the ordinary
    // service answers instead.
    auto ram = reinterpret_cast<DriveSpaceService>(QMOS_FindSymbol("QMRAMDriveSpaceAvailable"));
    if (ram) ask = ram;
  }
  // The services answer 0 when the space is there, so the result is turned round.
  return ask(bytes) == 0 ? 1 : 0;
}

// Null when the lookup fails, so callers must test the address before they call through it.
void* QMOS_FindSymbol(const char* name) {
  void* address = nullptr;
  return vx::QMSymFindByName(name, &address) == 0 ? address : nullptr;
}

std::int32_t QMOS_memAvail(std::uint32_t* freeBytes) {
  vx::MEM_PART_STATS stats{};
  if (vx::memPartInfoGet(vx::memSysPartId, &stats) != vx::OK) return -1;
  if (freeBytes) {
    *freeBytes = stats.numBytesFree > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(stats.numBytesFree);
  }
  return 0;
}

std::int32_t QMOS_FindMaxMemChunk() {
  // A long can be wider than the result, so a larger block is reported as INT32_MAX instead of
  // turning negative.
  long largest = vx::memFindMax();
  return largest > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(largest);
}
