// The frames of the service flood: valid requests of every code, their mutations, malformed frames,
// and the controller's reading of a connection's bytes, which lets the flood keep its stream framed.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace flood {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kMaxPayload = 1024;  // the controller's input buffer
inline constexpr std::uint8_t kConnectChannel = 0, kServiceChannel = 1;

struct Rng {
  std::mt19937 engine;
  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(engine() % n); }
  bool percent(std::uint32_t p) { return below(100) < p; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(engine()); }
};

// The kinds of frame a burst is made of.
enum Kind { kPlain, kMutated, kHeaderLie, kConnectAgain, kRandom, kKinds };
extern const char* const kKindName[kKinds];

// A connect frame, and a login request framed on the service channel.
void appendConnect(Bytes& out);
void appendLogin(Bytes& out, const std::string& user, const std::string& password);

// The controller's reading of a connection's bytes: a header once three bytes have come, then the
// payload it announces; a header of another channel, or of a length of 0 or past the input buffer,
// is refused on its own. Followed over all that is sent, it tells where the controller will look
// for the next header.
class Framing {
 public:
  void feed(const Bytes& bytes, std::size_t from);
  bool atBoundary() const { return have_ == 0 && pending_ == 0; }
  // Appends zeros up to the next boundary: they finish a header (refused, or announcing a payload
  // of zeros, which is a ping) or the payload being waited for.
  void realign(Bytes& out);

 private:
  std::uint8_t header_[3] = {};
  int have_ = 0;
  std::size_t pending_ = 0;
};

// Appends a burst of one to six frames of random kinds to `out` and follows it in `framing`; the
// burst ends on a frame boundary. Counts the frames of each kind.
void appendBurst(Bytes& out, Framing& framing, Rng& r, const std::string& user, const std::string& password,
                 std::array<std::uint64_t, kKinds>& counts);

}  // namespace flood
