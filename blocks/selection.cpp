// The selection family: switches and selectors, texts, word unpack and pack, alarms, operator commands and
// sampled tunables, gathered from the files that define them.
#include <vector>

#include "blocks/families.h"
#include "blocks/selectionparts.h"

namespace {

using Group = std::span<const BlockTypeDef> (*)();

constexpr Group kGroups[] = {
    switchTypes, reverseSwitchTypes, signalSelectTypes, demuxTypes,       textTypes,
    unpackTypes, packTypes,          alarmTypes,        commandTypes,     sampledTuneTypes,
    demuxDefaultTypes,
};

}  // namespace

std::span<const BlockTypeDef> selectionTypes() {
  // Built once, when the catalogue is first asked for, never during a pass.
  static const std::vector<BlockTypeDef> all = [] {
    std::vector<BlockTypeDef> types;
    for (Group group : kGroups) types.insert(types.end(), group().begin(), group().end());
    return types;
  }();
  return all;
}
