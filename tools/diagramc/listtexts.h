// Message texts of the entries of latched alarm and event lists: read from the `text SEL_n = "..."`
// lines under a list block, checked, and written as the table of entry descriptors that the event
// log writes unchanged and the list tables point into.
#pragma once
#include <string>
#include <vector>

#include "tools/diagramc/ast.h"
#include "tools/diagramc/model.h"

namespace diagramc {

// A descriptor holds at most this many characters: an event-log line is formatted in 256 bytes,
// of which the time stamp and its comma take 25, the line feed and the terminating NUL 2.
inline constexpr std::size_t kMaxDescriptor = 229;

// Checks the texts of one block, placed as `inst` (its sheet is the instance's sheet inside a user
// block), and adds its list to model.listTexts; every problem goes to diags.
void addListTexts(const BlockDecl& block, const Instance& inst, Model& model, std::vector<Diagnostic>& diags);

// The messages of a list's special entries N + 1 .. N + 3, in that order.
inline constexpr const char* kSpecialEntryMessages[] = {"Reset command activated", "All events cleared",
                                                        "Acknowledge command activated"};

// The descriptor of entry n (1 .. N + 3) of the list "SHEET.BLOCK" with these N texts: the
// selectable entries "SHEET.BLOCK.SEL_n,TEXT,,500" ("" without a text, "SHEET.BLOCK.SEL_n" for a
// bare entry), then the reset, all-cleared and acknowledge entries.
std::string listDescriptor(const std::string& list, const ListTexts& texts, int n);

// The C++ of the descriptor tables (a part of app_tables.cpp).
std::string listTextsSource(const Model& model);

}  // namespace diagramc
