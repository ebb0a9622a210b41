// The answers of the client-SDO channels to the blocks that hold their values. A channel posts
// each answer it takes in the pass it takes it; the value block of the channel, which runs after it
// in the same pass, collects it. An accepted upload answer sets the value and clears ERROR; any
// other answer (an abort, a refused size, a confirmation, an unknown specifier) sets ERROR and keeps
// the value, so that a store can keep what it holds instead of taking another object's value.
#pragma once
#include <cstdint>

namespace sdoreply {

inline constexpr int kChannels = 32;  // client SDOs 1 .. 32 of a network

enum class Answer : std::uint8_t { None, Accepted, Refused };

// From the channel's step: `channel` 1 .. kChannels, the answer's data bytes 4 .. 7 as one word.
void post(int channel, Answer answer, std::uint32_t word);
// Forgets every posted answer (at start).
void clear();

}  // namespace sdoreply
