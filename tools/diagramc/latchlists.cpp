/*
 * Assigns numbers to the latched-list blocks and writes what describes them: C++ tables of
 * pointers into each block's words, and XML that names a list's events. parseLatchListFile reads
 * the declarations; addLatchLists matches them to the model's instances and fills m.latchLists,
 * which has to happen before latchListsSource can write any list. Both outputs number the events
 * alike: the block's entries from 1 to its repeat count, then the special events.
 */
#include "tools/diagramc/latchlists.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "tools/diagramc/emit.h"
#include "tools/diagramc/emit_sid.h"
#include "tools/diagramc/listtexts.h"
#include "tools/diagramc/service_spaces.h"

namespace diagramc {
namespace {

// The block type's name is also the name of one of its frame fields, and latchStateCounters relies
// on that when it passes it to field().
constexpr const char* kListType = "LATCH_AE";
constexpr int kLatchSpecials = 3;  // reset, all-cleared, acknowledge
constexpr const char* kCounter = "STATE_CNT";

bool isList(const Instance& inst) { return !inst.pinCopy && inst.type && std::string(inst.type->name) == kListType; }

const FrameField* field(const Instance& inst, const std::string& name) {
  const int i = frameIndex(*inst.type, name, inst.repeat);
  return i < 0 ? nullptr : &inst.frame[static_cast<std::size_t>(i)];
}

// Builds names such as IN_1. The result of field() is dereferenced, so the stem must be one the
// block type has and n must lie within 1 .. inst.repeat.
const FrameField& entryField(const Instance& inst, const char* stem, int n) {
  return *field(inst, std::string(stem) + "_" + std::to_string(n));
}

bool wired(const FrameField* f) { return f != nullptr && f->source.kind != Source::None; }

// A list keeps the times of its special events only with a time of day; the acknowledge time only
// with an acknowledge input as well.
bool keepsTimes(const Instance& inst) { return wired(field(inst, "TOD")); }

// The texts of the list's entries ("" where none is given).
ListTexts textsOf(const Model& m, const Instance& inst) {
  for (const ListTexts& l : m.listTexts)
    if (l.sheet == inst.sheet && l.block == inst.name) return l;
  const auto entries = static_cast<std::size_t>(inst.repeat);
  return ListTexts{inst.sheet, inst.name, std::vector<std::string>(entries), std::vector<bool>(entries)};
}

std::string cName(const Instance& inst) { return inst.sheet + "_" + inst.name; }

}  // namespace

std::vector<LatchListDecl> parseLatchListFile(const std::string& path, const std::string& text,
                                              std::vector<Diagnostic>& diags) {
  std::vector<LatchListDecl> out;
  std::istringstream lines(text);
  std::string line;
  // n counts blank and comment lines as well, so that a message gives the line's true place in the
  // file.
  for (int n = 1; std::getline(lines, line); ++n) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // Three digits at most keep std::stoi below from overflowing. Whether the number is a valid
    // list number is left to addLatchLists.
    const bool digits = w[0].size() <= 3 && w[0].find_first_not_of("0123456789") == std::string::npos;
    const std::size_t dot = w.size() > 1 ? w[1].find('.') : std::string::npos;
    const bool named = dot != std::string::npos && dot > 0 && dot + 1 < w[1].size() && w[1].find('.', dot + 1) == std::string::npos;
    if (w.size() < 2 || w.size() > 3 || !digits || !named || (w.size() == 3 && w[2] != "unlogged")) {
      diags.push_back({{path, n}, "expected 'NUMBER SHEET.BLOCK [unlogged]'"});
      continue;
    }
    // Two words mean a logged list, since the one third word let through above is "unlogged": "7
    // A.B unlogged" gives number 7, instance A.B and logged false.
    out.push_back({std::stoi(w[0]), w[1], w.size() == 2, {path, n}});
  }
  return out;
}

void addLatchLists(const Inputs& in, Model& m, std::vector<Diagnostic>& diags) {
  std::map<std::string, int> instances;  // "SHEET.BLOCK" -> instance
  for (int i = 0; i < static_cast<int>(m.instances.size()); ++i) {
    const Instance& inst = m.instances[static_cast<std::size_t>(i)];
    if (inst.pinCopy) continue;
    instances.emplace(inst.sheet + "." + inst.name, i);
    // Done before the return below, so the counter's variable gets this field name even without a
    // list file.
    if (isList(inst)) m.vars[static_cast<std::size_t>(field(inst, kCounter)->var)].field = kCounter;
  }
  if (!in.latchLists) return;
  std::map<int, const LatchListDecl*> byNumber;
  std::map<std::string, const LatchListDecl*> byInstance;
  auto at = [](const LatchListDecl* d) { return d->where.file + ":" + std::to_string(d->where.line); };
  for (const LatchListDecl& d : *in.latchLists) {
    if (d.number < 1 || d.number > kLatchListCount) {
      diags.push_back({d.where, "list number " + std::to_string(d.number) + " is not one of 1 .. " +
                                    std::to_string(kLatchListCount)});
      continue;
    }
    // The number is claimed before the instance is looked at, so a line refused further down still
    // holds its number: after "3 A.B" and "4 A.B", a line "4 C.D" is reported as a repeat of 4.
    if (auto [it, fresh] = byNumber.emplace(d.number, &d); !fresh) {
      diags.push_back({d.where, "list " + std::to_string(d.number) + " is also given at " + at(it->second)});
      continue;
    }
    if (auto [it, fresh] = byInstance.emplace(d.instance, &d); !fresh) {
      diags.push_back({d.where, d.instance + " is also numbered at " + at(it->second)});
      continue;
    }
    // A list of a sheet still to be written answers no items until the sheet comes.
    auto found = instances.find(d.instance);
    if (found == instances.end()) continue;
    if (!isList(m.instances[static_cast<std::size_t>(found->second)])) {
      diags.push_back({d.where, d.instance + " is no " + kListType + " block"});
      continue;
    }
    m.latchLists.push_back({d.number, found->second, d.logged});
  }
  // A list whose only line was refused for its number is reported here as well, since it never
  // reached byInstance.
  for (const auto& [name, i] : instances)
    if (isList(m.instances[static_cast<std::size_t>(i)]) && !byInstance.count(name))
      diags.push_back({m.instances[static_cast<std::size_t>(i)].where,
                       "list " + name + " has no number in the list file (one of 1 .. " +
                           std::to_string(kLatchListCount) + ")"});
  std::sort(m.latchLists.begin(), m.latchLists.end(),
            [](const LatchListInfo& a, const LatchListInfo& b) { return a.number < b.number; });
}

std::vector<std::pair<int, int>> latchStateCounters(const Model& m) {
  std::vector<std::pair<int, int>> out;
  for (const Instance& inst : m.instances)
    if (isList(inst)) out.emplace_back(field(inst, kListType)->var, field(inst, kCounter)->var);
  return out;
}

std::string latchListsSource(const Model& m, const std::function<std::string(int var)>& element,
                             const std::function<std::string(const Source&)>& source) {
  std::ostringstream o;
  o << "\n// The latched lists by number: references into each list block's words.\n"
       "#include \"data/latchlists.h\"\n";
  // An input gives the address of what it is wired to, not of the block's own field, so the tables
  // point at the signal itself. Other fields with a variable give that variable's address.
  auto ref = [&](const FrameField* f) {
    if (f == nullptr) return std::string("nullptr");
    if (f->var >= 0 && f->role != FieldRole::Input) return "&" + element(f->var);
    return f->source.kind == Source::None ? std::string("nullptr") : "&" + source(f->source);
  };
  // One more than the count, because lists are numbered from 1: index 0 stays nullptr, as do the
  // numbers that no list has.
  std::vector<std::string> byNumber(kLatchListCount + 1, "nullptr");
  for (const LatchListInfo& l : m.latchLists) {
    const Instance& inst = m.instances[static_cast<std::size_t>(l.instance)];
    const std::string c = cName(inst), name = inst.sheet + "." + inst.name;
    const ListTexts texts = textsOf(m, inst);
    const FrameField* tod = field(inst, "TOD");
    const bool times = keepsTimes(inst);
    const FrameField* special[3] = {field(inst, "rst_time"), field(inst, "clr_time"), field(inst, "ack_time")};
    // Without an acknowledge input the acknowledge time is never set, and never reported.
    const bool reported[3] = {times, times, times && wired(field(inst, "ACK"))};
    // An unlogged list gets no rows for the special events, yet through reported its LatchList can
    // still point to their times.
    const int specials = l.logged && times ? 3 : 0;
    o << "static const LatchAEEntry " << c << "_lPtr[] = {\n";
    for (int n = 1; n <= inst.repeat; ++n) {
      // The entry's time comes from its own TIME input if that is wired, else from the list's TOD
      // if that is wired, else from nowhere.
      const FrameField& src = entryField(inst, "TIME", n);
      o << "    {" << ref(&entryField(inst, "IN", n)) << ", " << ref(&entryField(inst, "latched", n)) << ", "
        << ref(&entryField(inst, "SEL", n)) << ", " << ref(&entryField(inst, "ALM_NO", n)) << ", "
        << ref(&entryField(inst, "EV_TM", n)) << ", " << ref(wired(&src) ? &src : times ? tod : nullptr) << ", "
        << quote(listDescriptor(name, texts, n)) << "},\n";
    }
    // These rows continue the numbering of the entries: after 20 entries they are 21, 22 and 23.
    // They carry a time and a text but no signal.
    for (int s = 0; s < specials; ++s)
      o << "    {nullptr, nullptr, nullptr, nullptr, " << ref(special[s])
        << ", nullptr, " << quote(listDescriptor(name, texts, inst.repeat + 1 + s)) << "},\n";
    o << "};\nstatic const std::int32_t* const " << c << "_nIndex[] = {";
    for (int n = 1; n <= inst.repeat; ++n) o << (n % 8 == 1 ? "\n    " : " ") << ref(&entryField(inst, "order", n)) << ",";
    o << "\n};\nstatic const LatchList " << c << "_list = {" << quote(name) << ", " << inst.repeat << ", " << specials
      << ", " << c << "_lPtr, " << c << "_nIndex, {";
    for (int s = 0; s < kLatchSpecials; ++s) o << (s ? ", " : "") << (reported[s] ? ref(special[s]) : "nullptr");
    o << "}, " << ref(field(inst, "LATCH_AE")) << ", " << ref(field(inst, kCounter)) << ", "
      << (l.logged ? "true" : "false") << "};\n";
    byNumber[static_cast<std::size_t>(l.number)] = "&" + c + "_list";
  }
  o << "const LatchList* const _latch_lists[" << kLatchListCount + 1 << "] = {";
  for (const std::string& p : byNumber) o << "\n    " << p << ",";
  o << "\n};\n";
  return o.str();
}

// Counts the special events whenever TOD is wired, with or without ACK and whether or not the list
// is logged: 20 entries make 23 events, or 20 without TOD.
int latchListEvents(const Model& m, const LatchListInfo& l) {
  const Instance& inst = m.instances[static_cast<std::size_t>(l.instance)];
  return inst.repeat + (keepsTimes(inst) ? kLatchSpecials : 0);
}

unsigned latchListHandle(int number) {
  constexpr unsigned kReadOnly = 6, kLatchedTable = 0xC;
  // List 5 gives 0xC0000000 | 0x00C00000 | 0x8000 | 5, which is 0xC0C08005. The number has to stay
  // below 0x8000 to keep clear of the bits above it.
  return kReadOnly << 29 | kLatchedTable << 20 | 0x8000u | static_cast<unsigned>(number);
}

std::string eventStatusElement(const Model& m, const LatchListInfo& l, unsigned stateHandle, const std::string& indent) {
  const Instance& inst = m.instances[static_cast<std::size_t>(l.instance)];
  // The sources name the entries as the tool shows them: an instance's list by the instance's path.
  std::string name;
  for (const std::string& p : definitionPath(m, inst.sheet)) name += p + ".";
  name += inst.name;
  const ListTexts texts = textsOf(m, inst);
  std::ostringstream x;
  const std::string in = indent + "  ";
  x << indent << "<EventStatus Name=\"" << xmlText(inst.name) << "\">\n"
    << in << "<CommunicationProperties><Quenport Handle=\"" << latchListHandle(l.number)
    << "\"/></CommunicationProperties>\n"
    << in << "<StateCommunicationProperties><Quenport Handle=\"" << stateHandle << "\"/></StateCommunicationProperties>\n"
    << in << "<Attribute Name=\"Time\" IsConst=\"false\"><QMTime/></Attribute>\n"
    << in << "<Attribute Name=\"Severity\" IsConst=\"true\"><Integer Size=\"32\"/></Attribute>\n"
    << in << "<Attribute Name=\"Category\" IsConst=\"true\"><Integer Size=\"32\"/></Attribute>\n"
    << in << "<Attribute Name=\"ZED source\" IsConst=\"true\"><String MaximumSize=\"39\"/></Attribute>\n";
  // The first constant is the message; the other three follow the order of the Severity, Category
  // and ZED source attributes above, so the two lists must change together.
  auto event = [&](int code, const std::string& message, int severity, int category, const std::string& source) {
    x << in << "<Event Identifier=\"" << code << "\"><Constant>" << xmlText(message) << "</Constant><Constant>"
      << severity << "</Constant><Constant>" << category << "</Constant><Constant>" << xmlText(source)
      << "</Constant></Event>\n";
  };
  // With 20 entries, codes 1 to 20 are the entries, at severity 500 and category 0. Codes 21 to 23
  // are the special events at severity 1, with categories 1 to 3 and the messages at index 0 to 2.
  for (int n = 1; n <= inst.repeat; ++n)
    event(n, texts.texts[static_cast<std::size_t>(n - 1)], 500, 0, name + ".SEL_" + std::to_string(n));
  // Every list that keeps times names its three special events, whichever of them it reports.
  for (int code = inst.repeat + 1; code <= latchListEvents(m, l); ++code)
    event(code, kSpecialEntryMessages[code - inst.repeat - 1], 1, code - inst.repeat, name);
  x << indent << "</EventStatus>\n";
  return x.str();
}

}  // namespace diagramc
