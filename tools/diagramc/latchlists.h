// The latched alarm and event lists (LATCH_AE blocks) as the service tool and the event log see
// them: their fixed numbers 1 .. 16 from the list file, the tables of references into each
// block's words that the readers walk, the change counter STATE_CNT as a service-visible word,
// and the lists' events in the service interface definition.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/diagramc/ast.h"
#include "tools/diagramc/model.h"

namespace diagramc {

inline constexpr int kLatchListCount = 16;

// Reads the list file: one `NUMBER SHEET.BLOCK` a line, `unlogged` after it for a list whose
// changes the event log does not write.
std::vector<LatchListDecl> parseLatchListFile(const std::string& path, const std::string& text,
                                              std::vector<Diagnostic>& diags);

// Names every list's change counter and, when the list file was given, numbers the lists. A line
// whose instance does not exist yet waits; refused are a number outside 1 .. 16, a number or an
// instance given twice, an instance that is no list, and a list that the file does not number.
void addLatchLists(const Inputs& in, Model& model, std::vector<Diagnostic>& diags);

// The change counters of all lists, in instance order, each with its list's LATCH_AE output: hidden
// words that the service table shows read only under "SHEET.BLOCK.STATE_CNT".
std::vector<std::pair<int, int>> latchStateCounters(const Model& model);

// The C++ of the list tables and of _latch_lists (a part of app_tables.cpp); `element` names a
// variable's storage, `source` a field's.
std::string latchListsSource(const Model& model, const std::function<std::string(int var)>& element,
                             const std::function<std::string(const Source&)>& source);

// The events of a list in the service interface definition: its entries, and the three special
// events of a list that keeps times.
int latchListEvents(const Model& model, const LatchListInfo& list);

// The handle of list n in the latched-list table.
unsigned latchListHandle(int number);

// One list's "EventStatus" element of the service interface definition; `stateHandle` is the
// handle of its STATE_CNT.
std::string eventStatusElement(const Model& model, const LatchListInfo& list, unsigned stateHandle,
                               const std::string& indent);

}  // namespace diagramc
