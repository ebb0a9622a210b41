/*
 * Works out which namespaces belong to sheets and whether a service name may stand in one of its
 * own. A written name is split first, then serviceSpaceProblem tests its namespace against the set
 * from sheetNamespaces.
 */
#include "tools/diagramc/service_spaces.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace diagramc {

// Splits at the first point alone: A.B.C gives namespace A and name B.C.
ServiceNameParts splitServiceName(const std::string& written) {
  const std::size_t dot = written.find('.');
  if (dot == std::string::npos) return {"", written};
  return {written.substr(0, dot), written.substr(dot + 1)};
}

std::vector<std::string> definitionPath(const Model& m, const std::string& sheet) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // The length test demands at least one digit, since all_of holds for an empty range.
  const bool numbered =
      sheet.size() > 3 && sheet.compare(0, 3, "_ub") == 0 && std::all_of(sheet.begin() + 3, sheet.end(), digit);
  const std::size_t number = numbered ? std::strtoul(sheet.c_str() + 3, nullptr, 10) : 0;
  // Numbers count from 1, so _ub2 reads entry 1. Whatever names no instance falls back to the
  // sheet's own name.
  if (number < 1 || number > m.userBlockNames.size() || m.userBlockNames[number - 1].empty()) return {sheet};
  std::vector<std::string> out;
  const std::string& name = m.userBlockNames[number - 1];
  for (std::size_t from = 0;;) {
    const std::size_t dot = name.find('.', from);
    // For the last part `dot` is npos, and the huge length makes substr take the rest.
    out.push_back(name.substr(from, dot - from));
    if (dot == std::string::npos) return out;
    from = dot + 1;
  }
}

std::set<std::string> sheetNamespaces(const Inputs& in, const Model& m) {
  std::set<std::string> out;
  for (const SheetDecl& s : in.files)
    if (!s.userBlock) out.insert(s.name);
  for (const Var& v : m.vars) out.insert(v.sheet);
  for (const PendingDecl& p : in.pending) out.insert(p.fullName.substr(0, p.fullName.find('.')));
  return out;
}

std::string serviceSpaceProblem(const ServiceNameParts& n, const std::set<std::string>& sheetSpaces, bool inUserBlock) {
  const std::string written = n.space + "." + n.name;
  // Every instance would give the same name in the same namespace.
  if (inUserBlock)
    return "service name " + written + ": a user block's names stay in the namespaces of its instances";
  // The definition's own namespace (_APP) and the tables' names of the instances (_ub1 ...) begin so.
  if (n.space[0] == '_') return "service name " + written + ": namespaces beginning with '_' are the definition's own";
  // An exact match of the whole namespace; case counts.
  if (sheetSpaces.count(n.space) != 0) return "service name " + written + ": " + n.space + " is the namespace of a sheet";
  return "";
}

}  // namespace diagramc
