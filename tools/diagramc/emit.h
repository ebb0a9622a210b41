// Writing the application's C++ sources from the model.
#pragma once
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "tools/diagramc/model.h"

namespace diagramc {

struct EmitOptions {
  std::string outDir;
  std::string appName = "APPLICATION";
  std::string productName = "Vornbox";
  std::time_t buildTime = 0;  // UTC; the build date and the coder date are both of it
  bool deriveBuildTime = false;  // take buildTime from the generated tables (derivedBuildTime)
  bool complete = false;         // the controller's whole application, not a test's part of it
  std::vector<std::pair<std::string, std::string>> modules;  // module file name and date
};

// Writes app_*.cpp into the output folder; false with a message when a file cannot be written.
bool emitApplication(const Model& model, const EmitOptions& options, std::string& error);

// A C++ string literal of the text.
std::string quote(const std::string& text);

// The table counts, for the generator's report.
std::string countsReport(const Model& model);

}  // namespace diagramc
