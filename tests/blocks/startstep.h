// Runs a block type's start step over the named variables. Fields not named stay null, so a start
// step that touches more than the words it owns crashes the test.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "blocks/catalogue.h"

inline void runStart(const char* typeName, int repeat, std::initializer_list<std::pair<std::string_view, void*>> vars,
                     float dt = 0.01f) {
  const BlockTypeDef* type = findBlockType(typeName);
  if (!type || !type->start) {
    ADD_FAILURE() << typeName << " has no start step";
    return;
  }
  std::vector<void*> field(frameSize(*type, repeat), nullptr);
  for (const auto& [name, var] : vars) {
    const int i = frameIndex(*type, name, repeat);
    if (i < 0) {
      ADD_FAILURE() << typeName << " has no field " << name;
      return;
    }
    field[i] = var;
  }
  type->start(BlockFrame{field.data(), repeat, dt});
}
