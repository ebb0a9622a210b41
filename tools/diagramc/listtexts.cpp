#include "tools/diagramc/listtexts.h"

#include "tools/diagramc/emit.h"

#include <sstream>
#include <string_view>

namespace diagramc {
namespace {

// Texts are for the event log, so only a list that logs takes them: one that numbers its entries
// by SEL_n and ALM_NO_n and stamps them with EV_TM_n. The first-out lists, which have no event
// times and log nothing, and the select buses, which have SEL_n only, do not.
bool isEventList(const BlockTypeDef& type) {
  bool sel = false, number = false, time = false;
  for (const FieldDef& f : type.fields) {
    if (!f.repeated || f.role != FieldRole::Output) continue;
    const std::string_view name(f.name);
    sel = sel || (name == "SEL" && f.type == ValueType::Bool);
    number = number || (name == "ALM_NO" && f.type == ValueType::Int);
    time = time || (name == "EV_TM" && f.type == ValueType::Time);
  }
  return sel && number && time;
}

// The entry number of "SEL_n", or 0.
int entryNumber(const std::string& entry) {
  if (entry.size() < 5 || entry.compare(0, 4, "SEL_") != 0 || entry[4] == '0') return 0;
  int n = 0;
  for (std::size_t i = 4; i < entry.size(); ++i) {
    if (entry[i] < '0' || entry[i] > '9' || n > 100000) return 0;
    n = n * 10 + (entry[i] - '0');
  }
  return n;
}

std::string entryDescriptor(const ListTexts& l, int n) { return listDescriptor(l.sheet + "." + l.block, l, n); }

}  // namespace

std::string listDescriptor(const std::string& list, const ListTexts& l, int n) {
  const int entries = static_cast<int>(l.texts.size());
  if (n > entries) return list + "," + kSpecialEntryMessages[n - entries - 1] + ",,1";
  const std::string entry = list + ".SEL_" + std::to_string(n);
  if (l.bare[static_cast<std::size_t>(n - 1)]) return entry;
  const std::string& text = l.texts[static_cast<std::size_t>(n - 1)];
  return text.empty() ? "" : entry + "," + text + ",,500";
}

void addListTexts(const BlockDecl& block, const Instance& inst, Model& model, std::vector<Diagnostic>& diags) {
  if (block.texts.empty()) return;
  if (!isEventList(*inst.type)) {
    diags.push_back({block.texts.front().where, "block " + block.name + " of type " + block.type +
                                                    " is no latched event list: its entries take no texts"});
    return;
  }
  const auto entries = static_cast<std::size_t>(inst.repeat);
  ListTexts list{inst.sheet, inst.name, std::vector<std::string>(entries), std::vector<bool>(entries)};
  for (const BlockDecl::EntryText& t : block.texts) {
    const int n = entryNumber(t.entry);
    if (n < 1 || n > inst.repeat) {
      diags.push_back({t.where, t.entry + " is no entry of list " + block.name + " (SEL_1 .. SEL_" +
                                    std::to_string(inst.repeat) + ")"});
      continue;
    }
    if (!list.texts[n - 1].empty() || list.bare[n - 1]) {
      diags.push_back({t.where, "entry " + t.entry + " of list " + block.name + " has two texts"});
      continue;
    }
    // A text may hold commas: the messages are fixed with them ("Auxiliary Configured, No AI"), and
    // the log writes a descriptor as it stands; its name and its code stay the first and last fields.
    if (t.bare) {
      list.bare[n - 1] = true;
      continue;
    }
    if (t.text.empty()) {
      diags.push_back({t.where, "the text of " + t.entry + " must be non-empty"});
      continue;
    }
    list.texts[n - 1] = t.text;
    const std::string descriptor = entryDescriptor(list, n);
    if (descriptor.size() > kMaxDescriptor) {
      diags.push_back({t.where, "the descriptor of " + t.entry + " would be " + std::to_string(descriptor.size()) +
                                    " characters; an event-log line holds " + std::to_string(kMaxDescriptor) +
                                    " (the text may have " +
                                    std::to_string(t.text.size() - (descriptor.size() - kMaxDescriptor)) + ")"});
      list.texts[n - 1].clear();
    }
  }
  model.listTexts.push_back(std::move(list));
}

std::string listTextsSource(const Model& m) {
  std::ostringstream o;
  o << "\n// Descriptors of the latched lists' entries: entries 1..N, then the reset, all-cleared and "
       "acknowledge entries.\n#include \"data/listtexts.h\"\n";
  for (std::size_t i = 0; i < m.listTexts.size(); ++i) {
    const ListTexts& l = m.listTexts[i];
    const std::string name = l.sheet + "." + l.block;
    o << "static const char* const _list_desc_" << i << "[] = {";
    for (int n = 1; n <= static_cast<int>(l.texts.size()) + 3; ++n)
      o << "\n    " << quote(listDescriptor(name, l, n)) << ",";
    o << "};\n";
  }
  o << "const LatchListTexts _latch_list_texts[] = {\n";
  for (std::size_t i = 0; i < m.listTexts.size(); ++i)
    o << "    {" << quote(m.listTexts[i].sheet + "." + m.listTexts[i].block) << ", " << m.listTexts[i].texts.size()
      << ", _list_desc_" << i << "},\n";
  o << "    {\"\", 0, nullptr}};\nconst std::int32_t numLatchListTexts = " << m.listTexts.size() << ";\n";
  return o.str();
}

}  // namespace diagramc
