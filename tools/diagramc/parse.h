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

// A list of full names, one a line (the first group of the service-visible table).
std::vector<std::pair<std::string, Where>> parseNameList(const std::string& path, const std::string& text,
                                                        std::vector<Diagnostic>& diags);

// The fixed user-block instance numbers, one `_ubN SHEET.BLOCK[.INNER]` a line.
std::vector<NumberDecl> parseNumberList(const std::string& path, const std::string& text, std::vector<Diagnostic>& diags);

}  // namespace diagramc
