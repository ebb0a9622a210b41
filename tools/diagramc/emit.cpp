#include "tools/diagramc/emit.h"
#include "tools/diagramc/builddate.h"
#include "tools/diagramc/emit_sid.h"

#include "tools/diagramc/emit_sideeffects.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/diagramc/emit_hidden.h"
#include "tools/diagramc/emit_records.h"
#include "tools/diagramc/latchlists.h"
#include "tools/diagramc/listtexts.h"

namespace diagramc {

std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

namespace {

const char* const kArrayStem[6] = {"b", "r", "i", "i", "t", "c"};
const char* const kCppType[6] = {"BoolWord", "float", "std::int32_t", "std::int32_t", "TimeValue", "StoreString"};
const char kTypeChar[6] = {'B', 'A', 'I', 'U', 'T', 'C'};

int arrayOf(ValueType t) { return static_cast<int>(t == ValueType::Unsigned ? ValueType::Int : t); }

// A C++ expression of the value of a literal in a field of this type.
std::string valueText(ValueType type, const Literal& lit) {
  switch (type) {
    case ValueType::Bool: return lit.number != 0 ? "1" : "0";
    case ValueType::Real: {
      std::string t = lit.text;
      if (t.find_first_of(".eE") == std::string::npos) t += ".0";
      return t + "f";
    }
    case ValueType::Int: {
      long long v = static_cast<long long>(lit.number);
      return v == -2147483648LL ? "(-2147483647 - 1)" : std::to_string(v);
    }
    case ValueType::Unsigned:
      return "static_cast<std::int32_t>(" + std::to_string(static_cast<unsigned long long>(lit.number)) + "u)";
    case ValueType::String: return quote(lit.text);
    case ValueType::Time: return "{}";
  }
  return "0";
}

class Emitter {
 public:
  Emitter(const Model& m, const EmitOptions& o) : m_(m), o_(o) {}

  bool run(std::string& error) {
    if (!render(error)) return false;
    if (o_.deriveBuildTime) {
      // The date names the tables: rendered once without one, they give it, and the two files that
      // carry it are rendered again.
      o_.buildTime = derivedBuildTime(files_);
      files_[0].second = tables();
      files_[1].second = service();
    }
    for (const auto& [name, text] : files_)
      if (!write(name, text, error)) return false;
    return true;
  }

 private:
  // The date-bearing files come first (see run).
  bool render(std::string& error) {
    o_.buildTime = o_.deriveBuildTime ? 0 : o_.buildTime;
    put("app_tables.cpp", tables());
    put("app_service.cpp", service());
    put("app_store.cpp", store());
    put("app_init.cpp", init());
    put("app_movers.cpp", movers());
    put("app_ee.cpp", ee());
    renderGroups();
    if (!emitSideEffects(m_, hooks_, error)) return false;
    put("app_sideeffects.cpp", hooks_);
    return true;
  }

  void put(const std::string& name, std::string text) { files_.emplace_back(name, std::move(text)); }

  bool write(const std::string& name, const std::string& text, std::string& error) const {
    std::string path = o_.outDir + "/" + name;
    // An unchanged file keeps its time stamp, so that the build recompiles only what changed.
    std::ifstream old(path, std::ios::binary);
    if (old) {
      std::stringstream had;
      had << old.rdbuf();
      if (had.str() == text) return true;
    }
    std::ofstream out(path + ".tmp", std::ios::binary);
    out << text;
    out.close();
    if (!out || std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
      error = "cannot write " + path;
      return false;
    }
    return true;
  }

  static std::string header() {
    return "// Generated from the application's sheets; do not edit.\n"
           "#include <cstdint>\n#include <cstring>\n\n#include \"blocks/blockframe.h\"\n#include \"blocks/catalogue.h\"\n"
           "#include \"blocks/copysteps.h\"\n#include \"blocks/exprsupport.h\"\n#include \"data/appcode.h\"\n#include \"data/vartables.h\"\n"
           "#include \"executive/finite.h\"\n\n"
           "// Storage of the signals of unwritten sheets, and of the literals folded into blocks.\n"
           "extern BoolWord _pend_b[], _lit_b[];\nextern float _pend_r[], _lit_r[];\n"
           "extern std::int32_t _pend_i[], _lit_i[];\nextern TimeValue _pend_t[], _lit_t[];\n"
           "extern StoreString _pend_c[], _lit_c[];\n\n";
  }

  // The storage of a variable: its element of the value array, of the pending array or of the
  // blocks' own table.
  std::string element(int var) const {
    const Var& v = m_.vars[var];
    int a = arrayOf(v.type);
    const char* array = v.kind == VarKind::Pending ? "_pend_" : v.own ? "_own_" : "mr_";
    return array + std::string(kArrayStem[a]) + "[" + std::to_string(v.slot) + "]";
  }

  std::string sourceElement(const Source& s) const {
    switch (s.kind) {
      case Source::Var: return element(s.var);
      case Source::Exchange: {
        const Exchange& e = m_.exchanges[s.exchange];
        return std::string(e.down ? "dn_" : "up_") + kArrayStem[arrayOf(m_.vars[e.var].type)] + "[" +
               std::to_string(e.slot) + "]";
      }
      case Source::Literal: {
        const LiteralValue& l = m_.literals[s.literal];
        return std::string("_lit_") + kArrayStem[arrayOf(l.type)] + "[" + std::to_string(l.slot) + "]";
      }
      case Source::None: break;
    }
    return "";
  }

  // The writer of the blocks on a record, with this emitter's storage names.
  RecordEmitter records() const {
    return {m_, [this](int var) { return element(var); }, [this](const Source& s) { return sourceElement(s); }};
  }

  static std::string sized(int n) { return std::to_string(n > 0 ? n : 1); }

  std::string store() const {
    std::ostringstream o;
    o << header();
    for (int a : {0, 1, 2, 4, 5}) {
      o << kCppType[a] << " mr_" << kArrayStem[a] << "[" << sized(m_.arraySize[a]) << "];\n";
      o << kCppType[a] << " up_" << kArrayStem[a] << "[" << sized(m_.upSize[a]) << "];\n";
      o << kCppType[a] << " dn_" << kArrayStem[a] << "[" << sized(m_.dnSize[a]) << "];\n";
      o << kCppType[a] << " _pend_" << kArrayStem[a] << "[" << sized(m_.pendingSize[a]) << "];\n";
      o << kCppType[a] << " _own_" << kArrayStem[a] << "[" << sized(m_.ownSize[a]) << "];\n";
      o << kCppType[a] << " _lit_" << kArrayStem[a] << "[" << sized(m_.literalSize[a]) << "]";
      std::vector<std::string> values(m_.literalSize[a]);
      for (const LiteralValue& l : m_.literals)
        if (arrayOf(l.type) == a) values[l.slot] = valueText(l.type, l.value);
      if (!values.empty()) {
        o << " = {";
        for (std::size_t i = 0; i < values.size(); ++i) o << (i ? ", " : "") << values[i];
        o << "}";
      }
      o << ";\n";
    }
    o << "const std::int32_t NUM_mr_b = " << m_.arraySize[0] << ", NUM_mr_r = " << m_.arraySize[1]
      << ", NUM_mr_i = " << m_.arraySize[2] << ", NUM_mr_t = " << m_.arraySize[4] << ", NUM_mr_c = " << m_.arraySize[5]
      << ";\n";
    o << "const std::int32_t _num_up[5] = {" << m_.upSize[0] << ", " << m_.upSize[1] << ", " << m_.upSize[2] << ", "
      << m_.upSize[4] << ", " << m_.upSize[5] << "};\n";
    o << "const std::int32_t _num_dn[5] = {" << m_.dnSize[0] << ", " << m_.dnSize[1] << ", " << m_.dnSize[2] << ", "
      << m_.dnSize[4] << ", " << m_.dnSize[5] << "};\n";
    o << "const std::int32_t _num_own[5] = {" << m_.ownSize[0] << ", " << m_.ownSize[1] << ", " << m_.ownSize[2]
      << ", " << m_.ownSize[4] << ", " << m_.ownSize[5] << "};\n";
    o << "float _zblock[" << sized(m_.stagingSize[0]) << "];\nBoolWord _zblockb[" << sized(m_.stagingSize[1])
      << "];\nstd::int32_t _zblocki[" << sized(m_.stagingSize[2]) << "];\n";
    o << "\nvoid _app_clear_staging() {\n";
    for (int a : {0, 1, 2, 4, 5})
      for (const char* prefix : {"_pend_", "_own_"})
        o << "  std::memset(" << prefix << kArrayStem[a] << ", 0, sizeof " << prefix << kArrayStem[a] << ");\n";
    o << "  std::memset(_zblock, 0, sizeof _zblock);\n  std::memset(_zblockb, 0, sizeof _zblockb);\n"
         "  std::memset(_zblocki, 0, sizeof _zblocki);\n}\n";
    o << "\nvoid _app_clear_store() {\n";
    for (int a : {0, 1, 2, 4, 5})
      for (const char* prefix : {"mr_", "up_", "dn_"})
        o << "  std::memset(" << prefix << kArrayStem[a] << ", 0, sizeof " << prefix << kArrayStem[a] << ");\n";
    o << "  _app_clear_staging();\n}\n";
    o << "\nconst PendingVar _pending_var[] = {\n";
    for (int p : m_.pendings)
      o << "    {" << quote(m_.vars[p].fullName()) << ", '" << kTypeChar[static_cast<int>(m_.vars[p].type)] << "', &"
        << element(p) << ", \"" << kGroupNames[m_.vars[p].group] << "\"},\n";
    o << "    {\"\", 0, nullptr, \"\"}};\nconst std::int32_t numPendingVar = " << m_.pendings.size() << ";\n";
    return o.str();
  }

  std::string recordAddress(const Var& v) const {
    bool descriptor = (v.kind == VarKind::Tunable || v.kind == VarKind::TunableSideEffect) && v.tuneIndex >= 0;
    if (!descriptor) return "&" + element(&v - m_.vars.data());
    if (v.type == ValueType::Real) return "const_cast<RealTunableRange*>(&_an_tune[" + std::to_string(v.tuneIndex) + "])";
    return "const_cast<IntTunableRange*>(&_int_tune[" + std::to_string(v.tuneIndex) + "])";
  }

  std::string tables() const {
    std::ostringstream o;
    o << header();
    // System information, kept with the tables that name it.
    o << "StoreString sys_control_name = " << quote(o_.productName) << ";\nStoreString OSReleaseDate;\n"
      << "StoreString OSVersionNumber;\nStoreString uvAppName = " << quote(o_.appName) << ";\n"
      << "StoreString _uvMOEDATE = " << quote(buildDateText(o_.buildTime))
      << ";\nStoreString _CdrDate = " << quote(coderDateText(o_.buildTime))
      << ";\nStoreString ee_ConfigID, ee_ControlID, ee_Custom1, ee_Custom2, ee_Custom3, ee_Custom4;\n"
      << "std::int32_t num_zed_files = " << o_.modules.size() << ";\n"
      << "const std::int32_t _app_is_complete = " << (o_.complete ? 1 : 0) << ";\n";
    o << "StoreString zedTexts[" << sized(static_cast<int>(o_.modules.size() * 2)) << "] = {";
    for (const auto& [name, date] : o_.modules) o << quote(name) << ", " << quote(date) << ", ";
    o << "};\n\n";

    o << "const RealTunableRange _an_tune[] = {\n";
    for (int r : m_.records) {
      const Var& v = m_.vars[r];
      if (v.type == ValueType::Real && v.tuneIndex >= 0)
        o << "    {&" << element(r) << ", " << valueText(v.type, v.minimum) << ", " << valueText(v.type, v.maximum) << "},\n";
    }
    if (m_.realTunes == 0) o << "    {nullptr, 0.0f, 0.0f},\n";
    o << "};\nconst IntTunableRange _int_tune[] = {\n";
    for (int r : m_.records) {
      const Var& v = m_.vars[r];
      if (v.type != ValueType::Real && v.tuneIndex >= 0)
        o << "    {&" << element(r) << ", " << valueText(v.type, v.minimum) << ", " << valueText(v.type, v.maximum) << "},\n";
    }
    if (m_.intTunes == 0) o << "    {nullptr, 0, 0},\n";
    o << "};\nconst TimerTunableRange _tmr_tune[] = {{reinterpret_cast<TimeValue*>(~std::uintptr_t{0}), 0xFFFFFFFFu, "
         "0xFFFFFFFFu}};\n";
    o << "const std::int32_t _numEEATUNE = " << m_.realTunes << ", _numEEITUNES = " << m_.intTunes
      << ", _numEETTUNES = 0;\n";
    // The real sampled tunables in variable order, between the bracket records.
    std::vector<std::pair<int, int>> samp = m_.sampTunes;
    std::sort(samp.begin(), samp.end(),
              [&](const auto& a, const auto& b) { return m_.vars[a.first].record < m_.vars[b.first].record; });
    o << "const SampTuneEntry _samp_tunes[] = {\n    {kSampTuneOpen, nullptr, nullptr},\n";
    for (const auto& [tune, enable] : samp)
      o << "    {kSampTuneEntry, &_an_tune[" << m_.vars[tune].tuneIndex << "], &" << element(enable) << "},\n";
    o << "    {kSampTuneClose, nullptr, nullptr}};\nconst std::int32_t num_samp_tunes = " << samp.size() << ";\n\n";

    o << "const DbugVarEntry _dbug_var[] = {\n    {0, 0, 0, 0, nullptr, \"\", \"\"},\n";
    for (int r : m_.records) {
      const Var& v = m_.vars[r];
      char kind = v.kind == VarKind::Tunable ? '*' : v.kind == VarKind::TunableSideEffect ? 'S' : ' ';
      o << "    {'" << kTypeChar[static_cast<int>(v.type)] << "', '" << kind << "', 0, 0, " << recordAddress(v) << ", "
        << quote(v.block + "." + v.field) << ", \"" << kGroupNames[v.group] << "\"},\n";
    }
    static const char* const kSys[] = {"Product Name", "OSRelease Date", "OsVersion"};
    static const char* const kSysVars[] = {"sys_control_name", "OSReleaseDate", "OSVersionNumber"};
    for (int i = 0; i < 3; ++i) o << "    {'C', ' ', 0, 0, &" << kSysVars[i] << ", \"" << kSys[i] << "\", \"\"},\n";
    static const char* const kApp[] = {"App Name", "App Build Date", "CDR Date", "ConfigID", "ControlID",
                                       "Custom1",  "Custom2",        "Custom3",  "Custom4"};
    static const char* const kAppVars[] = {"uvAppName",  "_uvMOEDATE", "_CdrDate",   "ee_ConfigID", "ee_ControlID",
                                           "ee_Custom1", "ee_Custom2", "ee_Custom3", "ee_Custom4"};
    for (int i = 0; i < 9; ++i) o << "    {'C', ' ', 0, 0, &" << kAppVars[i] << ", \"" << kApp[i] << "\", \"\"},\n";
    o << "    {'I', ' ', 0, 0, &num_zed_files, \"ZED Program Count\", \"\"},\n";
    for (std::size_t i = 0; i < o_.modules.size(); ++i) {
      o << "    {'C', ' ', 0, 0, &zedTexts[" << 2 * i << "], \"ZEDfile" << i + 1 << "\", \"\"},\n";
      o << "    {'C', ' ', 0, 0, &zedTexts[" << 2 * i + 1 << "], \"ZEDfile" << i + 1 << " Date\", \"\"},\n";
    }
    o << "    {0, 0, 0, 0, nullptr, \"\", \"\"}};\n";
    int appRecords = static_cast<int>(m_.records.size());
    int sysFirst = appRecords + 1;
    int appFirst = sysFirst + 3;
    int appLast = appFirst + 9 + static_cast<int>(o_.modules.size()) * 2;
    o << "const std::int32_t numDbugVar = " << appLast + 2 << ";\n\n";

    int sheetCount = static_cast<int>(m_.sheets.size()) + 2;
    o << "const DbugHdrEntry _dbug_hdr[] = {\n    {0, " << sheetCount << ", \"\"},\n";
    for (const SheetInfo& s : m_.sheets) o << "    {" << s.first << ", " << s.last << ", " << quote(s.name) << "},\n";
    o << "    {" << sysFirst << ", " << sysFirst + 2 << ", \"_SYS_VARS\"},\n";
    o << "    {" << appFirst << ", " << appLast << ", \"_APP_VARS\"},\n";
    o << "    {0, " << sheetCount << ", \"\"}};\n";
    o << "const std::int32_t numDbugHdr = " << sheetCount + 2 << ";\n\n";

    // Entry n-1 names instance n; a number nobody takes yet stays an empty name.
    o << "const char* const UserBlockNames[] = {";
    for (const std::string& n : m_.userBlockNames) o << "\n    " << quote(n) << ",";
    if (m_.userBlockNames.empty()) o << "nullptr";
    o << "};\nconst std::int32_t numUserBlockNames = " << m_.userBlockNames.size() << ";\n";
    o << "const char* const UserBlockOutputMappings[] = {";
    for (const std::string& n : m_.userBlockMappings) o << "\n    " << quote(n) << ",";
    if (m_.userBlockMappings.empty()) o << "nullptr";
    o << "};\nconst std::int32_t numUserBlockOutputMappings = " << m_.userBlockMappings.size() << ";\n";
    o << listTextsSource(m_);
    o << hiddenWordsSource(m_, [this](int var) { return element(var); });
    o << latchListsSource(m_, [this](int var) { return element(var); }, [this](const Source& s) { return sourceElement(s); });
    return o.str();
  }

  // The service-visible table, and with it (so that whoever reads the table links it) the service
  // interface definition that describes it.
  std::string service() const {
    std::ostringstream names, vals;
    for (const ServiceEntry& e : entries_) {
      names << "    " << quote(m_.vars[e.var].fullName()) << ",\n";
      vals << "    {" << m_.vars[e.var].readLevel << ", " << m_.vars[e.var].writeLevel << ", &" << element(e.var)
           << serviceAttributes(m_, e) << "},\n";
    }
    std::ostringstream o;
    o << header() << "const char* const HmiDataName[] = {\n" << names.str() << "    \"\"};\n";
    o << "const HmiDataVal HmiDataVals[] = {\n" << vals.str()
      << "    {-1, -1, reinterpret_cast<void*>(~std::uintptr_t{0})}};\n";
    o << "const std::int32_t numHmiData = " << entries_.size() + 1 << ";\n\n";
    std::string error;
    o << sidSource(m_, entries_, o_, error);
    return o.str();
  }

  std::string init() const {
    std::ostringstream o;
    o << header() << "void _app_load_initial_values() {\n";
    for (std::size_t i = 0; i < m_.vars.size(); ++i) {
      const Var& v = m_.vars[i];
      if (!v.hasInit) continue;
      if (v.type == ValueType::String)
        o << "  std::strncpy(" << element(static_cast<int>(i)) << ", " << quote(v.init.text) << ", 39);\n";
      else
        o << "  " << element(static_cast<int>(i)) << " = " << valueText(v.type, v.init) << ";\n";
    }
    o << "}\n";
    return o.str();
  }

  // The persistent values: every tunable, retained output and stored constant, in the variable
  // list's order (a stored constant at its word's place among its block's fields), after the
  // build-date record.
  std::string ee() const {
    static const char* const kCode[6] = {"kEeBoolean", "kEeReal", "kEeInteger", "kEeInteger", "kEeTimer", "kEeString"};
    static const char* const kSuffix[6] = {"QMBOOLEAN", "REAL", "INTEGER", "INTEGER", "QMTIMER", "STRNG"};
    std::vector<std::string> initial[6];
    std::ostringstream entries;
    entries << "    {kEeMoeDate, &_uvMOEDATE, _eeMOEDATE, nullptr},\n";
    for (int r : m_.persistent) {
      const Var& v = m_.vars[r];
      int t = static_cast<int>(v.type);
      int a = arrayOf(v.type);
      std::string value = v.type == ValueType::Time ? "0u" : v.hasInit ? valueText(v.type, v.init) : v.type == ValueType::String ? "\"\"" : "0";
      if (v.type == ValueType::Real && !v.hasInit) value = "0.0f";
      std::size_t k = initial[a].size();
      initial[a].push_back(value);
      entries << "    {" << kCode[t] << ", &_uv" << kSuffix[t] << "[" << k << "], &_ee" << kSuffix[t] << "[" << k << "], &"
              << element(r) << "},\n";
    }
    std::ostringstream o;
    o << header() << "#include \"data/eetable.h\"\n\n";
    static const char* const kUvType[6] = {"BoolWord", "float", "std::int32_t", "", "std::uint32_t", "StoreString"};
    for (int a : {1, 2, 0, 4, 5}) {
      o << "const " << kUvType[a] << " _uv" << kSuffix[a] << "[] = {";
      for (std::size_t i = 0; i < initial[a].size(); ++i) o << (i ? ", " : "") << initial[a][i];
      if (initial[a].empty()) o << (a == 5 ? "\"\"" : "0");
      o << "};\n" << (a == 5 ? "StoreString" : kUvType[a]) << " _ee" << kSuffix[a] << "[" << sized(static_cast<int>(initial[a].size()))
        << "];\n";
    }
    o << "char _eeMOEDATE[kMoeDateBytes];\n\nconst EeInitEntry _eeinittab[] = {\n" << entries.str()
      << "    {kEeEnd, nullptr, nullptr, nullptr}};\n";
    return o.str();
  }

  std::string copyLine(const std::string& dest, const std::string& src, ValueType t) const {
    if (t == ValueType::String) return "  std::strcpy(" + dest + ", " + src + ");\n";
    return "  " + dest + " = " + src + ";\n";
  }

  std::string movers() const {
    std::ostringstream o;
    o << header();
    static const char* const kNames[] = {"R10", "R20", "R40", "R80", "R160"};
    std::ostringstream table;
    for (int f = 0; f < kGroupCount; ++f)
      for (int s = f + 1; s < kGroupCount; ++s) {
        o << "void _" << kNames[f] << "_" << kNames[s] << "_move_vals() {\n";
        for (const Exchange& e : m_.exchanges) {
          const Var& v = m_.vars[e.var];
          bool mine = (e.down && v.group == f && e.toGroup == s) || (!e.down && v.group == s && e.toGroup == f);
          if (!mine) continue;
          std::string slot = std::string(e.down ? "dn_" : "up_") + kArrayStem[arrayOf(v.type)] + "[" + std::to_string(e.slot) + "]";
          o << copyLine(slot, element(e.var), v.type);
        }
        o << "}\n";
      }
    o << "\nconst PieceFn _rg_movers[kRateGroups][kRateGroups] = {\n";
    for (int f = 0; f < kGroupCount; ++f) {
      o << "    {";
      for (int s = 0; s < kGroupCount; ++s) {
        if (s > f)
          o << "_" << kNames[f] << "_" << kNames[s] << "_move_vals";
        else
          o << "nullptr";
        o << (s + 1 < kGroupCount ? ", " : "");
      }
      o << "},\n";
    }
    o << "};\n\nconst HeldCopy _held_copies[] = {\n";
    for (const HeldCopy& h : m_.heldCopies) {
      const Exchange& e = m_.exchanges[static_cast<std::size_t>(h.exchange)];
      const Var& v = m_.vars[h.var];
      o << "    {" << quote(v.fullName()) << ", '" << kTypeChar[static_cast<int>(v.type)] << "', " << h.group << ", &"
        << (e.down ? "dn_" : "up_") << kArrayStem[arrayOf(v.type)] << "[" << e.slot << "]},\n";
    }
    o << "    {nullptr, 0, 0, nullptr}};\n";
    return o.str();
  }

  // One block's field pointers in a group's frame table.
  std::string frameLine(const Instance& inst) const {
    std::ostringstream frames;
    frames << "    // " << inst.sheet << "." << inst.name << "\n   ";
    for (const FrameField& ff : inst.frame) {
      if (ff.rangeVar >= 0) {
        frames << " " << recordAddress(m_.vars[ff.rangeVar]) << ",";
        continue;
      }
      std::string el = ff.role == FieldRole::Input && ff.var < 0 ? sourceElement(ff.source)
                                                                 : (ff.var >= 0 ? element(ff.var) : "");
      frames << " " << (el.empty() ? "nullptr" : "&" + el) << ",";
    }
    frames << "\n";
    return frames.str();
  }

  void renderGroups() {
    static const char* const kNames[] = {"R10", "R20", "R40", "R80", "R160"};
    std::ostringstream all;
    all << header();
    for (int g = 0; g < kGroupCount; ++g) {
      std::ostringstream o;
      o << header();
      if (g == 0) o << "#include \"executive/layerhooks.h\"\n";
      o << records().includes(g);
      std::set<std::string> types;
      for (int i : m_.pieceOrder[g])
        if (!m_.instances[i].pinCopy) types.insert(m_.instances[i].type->name);
      for (const std::string& t : types) {
        const BlockTypeDef* def = findBlockType(t);
        if (def && (def->kind == BlockKind::Expression || def->kind == BlockKind::Record)) continue;
        o << "static const BlockStep step_" << t << " = findBlockType(\"" << t << "\")->step;\n";
      }
      for (int i : m_.pieceOrder[g])
        if (!m_.instances[i].pinCopy && m_.instances[i].type->kind == BlockKind::Expression) o << exprStep(i);
      for (int i : m_.pieceOrder[g])
        if (!m_.instances[i].idle.empty()) o << idleStep(i);
      o << records().definitions(g);
      o << "static const BlockStep copy_b = copyStep(ValueType::Bool), copy_r = copyStep(ValueType::Real),\n"
           "    copy_i = copyStep(ValueType::Int), copy_t = copyStep(ValueType::Time), copy_c = copyStep(ValueType::String);\n";
      // One frame of field pointers for the whole group, and the calls that point into it.
      std::ostringstream frames, calls;
      int frameAt = 0, callAt = 0;
      std::map<int, std::pair<int, int>> callRange;
      for (const auto& [piece, range] : m_.pieceRange[g]) {
        int firstCall = callAt;
        for (int k = range.first; k < range.second; ++k) {
          const Instance& inst = m_.instances[m_.pieceOrder[g][k]];
          frames << frameLine(inst);
          std::string step = inst.pinCopy ? std::string("copy_") + kArrayStem[arrayOf(inst.copyType)]
                             : inst.type->kind == BlockKind::Expression ? "expr_" + std::to_string(m_.pieceOrder[g][k])
                             : inst.type->kind == BlockKind::Record     ? "rec_" + std::to_string(m_.pieceOrder[g][k])
                                                                        : "step_" + std::string(inst.type->name);
          std::string enable = inst.enable.kind == Source::None ? "nullptr" : "&" + sourceElement(inst.enable);
          std::string idle = inst.idle.empty() ? "nullptr" : "idle_" + std::to_string(m_.pieceOrder[g][k]);
          calls << "    {" << step << ", _frames + " << frameAt << ", " << inst.repeat << ", " << kGroupPeriods[g] << ", "
                << enable << ", " << idle << "},\n";
          frameAt += static_cast<int>(inst.frame.size());
          ++callAt;
        }
        callRange[piece] = {firstCall, callAt - firstCall};
      }
      // No group runs the blocks placed @None, yet a type's start and stop hold for them too: they
      // take theirs with the 10 ms group's blocks, after them, on frames of their own.
      std::vector<int> startOrder = m_.pieceOrder[g];
      if (g == 0)
        for (int i = 0; i < static_cast<int>(m_.instances.size()); ++i) {
          const Instance& inst = m_.instances[i];
          if (inst.group != kGroupNone || inst.pinCopy || !inst.type || (!inst.type->start && !inst.type->stop))
            continue;
          frames << frameLine(inst);
          startOrder.push_back(i);
        }
      // A group without blocks uses neither table, which clang reports.
      o << "[[maybe_unused]] static void* const _frames[] = {\n" << frames.str() << "    nullptr};\n";
      // Start states: the blocks whose type has a start step, with the same frames.
      // Stops: the device blocks' counterpart of their start, in reverse order.
      std::ostringstream starts;
      std::vector<std::string> stops;
      int startAt = 0;
      for (int i : startOrder) {
        const Instance& inst = m_.instances[i];
        std::string call = "_frames + " + std::to_string(startAt) + ", " + std::to_string(inst.repeat) + ", " +
                           kGroupPeriods[g] + ", nullptr, nullptr},\n";
        if (!inst.pinCopy && inst.type->start)
          starts << "    {findBlockType(\"" << inst.type->name << "\")->start, " << call;
        if (!inst.pinCopy && inst.type->stop)
          stops.push_back("    {findBlockType(\"" + std::string(inst.type->name) + "\")->stop, " + call);
        startAt += static_cast<int>(inst.frame.size());
      }
      o << "static const BlockCall _starts[] = {\n" << starts.str() << "    {nullptr, nullptr, 0, 0.0f, nullptr, nullptr}};\n";
      o << "static const BlockCall _stops[] = {\n";
      for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) o << *stop;
      o << "    {nullptr, nullptr, 0, 0.0f, nullptr, nullptr}};\n";
      o << "extern void _stop_" << kNames[g] << "();\nvoid _stop_" << kNames[g]
        << "() {\n  runBlocks(_stops, static_cast<int>(sizeof _stops / sizeof _stops[0]) - 1);\n}\n";
      o << "extern void _start_" << kNames[g] << "();\nvoid _start_" << kNames[g] << "() {\n"
        << records().wiring(g, true) << "  runBlocks(_starts, static_cast<int>(sizeof _starts / sizeof _starts[0]) - 1);\n}\n";
      o << "extern void _wire_" << kNames[g] << "();\nvoid _wire_" << kNames[g] << "() {\n" << records().wiring(g, false) << "}\n";
      o << "[[maybe_unused]] static const BlockCall _calls[] = {\n" << calls.str() << "    {nullptr, nullptr, 0, 0.0f, nullptr, nullptr}};\n\n";
      int pieces = m_.piecesInGroup[g];
      for (int p = 1; p <= pieces; ++p) {
        o << "void _" << kNames[g] << "_TASK_" << p << "() {\n";
        if (auto it = callRange.find(p); it != callRange.end() && it->second.second > 0)
          o << "  runBlocks(_calls + " << it->second.first << ", " << it->second.second << ");\n";
        if (p == pieces) o << tail(g);
        o << "}\n";
      }
      o << "\nstatic const PieceFn _pieces[] = {";
      for (int p = 1; p <= pieces; ++p) o << "_" << kNames[g] << "_TASK_" << p << ", ";
      o << "nullptr};\nextern const PieceFn* const _pieces_" << kNames[g] << ";\nconst PieceFn* const _pieces_"
        << kNames[g] << " = _pieces;\n";
      put(std::string("app_") + kNames[g] + ".cpp", o.str());
      all << "extern const PieceFn* const _pieces_" << kNames[g] << ";\n";
    }
    all << "extern void _start_R10();\nextern void _start_R20();\nextern void _start_R40();\nextern void _start_R80();\n"
           "extern void _start_R160();\n";
    all << "void _app_start_blocks(int group) {\n  static const PieceFn starts[kRateGroups] = {_start_R10, _start_R20, "
           "_start_R40, _start_R80, _start_R160};\n  if (group >= 0 && group < kRateGroups) starts[group]();\n}\n";
    all << "#include \"blocks/deviceblocks.h\"\nconst char* _app_unregistered_device_type() { return "
           "TakeUnregisteredDeviceType(); }\n";
    all << "extern void _stop_R10();\nextern void _stop_R20();\nextern void _stop_R40();\nextern void _stop_R80();\n"
           "extern void _stop_R160();\n";
    all << "void _app_stop_tasks() {\n  _stop_R160();\n  _stop_R80();\n  _stop_R40();\n  _stop_R20();\n  _stop_R10();\n}\n";
    all << "extern void _wire_R10();\nextern void _wire_R20();\nextern void _wire_R40();\nextern void _wire_R80();\n"
           "extern void _wire_R160();\n";
    all << "void _app_wire_pid_records(int phase) {\n  if (phase == 0) {\n    _wire_R10();\n    return;\n  }\n"
           "  _wire_R20();\n  _wire_R40();\n  _wire_R80();\n  _wire_R160();\n}\n";
    all << "\nconst PieceFn* const _rg_pieces[kRateGroups] = {_pieces_R10, _pieces_R20, _pieces_R40, _pieces_R80, "
           "_pieces_R160};\nconst std::int32_t _rg_piece_count[kRateGroups] = {";
    for (int g = 0; g < kGroupCount; ++g) all << m_.piecesInGroup[g] << (g + 1 < kGroupCount ? ", " : "");
    all << "};\n";
    put("app_groups.cpp", all.str());
  }

  // What a gated block shows while its gate is off: each output named `idle` at its start value.
  std::string idleStep(int index) const {
    const Instance& inst = m_.instances[index];
    std::ostringstream o;
    o << "// " << inst.sheet << "." << inst.name << "\nstatic void idle_" << index << "(const BlockFrame&) {\n";
    for (int var : inst.idle) {
      const Var& v = m_.vars[var];
      std::string value = v.hasInit ? valueText(v.type, v.init) : v.type == ValueType::Real ? "0.0f" : "0";
      o << "  " << element(var) << " = " << value << ";\n";
    }
    o << "}\n";
    return o.str();
  }

  // The step of a calculation block: every output from its expression, then the finite test of
  // the real ones.
  std::string exprStep(int index) const {
    const Instance& inst = m_.instances[index];
    std::ostringstream o;
    o << "// " << inst.sheet << "." << inst.name << "\nstatic void expr_" << index << "(const BlockFrame& f) {\n";
    if (inst.latchAlarm && inst.alarmFrame >= 0) o << "  BoolWord alarm = f.at<BoolWord>(" << inst.alarmFrame << ");\n";
    for (const OutputExpr& e : inst.exprs) {
      ValueType t = inst.frame[e.frame].type;
      const char* cpp = t == ValueType::Real ? "float" : t == ValueType::Bool ? "BoolWord" : "std::int32_t";
      o << "  f.at<" << cpp << ">(" << e.frame << ") = " << exprCode(*e.node, t) << ";\n";
    }
    for (const OutputExpr& e : inst.exprs) {
      if (inst.frame[e.frame].type != ValueType::Real) continue;
      o << "  if (!_finite(f.at<float>(" << e.frame << "))) {\n    f.at<float>(" << e.frame << ") = 0.0f;\n";
      if (inst.latchAlarm) o << "    alarm = 1;\n";
      o << "  }\n";
    }
    if (inst.alarmFrame >= 0) o << "  f.at<BoolWord>(" << inst.alarmFrame << ") = " << (inst.latchAlarm ? "alarm" : "0") << ";\n";
    o << "}\n";
    return o.str();
  }

  // The end-of-pass update: stage every unit delay of the group, move the charts' steps, then
  // write every delay output. The 10 ms group hands over between staging and writing, while every
  // delay still shows the previous pass (the cyclic transmit PDOs of the remote actuator units are
  // filled there).
  std::string tail(int g) const {
    std::ostringstream stage, out, steps;
    for (const ChartStepInfo& c : m_.chartSteps[g]) {
      steps << "  " << element(c.flag) << " = (" << element(c.remain);
      for (int t : c.entering) steps << " || " << element(t);
      steps << ") ? 1 : 0;\n";
    }
    for (const UnitDelay& d : m_.delays[g]) {
      const Instance& inst = m_.instances[d.instance];
      const FrameField& output = inst.frame[0];
      const FrameField& input = inst.frame[1];
      std::string src = input.var >= 0 ? element(input.var) : sourceElement(input.source);
      std::string dest = element(output.var);
      std::string staging = output.type == ValueType::Real   ? "_zblock"
                            : output.type == ValueType::Bool ? "_zblockb"
                                                             : "_zblocki";
      staging += "[" + std::to_string(d.staging) + "]";
      stage << "  " << staging << " = " << src << ";\n";
      if (output.type == ValueType::Real)
        out << "  " << dest << " = _finite(" << staging << ") ? " << staging << " : 0.0f;\n";
      else
        out << "  " << dest << " = " << staging << ";\n";
    }
    std::string handOver = g == 0 ? "  RunLayerHooks(LayerStage::PassTail10);\n" : "";
    return stage.str() + handOver + steps.str() + out.str();
  }

  const Model& m_;
  const std::vector<ServiceEntry> entries_ = serviceEntries(m_);  // the service-visible table
  EmitOptions o_;
  std::string hooks_;
  std::vector<std::pair<std::string, std::string>> files_;  // name and text, in writing order
};

}  // namespace

bool emitApplication(const Model& model, const EmitOptions& options, std::string& error) {
  return Emitter(model, options).run(error);
}

std::string countsReport(const Model& m) {
  std::ostringstream o;
  int byKind[6][3] = {};
  for (int r : m.records) {
    const Var& v = m.vars[r];
    int k = v.kind == VarKind::Tunable ? 1 : v.kind == VarKind::TunableSideEffect ? 2 : 0;
    ++byKind[static_cast<int>(v.type)][k];
  }
  o << "sheets " << m.sheets.size() << " (and _SYS_VARS, _APP_VARS), variable records " << m.records.size()
    << ", user-block instances "
    << std::count_if(m.userBlockNames.begin(), m.userBlockNames.end(), [](const std::string& n) { return !n.empty(); })
    << ", pin mappings " << m.userBlockMappings.size() << "\n";
  o << "records by type (plain, tunable, tunable with side effect):\n";
  for (int t = 0; t < 6; ++t)
    o << "  " << kTypeChar[t] << " " << byKind[t][0] << " " << byKind[t][1] << " " << byKind[t][2] << "\n";
  o << "value arrays: mr_b " << m.arraySize[0] << ", mr_r " << m.arraySize[1] << ", mr_i " << m.arraySize[2]
    << ", mr_t " << m.arraySize[4] << ", mr_c " << m.arraySize[5] << "\n";
  o << "exchange: up_b " << m.upSize[0] << ", up_r " << m.upSize[1] << ", up_i " << m.upSize[2] << ", up_t "
    << m.upSize[4] << ", up_c " << m.upSize[5] << "; dn_b " << m.dnSize[0] << ", dn_r " << m.dnSize[1] << ", dn_i "
    << m.dnSize[2] << ", dn_t " << m.dnSize[4] << ", dn_c " << m.dnSize[5] << "\n";
  o << "tunable ranges: _an_tune " << m.realTunes << ", _int_tune " << m.intTunes << "\n";
  o << "pieces:";
  for (int g = 0; g < kGroupCount; ++g) o << " " << kGroupNames[g] << " " << m.piecesInGroup[g];
  o << "\nunit delays: _zblock " << m.stagingSize[0] << ", _zblockb " << m.stagingSize[1] << ", _zblocki "
    << m.stagingSize[2] << "\npending signals " << m.pendings.size() << "\n";
  int events = 0;
  for (const LatchListInfo& l : m.latchLists) events += latchListEvents(m, l);
  o << "latched lists " << m.latchLists.size() << " of " << kLatchListCount << ", list events " << events << "\n";
  return o.str();
}

}  // namespace diagramc
