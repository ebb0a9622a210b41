// The groups of types that make up the selection family: each file defines one group, and the
// family function gathers them into the catalogue.
#pragma once
#include <span>

#include "blocks/catalogue.h"

std::span<const BlockTypeDef> switchTypes();       // two-way switches, N-input selectors
std::span<const BlockTypeDef> reverseSwitchTypes();  // two-output switches
std::span<const BlockTypeDef> packTypes();          // flags to a number and back
std::span<const BlockTypeDef> signalSelectTypes();  // priority selects, high and low select buses
std::span<const BlockTypeDef> demuxTypes();         // output selector tables
std::span<const BlockTypeDef> demuxDefaultTypes();  // output selector with an idle value per output
std::span<const BlockTypeDef> textTypes();          // texts by number and by condition
std::span<const BlockTypeDef> unpackTypes();        // word unpack, of an integer or a register's real
std::span<const BlockTypeDef> alarmTypes();         // B_ALARM
std::span<const BlockTypeDef> commandTypes();       // operator command blocks
std::span<const BlockTypeDef> sampledTuneTypes();   // sampled tunables
