// Writing a file of the host whole, for the board's own files (calibration flash, battery clock).
#pragma once
#include <cstddef>
#include <string>

namespace vx {

// Replaces `path` with `size` bytes: through a temporary file of its own beside it (two units of a
// pair may share the folder), flushed to the disk before the rename, so a crash or a power loss in
// the middle leaves the previous file. False, with the previous file left as it was and no
// temporary file, when any step fails.
bool replaceHostFile(const std::string& path, const void* bytes, std::size_t size);

}  // namespace vx
