/*
 * Finds a console code by linear search in a small fixed table and returns its partner.
 */
#include "data/console_keys.h"

namespace {

struct KeyPair {
  std::uint32_t console;
  std::int32_t service;
};

constexpr KeyPair kKeyMap[] = {
    {13, 10},  {27, 80},  {146, 81}, {147, 87}, {162, 90}, {163, 88},  {200, 75},  {201, 111},
    {203, 72}, {205, 76}, {208, 74}, {209, 79}, {210, 65}, {211, 83}, {243, 104}, {244, 108},
};

}  // namespace

std::int32_t ConvertConsoleToServiceMap(std::uint32_t code) {
  for (const KeyPair& pair : kKeyMap) {
    if (pair.console == code) return pair.service;
  }
  // For example 200 became 75 above, while 65 has no entry and stays 65.
  return static_cast<std::int32_t>(code);
}
