#include "tools/diagramc/service_spaces.h"

namespace diagramc {

ServiceNameParts splitServiceName(const std::string& written) {
  const std::size_t dot = written.find('.');
  if (dot == std::string::npos) return {"", written};
  return {written.substr(0, dot), written.substr(dot + 1)};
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
  // The definition's own namespaces (_ENUMS, _APP) and the instances' sheets (_ub1 ...) begin so.
  if (n.space[0] == '_') return "service name " + written + ": namespaces beginning with '_' are the definition's own";
  if (sheetSpaces.count(n.space) != 0) return "service name " + written + ": " + n.space + " is the namespace of a sheet";
  return "";
}

}  // namespace diagramc
