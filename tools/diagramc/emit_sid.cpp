#include "tools/diagramc/emit_sid.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "tools/diagramc/builddate.h"
#include "tools/diagramc/latchlists.h"
#include "tools/diagramc/service_spaces.h"

namespace diagramc {
namespace {

// Data types and write flags of a service handle.
constexpr unsigned kTypeOf[6] = {0x01, 0x02, 0x04, 0x04, 0x09, 0x10};  // by ValueType
constexpr unsigned kServiceTable = 0xF;

// The levels the service tool's commands need: the thresholds the runtime starts with.
constexpr struct {
  const char* name;
  int level;
} kCommandLevels[] = {
    {"Browse", 2},
    {"Get Product Identifier", 1},
    {"Get System Identifier", 1},
    {"Get Configuration Identifier", 1},
    {"Save Values", 7},
    {"Set Configuration Identifier", 7},
    {"Set Control Identifier", 11},
    {"Reset Control", 11},
    {"Shutdown", 11},
};

bool isTunable(const Var& v) { return v.kind == VarKind::Tunable || v.kind == VarKind::TunableSideEffect; }

unsigned firstGroupFlags(const Model& m, int var) {
  if (m.sampledTunables.count(var)) return kFlagsSampled;
  return m.vars[var].kind == VarKind::TunableSideEffect ? kFlagsSideEffect : kFlagsReadWrite;
}

// The outputs a block computes, which a service write forces through the output-touch routine:
// booleans, numbers and times (a text has no such path). The copies into an instance's input pins
// are refreshed from their wire every pass and stay read only, as do the constants of a block.
std::vector<bool> forcibleOutputs(const Model& m) {
  std::vector<bool> out(m.vars.size(), false);
  for (const Instance& inst : m.instances) {
    if (inst.pinCopy) continue;
    for (const FrameField& ff : inst.frame)
      if (ff.role == FieldRole::Output && ff.var >= 0 && m.vars[ff.var].kind == VarKind::Plain &&
          m.vars[ff.var].type != ValueType::String)
        out[ff.var] = true;
  }
  return out;
}

unsigned handleOf(const Model& m, const ServiceEntry& e, int index) {
  return e.flags << 29 | kTypeOf[static_cast<int>(m.vars[e.var].type)] << 24 | kServiceTable << 20 |
         static_cast<unsigned>(index);
}

std::string typeElement(ValueType t, const std::string& enumeration) {
  const std::string values = enumeration.empty() ? "" : " Enumeration=\"" + xmlText(enumeration) + "\"";
  switch (t) {
    case ValueType::Bool: return "<Boolean Size=\"8\"/>";
    case ValueType::Real: return "<Float Precision=\"Single\"/>";
    case ValueType::Int: return "<Integer Size=\"32\"" + values + "/>";
    case ValueType::Unsigned: return "<Integer Size=\"32\" IsSigned=\"false\"" + values + "/>";
    case ValueType::Time: return "<QMTime Type=\"DateTime\"/>";
    case ValueType::String: return "<String MaximumSize=\"39\" Encoding=\"UTF-8\"/>";
  }
  return "";
}

std::string literalText(ValueType t, const Literal& l) {
  switch (t) {
    case ValueType::Bool: return l.number != 0 ? "true" : "false";
    case ValueType::String: return l.text;
    case ValueType::Time: return "0";
    // A whole number as a tool reads an integer, whatever form the sheet gave it (1e3, +5).
    case ValueType::Int:
    case ValueType::Unsigned: return std::to_string(static_cast<long long>(l.number));
    default: return l.text.empty() ? "0" : l.text;
  }
}

// Namespaces of the definition, nested as the names of sheets, blocks and instances are.
struct NamespaceTree {
  std::map<std::string, NamespaceTree> children;
  std::vector<std::pair<std::string, int>> items;  // item name, service entry
  std::vector<const LatchListInfo*> lists;          // latched lists of the sheet or instance
};

struct ItemWriter {
  const Model& m;
  const std::vector<ServiceEntry>& entries;
  std::ostringstream& x;
  std::set<std::string> instances;  // dotted paths of the user-block instances
  int address = 0;

  // `path` is the dotted path of the namespace, its own name last; `owner` that of the sheet or
  // instance it belongs to, which declares the enumerations of every item inside it once (each
  // relay instance its own), ahead of them, and the items name that declaration.
  void write(const std::string& name, const std::string& path, const NamespaceTree& ns, int depth,
             std::string owner = "") {
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    x << indent << "<Namespace Name=\"" << xmlText(name) << "\">\n";
    if (owner.empty() || instances.count(path) != 0) {
      owner = path;
      std::set<int> used;
      enumerationsUsed(path, ns, used);
      for (int e : used) enumeration(indent + "  ", m.enumerations[static_cast<std::size_t>(e)]);
    }
    for (const auto& [item, index] : ns.items) dataItem(indent + "  ", owner, item, index);
    for (const LatchListInfo* l : ns.lists) x << eventStatusElement(m, *l, stateHandle(*l), indent + "  ");
    for (const auto& [child, inner] : ns.children) write(child, path + "." + child, inner, depth + 1, owner);
    x << indent << "</Namespace>\n";
  }

  // The enumerations of the items of `ns` and its namespaces, but for those of an instance inside.
  void enumerationsUsed(const std::string& path, const NamespaceTree& ns, std::set<int>& used) const {
    for (const auto& [item, index] : ns.items)
      if (auto e = m.varEnumeration.find(entries[static_cast<std::size_t>(index)].var); e != m.varEnumeration.end())
        used.insert(e->second);
    for (const auto& [child, inner] : ns.children)
      if (instances.count(path + "." + child) == 0) enumerationsUsed(path + "." + child, inner, used);
  }

  void enumeration(const std::string& indent, const Enumeration& e) {
    x << indent << "<Enumeration Name=\"" << xmlText(e.name) << "\" Else=\"" << xmlText(e.otherwise) << "\">\n";
    for (const auto& [value, text] : e.elements)
      x << indent << "  <Element Name=\"" << xmlText(text) << "\" Value=\"" << value << "\"/>\n";
    x << indent << "</Enumeration>\n";
  }

  void dataItem(const std::string& indent, const std::string& owner, const std::string& name, int index) {
    const ServiceEntry& e = entries[static_cast<std::size_t>(index)];
    const Var& v = m.vars[e.var];
    x << indent << "<DataItem Name=\"" << xmlText(name) << "\"";
    if (e.writable()) x << " Access=\"ReadWrite\" Address=\"" << ++address << "\"";
    x << ">" << typeElement(v.type, enumerationOf(owner, e.var)) << "<CommunicationProperties><Quenport Handle=\""
      << handleOf(m, e, index) << "\"/></CommunicationProperties>";
    if (e.writable()) x << "<InitialValue>" << xmlText(v.hasInit ? literalText(v.type, v.init) : "0") << "</InitialValue>";
    if (v.ranged) {
      x << "<Minimum><Constant>" << xmlText(literalText(v.type, v.minimum)) << "</Constant></Minimum>";
      x << "<Maximum><Constant>" << xmlText(literalText(v.type, v.maximum)) << "</Constant></Maximum>";
    }
    if (v.readLevel != 0) x << "<Security Operation=\"Read\" Level=\"" << v.readLevel << "\"/>";
    if (e.writable() && v.writeLevel != 0) x << "<Security Operation=\"Write\" Level=\"" << v.writeLevel << "\"/>";
    x << "</DataItem>\n";
  }

  unsigned stateHandle(const LatchListInfo& l) const {
    int var = -1;
    for (const FrameField& ff : m.instances[static_cast<std::size_t>(l.instance)].frame)
      if (ff.var >= 0 && m.vars[ff.var].field == "STATE_CNT") var = ff.var;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
      if (entries[i].var == var) return handleOf(m, entries[i], i);
    return 0;
  }

  std::string enumerationOf(const std::string& path, int var) const {
    auto it = m.varEnumeration.find(var);
    return it == m.varEnumeration.end() ? "" : path + "." + m.enumerations[static_cast<std::size_t>(it->second)].name;
  }
};

}  // namespace

std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<ServiceEntry> serviceEntries(const Model& m) {
  std::map<std::string, int> byName;
  for (int r : m.records) byName[m.vars[r].fullName()] = r;
  std::vector<std::pair<std::string, int>> first;
  std::set<int> inFirst;
  for (int r : m.records)
    if (isTunable(m.vars[r])) first.emplace_back(m.vars[r].fullName(), r);
  for (const std::string& n : m.serviceFirst) first.emplace_back(n, byName.at(n));
  std::stable_sort(first.begin(), first.end(),
                   [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
  // A plain value of the first group keeps the flags of its place in the table: the first group
  // gives the tool a shorter way to it, not another way to write it.
  const std::vector<bool> forcible = forcibleOutputs(m);
  auto plainFlags = [&](int r) { return forcible[static_cast<std::size_t>(r)] ? kFlagsOutput : kFlagsReadOnly; };
  std::vector<ServiceEntry> out;
  for (const auto& [name, r] : first) {
    inFirst.insert(r);
    out.push_back({r, isTunable(m.vars[r]) ? firstGroupFlags(m, r) : plainFlags(r)});
  }
  // The lists' change counters are no variables, but the tool reads each among its list's fields,
  // right after the list's own output.
  std::map<int, int> counterAfter;  // LATCH_AE output -> the list's STATE_CNT
  for (const auto& [output, counter] : latchStateCounters(m)) counterAfter.emplace(output, counter);
  // A plain value of the first group is listed a second time in its place in the table.
  for (int r : m.records) {
    if (!inFirst.count(r) || !isTunable(m.vars[r])) out.push_back({r, plainFlags(r)});
    if (auto c = counterAfter.find(r); c != counterAfter.end()) out.push_back({c->second, kFlagsReadOnly});
  }
  // Signals of sheets not written yet follow, writable, so that a test bench can set what the
  // missing sheet would compute.
  for (int p : m.pendings) out.push_back({p, kFlagsReadWrite});
  // The closing entries repeat a variable's first entry as it is.
  for (const std::string& n : m.serviceLast) {
    const int var = byName.at(n);
    out.push_back(*std::find_if(out.begin(), out.end(), [var](const ServiceEntry& e) { return e.var == var; }));
  }
  return out;
}

std::string serviceAttributes(const Model& m, const ServiceEntry& e) {
  char text[24];
  std::snprintf(text, sizeof text, ", 0x%02x, %u", kTypeOf[static_cast<int>(m.vars[e.var].type)], e.flags);
  return text;
}

std::string applicationIdentifier(const EmitOptions& o) { return o.appName + " " + coderDateText(o.buildTime); }

std::string sidDocument(const Model& m, const std::vector<ServiceEntry>& entries, const EmitOptions& o) {
  const std::string id = xmlText(applicationIdentifier(o));
  const std::string buildDate = buildDateText(o.buildTime);
  std::ostringstream x;
  x << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
    << "<ServiceInterfaceDefinition xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    << " xsi:noNamespaceSchemaLocation=\"Sid21.xsd\" Identifier=\"" << id << "\" IdentifierAddress=\"974848\""
    << " Specification=\"" << xmlText(o.appName + " " + buildDate + " UTC") << "\" ApplicationDescription=\"" << id
    << "\" IsMostSignificantByteFirst=\"true\">\n";
  x << "  <NonVolatileProtocol Type=\"QuenportSaveValues\"/>\n";
  x << "  <SecurityProtocols>\n    <Quenport>\n      <Accounts/>\n      <CommandSecurityLevels>\n";
  for (const auto& c : kCommandLevels)
    x << "        <Command Name=\"" << c.name << "\" Level=\"" << c.level << "\"/>\n";
  x << "      </CommandSecurityLevels>\n    </Quenport>\n  </SecurityProtocols>\n";
  x << "  <SettingsPolicies AllowPartial=\"true\"/>\n";

  // One data item per variable (the writable entry where it has one, else its read-only entry)
  // under its sheet (or instance) and block, and one for each further name the sheets give it.
  std::map<int, int> itemOf;  // variable -> entry index
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) itemOf.emplace(entries[i].var, i);
  NamespaceTree tree;
  auto at = [&tree](const std::vector<std::string>& path) {
    NamespaceTree* ns = &tree;
    for (const std::string& p : path) ns = &ns->children[p];
    return ns;
  };
  for (const auto& [var, index] : itemOf) {
    std::vector<std::string> path = definitionPath(m, m.vars[var].sheet);
    path.push_back(m.vars[var].block);
    at(path)->items.emplace_back(m.vars[var].field, index);
  }
  for (const ServiceItem& item : m.serviceItems) at(item.path)->items.emplace_back(item.name, itemOf.at(item.var));
  for (const LatchListInfo& l : m.latchLists)
    at(definitionPath(m, m.instances[static_cast<std::size_t>(l.instance)].sheet))->lists.push_back(&l);
  ItemWriter writer{m, entries, x, {m.userBlockNames.begin(), m.userBlockNames.end()}};
  for (const auto& [name, child] : tree.children) writer.write(name, name, child, 1);
  // Application facts: name, dates and the program files it was built from.
  auto constant = [&](const std::string& name, const std::string& value) {
    x << "    <Constant Name=\"" << xmlText(name) << "\"><String/><Value>" << xmlText(value) << "</Value></Constant>\n";
  };
  x << "  <Namespace Name=\"_APP\">\n";
  constant("SYSTEM_DATE", buildDate);
  constant("App Name", o.appName);
  constant("App Build Date", buildDate);
  constant("ZED Program Count", std::to_string(o.modules.size()));
  for (const auto& [file, date] : o.modules) constant(file, date);
  x << "  </Namespace>\n";
  // The tool invokes a momentary function through the closing entry of the table that is its
  // command input, an entry no data item uses.
  const std::size_t closing = entries.size() - m.serviceLast.size();
  for (const MomentaryFunction& f : m.momentaryFunctions) {
    const int index = static_cast<int>(closing) + f.last;
    const ServiceEntry& e = entries[static_cast<std::size_t>(index)];
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%g", f.timeout);
    x << "  <MomentaryFunction Name=\"" << xmlText(f.name) << "\" InvokeValue=\"true\" TimeoutTime=\"" << timeout
      << "\">\n    <InvokeDataItem Name=\"" << xmlText(m.vars[e.var].fullName()) << "\" Access=\"DeviceOnlyWrite\">"
      << typeElement(m.vars[e.var].type, "") << "<CommunicationProperties><Quenport Handle=\"" << handleOf(m, e, index)
      << "\"/></CommunicationProperties></InvokeDataItem>\n  </MomentaryFunction>\n";
  }
  x << "</ServiceInterfaceDefinition>\n";
  return x.str();
}

std::string sidSource(const Model& m, const std::vector<ServiceEntry>& entries, const EmitOptions& o, std::string& error) {
  const std::string doc = sidDocument(m, entries, o);
  z_stream zs{};
  // Window bits 15 + 16: a gzip stream (header without name or time, so a build is repeatable).
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    error = "cannot compress the service interface definition";
    return "#error " + error + "\n";
  }
  std::vector<unsigned char> zipped(deflateBound(&zs, doc.size()) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(doc.data()));
  zs.avail_in = static_cast<uInt>(doc.size());
  zs.next_out = zipped.data();
  zs.avail_out = static_cast<uInt>(zipped.size());
  const int done = deflate(&zs, Z_FINISH);
  const std::size_t size = zs.total_out;
  deflateEnd(&zs);
  if (done != Z_STREAM_END) {
    error = "cannot compress the service interface definition";
    return "#error " + error + "\n";
  }
  std::ostringstream s;
  s << "// The service interface definition, compressed, and the application identifier it carries.\n"
    << "extern const std::uint8_t SidZipBuffer[];\nextern const std::uint32_t SidZipSize;\n"
    << "extern const char SidApplicationIdentifier[];\n"
    << "const char SidApplicationIdentifier[] = \"";
  for (char c : applicationIdentifier(o)) {
    if (c == '"' || c == '\\') s << '\\';
    s << c;
  }
  s << "\";\nconst std::uint32_t SidZipSize = " << size << ";\nconst std::uint8_t SidZipBuffer[] = {";
  for (std::size_t i = 0; i < size; ++i) s << (i % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(zipped[i]) << ",";
  s << "\n};\n";
  return s.str();
}

}  // namespace diagramc
