// The service-visible table as the service protocol names it (each entry's handle type and write
// flags) and the service interface definition: the gzip-compressed XML document that tells the
// service tool every entry's handle, type, limits and levels.
#pragma once
#include <string>
#include <vector>

#include "tools/diagramc/emit.h"
#include "tools/diagramc/model.h"

namespace diagramc {

// Write flags of a service handle.
inline constexpr unsigned kFlagsSideEffect = 1, kFlagsOutput = 3, kFlagsReadWrite = 4, kFlagsSampled = 5,
                          kFlagsReadOnly = 6;

struct ServiceEntry {
  int var;
  unsigned flags;
  // The tool writes it as a tunable or plain value (the first group and the pending signals);
  // forced outputs and read-only entries are not written through the tunable path.
  bool writable() const { return flags != kFlagsOutput && flags != kFlagsReadOnly; }
};

// The entries of HmiDataName/HmiDataVals in table order (the end record not included). The first
// group holds every tunable and the plain values of the service-first list (as often as listed),
// by full name; then every variable in table order (the first group's plain values again), block
// outputs taking the output-touch path and everything else read only, each list's change counter
// right after the list's LATCH_AE output; then the pending signals; last the entries of the
// service-last list, each the same as its variable's first entry.
std::vector<ServiceEntry> serviceEntries(const Model& model);

// The handle's data type and write flags of an entry, as the initialiser's tail ", 0x02, 4".
std::string serviceAttributes(const Model& model, const ServiceEntry& entry);

// The text with the XML markup characters escaped.
std::string xmlText(const std::string& text);

// The application identifier, the same in the definition and in the runtime's answer.
std::string applicationIdentifier(const EmitOptions& options);

// The XML document of the definition (UTF-8, with its byte-order mark).
std::string sidDocument(const Model& model, const std::vector<ServiceEntry>& entries, const EmitOptions& options);

// The C++ definitions of the compressed definition and of the application identifier; an #error
// line, and the message in `error`, when the compression fails.
std::string sidSource(const Model& model, const std::vector<ServiceEntry>& entries, const EmitOptions& options,
                      std::string& error);

}  // namespace diagramc
