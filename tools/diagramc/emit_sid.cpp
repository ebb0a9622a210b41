#include "tools/diagramc/emit_sid.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "tools/diagramc/builddate.h"

namespace diagramc {
namespace {

// Data types and write flags of a service handle.
constexpr unsigned kTypeOf[6] = {0x01, 0x02, 0x04, 0x04, 0x09, 0x10};  // by ValueType
constexpr unsigned kFlagsSideEffect = 1, kFlagsReadWrite = 4, kFlagsSampled = 5, kFlagsReadOnly = 6;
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

unsigned flagsOf(const Model& m, const ServiceEntry& e) {
  if (!e.writable) return kFlagsReadOnly;
  for (const auto& [tune, enable] : m.sampTunes)
    if (tune == e.var) return kFlagsSampled;
  return m.vars[e.var].kind == VarKind::TunableSideEffect ? kFlagsSideEffect : kFlagsReadWrite;
}

unsigned handleOf(const Model& m, const ServiceEntry& e, int index) {
  return flagsOf(m, e) << 29 | kTypeOf[static_cast<int>(m.vars[e.var].type)] << 24 | kServiceTable << 20 |
         static_cast<unsigned>(index);
}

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

std::string typeElement(ValueType t) {
  switch (t) {
    case ValueType::Bool: return "<Boolean Size=\"8\"/>";
    case ValueType::Real: return "<Float Precision=\"Single\"/>";
    case ValueType::Int: return "<Integer Size=\"32\"/>";
    case ValueType::Unsigned: return "<Integer Size=\"32\" IsSigned=\"false\"/>";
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
    default: return l.text.empty() ? "0" : l.text;
  }
}

}  // namespace

std::vector<ServiceEntry> serviceEntries(const Model& m) {
  std::map<std::string, int> byName;
  for (int r : m.records) byName[m.vars[r].fullName()] = r;
  std::vector<ServiceEntry> out;
  std::set<int> first;
  for (const std::string& n : m.serviceFirst) {
    int r = byName.at(n);
    first.insert(r);
    out.push_back({r, true});
  }
  // A writable plain input is listed a second time, read-only, in its alphabetical place.
  for (int r : m.records)
    if (!first.count(r) || m.vars[r].kind == VarKind::Plain) out.push_back({r, false});
  // Signals of sheets not written yet close the table, writable, so that a test bench can set
  // what the missing sheet would compute.
  for (int p : m.pendings) out.push_back({p, true});
  return out;
}

std::string serviceAttributes(const Model& m, const ServiceEntry& e) {
  char text[24];
  std::snprintf(text, sizeof text, ", 0x%02x, %u", kTypeOf[static_cast<int>(m.vars[e.var].type)], flagsOf(m, e));
  return text;
}

std::string applicationIdentifier(const EmitOptions& o) { return o.appName + " " + coderDateText(o.buildTime); }

std::string sidDocument(const Model& m, const EmitOptions& o) {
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

  // One data item per variable: the writable entry where it has one, else its read-only entry.
  const std::vector<ServiceEntry> entries = serviceEntries(m);
  std::map<int, int> itemOf;  // variable -> entry index
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) itemOf.emplace(entries[i].var, i);
  std::map<std::string, std::map<std::string, std::vector<int>>> tree;  // sheet -> block -> entries
  for (const auto& [var, index] : itemOf) tree[m.vars[var].sheet][m.vars[var].block].push_back(index);

  int address = 0;
  for (const auto& [sheet, blocks] : tree) {
    x << "  <Namespace Name=\"" << xmlText(sheet) << "\">\n";
    for (const auto& [block, items] : blocks) {
      x << "    <Namespace Name=\"" << xmlText(block) << "\">\n";
      for (int index : items) {
        const ServiceEntry& e = entries[index];
        const Var& v = m.vars[e.var];
        x << "      <DataItem Name=\"" << xmlText(v.field) << "\"";
        if (e.writable) x << " Access=\"ReadWrite\" Address=\"" << ++address << "\"";
        x << ">" << typeElement(v.type) << "<CommunicationProperties><Quenport Handle=\"" << handleOf(m, e, index)
          << "\"/></CommunicationProperties>";
        if (e.writable) x << "<InitialValue>" << xmlText(v.hasInit ? literalText(v.type, v.init) : "0") << "</InitialValue>";
        if (v.ranged) {
          x << "<Minimum><Constant>" << xmlText(literalText(v.type, v.minimum)) << "</Constant></Minimum>";
          x << "<Maximum><Constant>" << xmlText(literalText(v.type, v.maximum)) << "</Constant></Maximum>";
        }
        if (v.readLevel != 0) x << "<Security Operation=\"Read\" Level=\"" << v.readLevel << "\"/>";
        if (e.writable && v.writeLevel != 0) x << "<Security Operation=\"Write\" Level=\"" << v.writeLevel << "\"/>";
        x << "</DataItem>\n";
      }
      x << "    </Namespace>\n";
    }
    x << "  </Namespace>\n";
  }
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
  x << "</ServiceInterfaceDefinition>\n";
  return x.str();
}

std::string sidSource(const Model& m, const EmitOptions& o, std::string& error) {
  const std::string doc = sidDocument(m, o);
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
