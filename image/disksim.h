// Simulation interface of the controller's disk: faults that tests inject into the I/O system.
// Every setting is forgotten when a new emulator boots.
#pragma once
#include <cstdint>
#include <functional>

namespace vx::disksim {

// The disk fills after this many more bytes are written (-1: no limit, the host's free space).
// A write that does not fit writes what still fits and answers that short count, as a full disk
// does; with nothing left it fails with ENOSPC. The drive-space query answers from the same room.
void setRoom(std::int64_t bytes);
std::int64_t room();  // -1 without a limit

// Renames for which the filter answers true fail (kernel paths as the caller gave them).
void setRenameFault(std::function<bool(const char* oldName, const char* newName)> fails);

// Opens of the names for which the filter answers true fail with EIO, as for a file the disk cannot
// read, whether it is there or not, creates included (kernel paths as the caller gave them).
void setOpenFault(std::function<bool(const char* name)> fails);

// FIOSYNC and FIOFLUSH fail on descriptors open for writing while this is set.
void setSyncFault(bool fails);

// Each flush of a descriptor open for writing calls this with the host descriptor it flushes, and
// each rename with a host descriptor of the folder that holds the new name, which it syncs; where
// the sync runs (off the CPU in real time), just before the host takes it.
void setSyncWatch(std::function<void(int hostFd)> watch);

// A crash after this many more bytes reach files: the write that crosses the mark delivers what
// still fits and answers that short count; from then on every write, sync, rename and removal
// fails with EIO, so the disk keeps exactly what a power cut at that byte would leave. -1 ends the
// crash (the disk works again, as after a restart).
void setCrashAfter(std::int64_t bytes);

// A medium that stops taking data after this many more bytes: the write that crosses the mark
// delivers what still fits and answers that short count, and later writes fail with EIO, while
// syncs, renames and removals go on working. -1 ends the fault.
void setWriteFaultAfter(std::int64_t bytes);

// Files currently open.
int openDescriptors();

}  // namespace vx::disksim
