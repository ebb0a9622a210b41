// The field definitions of a block's frame, in frame order: the tests' and the fuzz targets' way
// to lay a frame of any type out.
#pragma once
#include <vector>

#include "blocks/catalogue.h"

inline std::vector<const FieldDef*> expandedFields(const BlockTypeDef& type, int repeat) {
  const auto all = type.fields;
  const int n = static_cast<int>(all.size());
  int group = 0;
  while (group < n && !all[group].repeated) ++group;
  int after = group;
  while (after < n && all[after].repeated) ++after;
  std::vector<const FieldDef*> defs;
  for (int i = 0; i < group; ++i) defs.push_back(&all[i]);
  for (int r = 0; r < repeat; ++r)
    for (int i = group; i < after; ++i) defs.push_back(&all[i]);
  for (int i = after; i < n; ++i) defs.push_back(&all[i]);
  return defs;
}
