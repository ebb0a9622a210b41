// The word a master reads for a value times its multiplier.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "modbus/registerword.h"

namespace {

TEST(InputRegisterWord, RoundsWrapsAndSaturates) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float product;
    std::uint16_t word;
  } cases[] = {
      {2.5f, 3},          {-2.5f, 0xFFFD},  {0.49f, 0},          {-0.5f, 0xFFFF},   {-0.49f, 0},
      {32767.0f, 32767},  {-32768.0f, 0x8000},                   {40000.0f, 0x9C40},  // read unsigned
      {65535.4f, 0xFFFF}, {70000.0f, 4464},  {-70000.0f, 0xEE90},                     // wrap modulo 65536
      {3e9f, 0xFFFF},     {-3e9f, 0},        {1e34f, 0xFFFF},    {-1e34f, 0},         // beyond 32 bits
      {kInf, 0xFFFF},     {-kInf, 0},        {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(InputRegisterWord(c.product), c.word) << c.product;
}

}  // namespace
