/*
 * Builds the byte stream of the flood: random requests are drawn, some are damaged, and each is
 * put behind a three-byte header of channel and 16-bit length that may or may not tell the truth.
 * Output is appended to a buffer the caller owns, and random choices come from the caller's
 * generator. A Framing object follows the appended bytes as the receiver would read them, so a
 * burst can be padded back to a frame boundary. That works only if each byte is fed to it once, in
 * order, across connect, login and bursts.
 */
#include "bench/load/flood_frames.h"

#include <algorithm>

#include "data/byteorder.h"
#include "tools/svc/client.h"

namespace flood {
namespace {

constexpr std::uint32_t kSidHandle = 0xD0100001u;
// Indexed by Kind. The entries must sum to 100, because pickKind has no other bound on its walk
// through them.
constexpr std::uint32_t kKindPercent[kKinds] = {15, 67, 8, 4, 6};

// A handle shaped as the controller's are (flags, value type, table, index), mostly near real ones.
std::uint32_t someHandle(Rng& r) {
  static constexpr std::uint8_t kTypes[] = {0x01, 0x02, 0x04, 0x08, 0x09, 0x10, 0x14};
  if (r.percent(10)) return kSidHandle;
  if (r.percent(10)) return static_cast<std::uint32_t>(r.engine());
  const std::uint32_t type = kTypes[r.below(sizeof kTypes)];
  const std::uint32_t table = r.percent(80) ? 0xF : r.below(16);
  // The fields do not overlap: the largest type, 0x14, stays below the two top bits and the index
  // stays below bit 20. Type 0x08, table 0xF and index 0x12 give 0xC8F00012.
  return 0xC0000000u | type << 24 | table << 20 | r.below(0x300);
}

// Every field of the value is filled whatever kind was drawn, so the kind can be picked
// independently of the rest.
void putValueOf(Bytes& out, Rng& r) {
  static constexpr std::uint8_t kKinds[] = {svc::kBool, svc::kByte, svc::kInt,    svc::kReal,
                                            svc::kTime, svc::kWord, svc::kString, svc::kHash};
  svc::Value v;
  v.kind = kKinds[r.below(sizeof kKinds)];
  v.word = static_cast<std::uint32_t>(r.engine());
  v.second = r.below(1'000'000);
  v.text = std::string(r.below(48), 'v');
  out.push_back(v.kind);
  svc::putValue(out, v);
}

std::string someName(Rng& r) {
  static const char* const kNames[] = {"__SID", "_CONTROL_TIME", "SYS_INFO.RG_SLIP", "", "NO.SUCH.NAME"};
  return r.percent(80) ? kNames[r.below(std::size(kNames))] : std::string(r.below(200), 'N');
}

// A valid request of one of the codes the controller serves (and a few it does not).
Bytes someRequest(Rng& r, const std::string& user, const std::string& password) {
  // Codes sent as a single byte with no arguments. sizeof serves as the element count only because
  // the elements are one byte wide.
  static constexpr std::uint8_t kBare[] = {0x00, 0x01, 0x10, 0x11, 0x12, 0x21, 0x26, 0x45, 0x50,
                                           0x51, 0x52, 0x54, 0x55, 0x57, 0x62, 0x02, 0x30, 0xFF};
  Bytes p;
  switch (r.below(16)) {
    case 0:
    case 1: p = {kBare[r.below(sizeof kBare)]}; break;
    case 2:
      p = {0x20};
      svc::putString(p, someName(r));
      break;
    case 3:
      p = {0x22};
      svc::put32(p, r.below(64));
      break;
    case 4:
    case 5:
      p = {0x23};
      svc::put32(p, someHandle(r));
      break;
    case 6:
      p = {0x24};
      svc::put32(p, someHandle(r));
      svc::put16(p, static_cast<std::uint16_t>(r.below(8)));
      svc::put16(p, static_cast<std::uint16_t>(r.below(300)));
      break;
    case 7:
      p = {0x25};
      svc::put32(p, someHandle(r));
      putValueOf(p, r);
      break;
    case 8:
      p = {0x27};
      svc::put32(p, someHandle(r));
      svc::put16(p, static_cast<std::uint16_t>(r.below(4)));
      svc::put32(p, static_cast<std::uint32_t>(r.engine()));
      break;
    case 9:
      p = {0x28};
      for (std::uint32_t n = 1 + r.below(200); n > 0; --n) svc::put32(p, someHandle(r));
      break;
    case 10:
      p = {0x29};
      for (std::uint32_t n = 1 + r.below(20); n > 0; --n) {
        svc::put32(p, someHandle(r));
        putValueOf(p, r);
      }
      break;
    case 11:
      p = {0x2B};
      svc::put32(p, r.percent(80) ? kSidHandle : someHandle(r));
      svc::put32(p, r.below(120'000));
      svc::put32(p, r.below(5000));
      break;
    case 12:
      p = {static_cast<std::uint8_t>(r.percent(50) ? 0x53 : 0x56)};
      svc::putString(p, "flood id");
      break;
    case 13:
      p = {0x60, static_cast<std::uint8_t>(r.below(16))};
      svc::put32(p, r.below(10000));
      break;
    case 14:
      p = {0x44};
      svc::put32(p, r.below(4096));
      svc::put32(p, r.below(4096));
      break;
    default:
      p = {0x61};
      // Name and password are drawn independently, so about one such login in four carries both of
      // the given strings.
      svc::putString(p, r.percent(50) ? user : "nobody");
      svc::putString(p, r.percent(50) ? password : "wrong");
      break;
  }
  return p;
}

// Applies one to four random edits in place. The payload must not be empty on entry, since an
// offset into it is drawn first; someRequest meets this by always writing a code byte.
void mutate(Bytes& p, Rng& r) {
  static constexpr std::uint32_t kWords[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFu, 0x10000u};
  for (std::uint32_t ops = 1 + r.below(4); ops > 0; --ops) {
    const std::size_t at = r.below(static_cast<std::uint32_t>(p.size()));
    switch (r.below(7)) {
      case 0: p[at] ^= static_cast<std::uint8_t>(1u << r.below(8)); break;
      case 1: p[at] = r.byte(); break;
      case 2: p.insert(p.begin() + static_cast<std::ptrdiff_t>(at), 1 + r.below(8), r.byte()); break;
      case 3:
        // The end is clamped to the payload: with 5 bytes, offset 3 and a draw of 5, the end is
        // min(5, 9) = 5 and two bytes go.
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(at),
                p.begin() + static_cast<std::ptrdiff_t>(std::min(p.size(), at + 1 + r.below(8))));
        break;
      case 4: p.resize(at); break;
      case 5:
        for (std::uint32_t n = 1 + r.below(64); n > 0; --n) p.push_back(r.byte());
        break;
      default: {
        std::uint8_t word[4];
        be::put32(word, kWords[r.below(std::size(kWords))]);
        // Overwrites without growing, so near the end only the leading bytes of the word land.
        for (std::size_t i = 0; i < 4 && at + i < p.size(); ++i) p[at + i] = word[i];
        break;
      }
    }
    // A cut at offset 0 or a full erase leaves nothing, and the next edit needs a byte to index.
    if (p.empty()) p.push_back(r.byte());
  }
}

// The length is passed apart from the payload so that a caller can announce a size that differs
// from what follows.
void frame(Bytes& out, std::uint8_t channel, std::uint16_t length, const Bytes& payload) {
  out.push_back(channel);
  svc::put16(out, length);
  out.insert(out.end(), payload.begin(), payload.end());
}

// Subtracts weights until the roll falls inside one. A roll of 85 becomes 70, then 3, which is
// under 8, giving kHeaderLie.
Kind pickKind(Rng& r) {
  std::uint32_t roll = r.below(100);
  int k = 0;
  while (roll >= kKindPercent[k]) roll -= kKindPercent[k++];
  return static_cast<Kind>(k);
}

}  // namespace

// Indexed by Kind, so the order must follow the enum.
const char* const kKindName[kKinds] = {"valid", "mutated", "lying header", "connect again", "random bytes"};

void appendConnect(Bytes& out) { frame(out, kConnectChannel, 1, {0}); }

void appendLogin(Bytes& out, const std::string& user, const std::string& password) {
  Bytes login{0x61};
  svc::putString(login, user);
  svc::putString(login, password);
  frame(out, kServiceChannel, static_cast<std::uint16_t>(login.size()), login);
}

// Partial headers and outstanding payload carry over between calls, so a frame may be split
// anywhere. `from` must be the first byte not yet fed.
void Framing::feed(const Bytes& bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (pending_ > 0) {
      --pending_;
      continue;
    }
    header_[have_++] = bytes[i];
    if (have_ < 3) continue;
    have_ = 0;
    const std::size_t length = be::get16(&header_[1]);
    // A refused header leaves nothing pending, so the very next byte starts a new header. 01 00 05
    // skips five bytes, while 07 00 05 skips none.
    if (header_[0] <= kServiceChannel && length >= 1 && length <= kMaxPayload) pending_ = length;
  }
}

// Expects everything already in `out` to have been fed. The padding can be long: after the header
// bytes 01 04, one zero completes a length of 1024, and 1024 more zeros must follow.
void Framing::realign(Bytes& out) {
  while (!atBoundary()) {
    out.push_back(0);
    feed(out, out.size() - 1);
  }
}

void appendBurst(Bytes& out, Framing& framing, Rng& r, const std::string& user, const std::string& password,
                 std::array<std::uint64_t, kKinds>& counts) {
  // Up to six frames: more than the four requests the controller serves a connection in one pass
  // leaves the rest waiting on the socket.
  for (std::uint32_t n = 1 + r.below(r.percent(20) ? 6 : 2); n > 0; --n) {
    const Kind kind = pickKind(r);
    ++counts[kind];
    // `out` may already hold bytes that were followed earlier; only those from here on are new to
    // the framing.
    const std::size_t from = out.size();
    Bytes p = someRequest(r, user, password);
    if (kind == kMutated) mutate(p, r);
    // A long batch, or a mutation that grew, is cut to what a valid header can announce.
    if (p.size() > kMaxPayload) p.resize(kMaxPayload);
    std::uint8_t channel = kServiceChannel;
    auto length = static_cast<std::uint16_t>(p.size());
    switch (kind) {
      case kHeaderLie:
        switch (r.below(4)) {
          case 0: channel = static_cast<std::uint8_t>(2 + r.below(254)); break;
          case 1: length = 0; break;
          // Gives 1025 to 65024, past the input buffer yet still within 16 bits.
          case 2: length = static_cast<std::uint16_t>(kMaxPayload + 1 + r.below(64000)); break;
          // Shifts the true length by -8 to +8 with a floor of 1, so a draw of 8 leaves it
          // correct. The sum is done in int because it can go negative: length 5 with a draw of 2
          // gives -1, raised to 1.
          default: length = static_cast<std::uint16_t>(std::max(1, static_cast<int>(length + r.below(17)) - 8));
        }
        frame(out, channel, length, p);
        break;
      case kPlain:
      case kMutated: frame(out, channel, length, p); break;
      case kConnectAgain: appendConnect(out); break;
      default:
        for (std::uint32_t b = 1 + r.below(32); b > 0; --b) out.push_back(r.byte());
        break;
    }
    framing.feed(out, from);
    // Mostly the stream is set right at once; else the frames after a malformed one are read from
    // its middle until the burst ends.
    if (r.percent(70)) framing.realign(out);
  }
  // The last frame may have skipped the realignment above, and the next burst has to start where a
  // header is expected.
  framing.realign(out);
}

}  // namespace flood
