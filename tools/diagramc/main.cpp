// diagramc: reads the application's sheet files, checks them and writes the application's tables,
// pieces and movers as C++.
//
//   diagramc --out DIR [--pending FILE] [--service-first FILE] [--service-last FILE] [--modules FILE]
//            [--app-name NAME]
//            [--ublock-numbers FILE] [--latch-lists FILE] [--date "YYYY-MM-DD HH.MM.SS"] [--complete]
//            [--counts] FILE...
//
// FILE is a sheet (.sheet) or a user block (.ublock); --date gives the build time in UTC. Without
// it the time is SOURCE_DATE_EPOCH's when that is set, else one derived from the generated tables
// (the same sheets, the same time). --complete marks the controller's whole application: the runtime
// then refuses a start that lacks a word it requires. Every problem is reported as FILE:LINE: and nothing is written
// when there is any.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/diagramc/builddate.h"
#include "tools/diagramc/emit.h"
#include "tools/diagramc/latchlists.h"
#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

std::string stem(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return base.substr(0, base.find('.'));
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace diagramc;
  EmitOptions options;
  std::string pendingPath, servicePath, serviceLastPath, modulesPath, numbersPath, listsPath, dateText;
  bool counts = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "diagramc: %s needs a value\n", a.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--out") ok = value(options.outDir);
    else if (a == "--pending") ok = value(pendingPath);
    else if (a == "--service-first") ok = value(servicePath);
    else if (a == "--service-last") ok = value(serviceLastPath);
    else if (a == "--modules") ok = value(modulesPath);
    else if (a == "--ublock-numbers") ok = value(numbersPath);
    else if (a == "--latch-lists") ok = value(listsPath);
    else if (a == "--app-name") ok = value(options.appName);
    else if (a == "--date") ok = value(dateText);
    else if (a == "--complete") options.complete = true;
    else if (a == "--counts") counts = true;
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "diagramc: unknown option %s\n", a.c_str());
      return 2;
    } else files.push_back(a);
    if (!ok) return 2;
  }
  if (options.outDir.empty() && !counts) {
    std::fprintf(stderr, "diagramc: --out DIR is needed\n");
    return 2;
  }

  std::vector<Diagnostic> diags;
  Inputs in;
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    std::string text;
    if (!readFile(f, text)) {
      diags.push_back({{f, 0}, "cannot read the file"});
      continue;
    }
    if (!endsWith(f, ".sheet") && !endsWith(f, ".ublock")) {
      diags.push_back({{f, 0}, "a sheet file ends in .sheet, a user-block file in .ublock"});
      continue;
    }
    SheetDecl decl = parseSheetFile(f, text, diags);
    if (!decl.name.empty() && decl.name != stem(f))
      diags.push_back({decl.where, "'" + decl.name + "' must be in a file named " + decl.name +
                                       (decl.userBlock ? ".ublock" : ".sheet")});
    if (decl.userBlock != endsWith(f, ".ublock"))
      diags.push_back({decl.where, decl.userBlock ? "a user block belongs in a .ublock file" : "a sheet belongs in a .sheet file"});
    in.files.push_back(std::move(decl));
  }
  auto readList = [&](const std::string& path, auto parse) {
    if (path.empty()) return;
    std::string text;
    if (!readFile(path, text)) {
      diags.push_back({{path, 0}, "cannot read the file"});
      return;
    }
    parse(path, text);
  };
  readList(pendingPath, [&](const std::string& p, const std::string& t) { in.pending = parsePendingList(p, t, diags); });
  readList(servicePath, [&](const std::string& p, const std::string& t) { in.serviceFirst = parseNameList(p, t, diags, true); });
  readList(serviceLastPath, [&](const std::string& p, const std::string& t) { in.serviceLast = parseNameList(p, t, diags); });
  readList(numbersPath, [&](const std::string& p, const std::string& t) { in.numbers = parseNumberList(p, t, diags); });
  readList(listsPath, [&](const std::string& p, const std::string& t) { in.latchLists = parseLatchListFile(p, t, diags); });
  readList(modulesPath, [&](const std::string& p, const std::string& t) {
    std::istringstream lines(t);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
      ++n;
      if (line.empty() || line[0] == '#') continue;
      auto bar = line.find('|');
      if (bar == std::string::npos || bar > 39 || line.size() - bar - 1 > 39) {
        diags.push_back({{p, n}, "expected 'MODULE FILE|DATE', each at most 39 characters"});
        continue;
      }
      options.modules.emplace_back(line.substr(0, bar), line.substr(bar + 1));
    }
  });

  // The build time ties an EE file to the table that wrote it: a new table, a new time, and the
  // same sheets the same time, so that a rebuild keeps the tuned values.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!dateText.empty()) {
    if (!parseCoderDate(dateText, &options.buildTime))
      diags.push_back({{"--date", 0}, "expected the build time as YYYY-MM-DD HH.MM.SS (UTC)"});
  } else if (epoch != nullptr && *epoch != '\0') {
    if (!parseSourceDateEpoch(epoch, &options.buildTime))
      diags.push_back({{"SOURCE_DATE_EPOCH", 0}, "expected whole seconds since 1970 (UTC)"});
  } else {
    options.deriveBuildTime = true;
  }

  Model model;
  if (diags.empty()) model = buildModel(in, diags);
  if (!diags.empty()) {
    std::stable_sort(diags.begin(), diags.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return a.where.file != b.where.file ? a.where.file < b.where.file : a.where.line < b.where.line;
    });
    for (const Diagnostic& d : diags)
      std::fprintf(stderr, "%s:%d: error: %s\n", d.where.file.c_str(), d.where.line, d.message.c_str());
    std::fprintf(stderr, "diagramc: %zu problem%s, nothing written\n", diags.size(), diags.size() == 1 ? "" : "s");
    return 1;
  }
  if (counts) std::fputs(countsReport(model).c_str(), stdout);
  if (options.outDir.empty()) return 0;
  std::string error;
  if (!emitApplication(model, options, error)) {
    std::fprintf(stderr, "diagramc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
