// Reading sheet, user-block and list files.
#pragma once
#include <string>
#include <vector>

#include "tools/diagramc/ast.h"

namespace diagramc {

// Reads one sheet or user-block file; problems go to `diags` and the file's good parts are kept.
SheetDecl parseSheetFile(const std::string& path, const std::string& text, std::vector<Diagnostic>& diags);

std::vector<PendingDecl> parsePendingList(const std::string& path, const std::string& text,
                                          std::vector<Diagnostic>& diags);

// A list of full names, one a line (the entries of the service-visible table that open or close
// it); where `counted`, a name may be followed by how many entries it has, 1 to 99.
std::vector<ServiceListDecl> parseNameList(const std::string& path, const std::string& text,
                                           std::vector<Diagnostic>& diags, bool counted = false);

// The fixed user-block instance numbers, one `_ubN SHEET.BLOCK[.INNER]` a line.
std::vector<NumberDecl> parseNumberList(const std::string& path, const std::string& text, std::vector<Diagnostic>& diags);

}  // namespace diagramc
