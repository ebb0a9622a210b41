// The files the generator writes for a set of sheet files, by name, generated into a folder of the
// test's own that is removed again.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tempname.h"
#include "tools/diagramc/emit.h"
#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace diagramc_test {

// `files`: (path, text) of each sheet or user block; `pending`: the pending list's text.
inline std::map<std::string, std::string> generatedFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                                         const std::string& pending, const std::string& folder) {
  using namespace diagramc;
  std::vector<Diagnostic> diags;
  Inputs in;
  for (const auto& [path, text] : files) in.files.push_back(parseSheetFile(path, text, diags));
  in.pending = parsePendingList("pending.list", pending, diags);
  Model model = buildModel(in, diags);
  EXPECT_TRUE(diags.empty()) << (diags.empty() ? "" : diags[0].where.file + ":" + std::to_string(diags[0].where.line) +
                                                          ": " + diags[0].message);
  EmitOptions options;
  options.outDir = support::ownTempPath(folder);
  options.appName = "REPRO";
  options.deriveBuildTime = true;
  std::filesystem::remove_all(options.outDir);
  std::filesystem::create_directories(options.outDir);
  std::string error;
  EXPECT_TRUE(emitApplication(model, options, error)) << error;
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(options.outDir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    out[entry.path().filename().string()] = text.str();
  }
  std::filesystem::remove_all(options.outDir);
  return out;
}

// How often `what` occurs in `text`, overlaps counted.
inline int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace diagramc_test
