/*
 * Talks to the controller over TCP, one request and one reply at a time. SocketLink moves whole
 * buffers under a time limit; exchange() frames a payload with channel and length and checks the
 * reply; the Client methods build payloads from a request code and big-endian fields and hand on
 * the reply's status, or failure_ when there was no usable reply. catalog() fetches, unpacks and
 * parses the service interface definition once, and the calls by name find their handles in it.
 * The free functions turn values into text and wire bytes and back.
 */
#include "tools/svc/client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/byteorder.h"

namespace svc {

// Reads the whole text as a decimal number between `low` and `high`, both included; `out` is
// written on success alone. A lone sign is not skipped and so fails as a non-digit.
bool decimal(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* out) {
  constexpr std::int64_t kFar = INT64_C(1) << 40;  // past every bound: no need to read further
  std::size_t at = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (at >= text.size()) return false;
  std::int64_t v = 0;
  for (; at < text.size(); ++at) {
    // Testing v before the multiplication keeps it below about 1.1e13, far from overflow, however
    // many digits follow.
    if (std::isdigit(static_cast<unsigned char>(text[at])) == 0 || v > kFar) return false;
    v = v * 10 + (text[at] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

namespace {

// One byte of channel and two of payload length.
constexpr std::size_t kHeader = 3;
// Counts the payload without the header.
constexpr std::size_t kMaxRequest = 1024;
constexpr std::uint32_t kSidHandle = 0xD0100001u;
// The longest text a write keeps: a string entry holds 39 characters, but the controller stores
// a written text over its first 38 bytes only, and a longer one would read back cut.
constexpr std::size_t kTextBytes = 38;

// The space before the name keeps "Name" from matching inside a longer attribute name. A missing
// attribute and an empty one both give an empty text, and entities are left as written.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const auto at = tag.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  const auto end = tag.find('"', start);
  return end == std::string::npos ? std::string{} : tag.substr(start, end - start);
}

// One pass over the input, so "&amp;lt;" becomes "&lt;" and is not unescaped a second time.
std::string unescape(const std::string& s) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (s.compare(i, std::strlen(entity), entity) == 0) {
        out += c;
        // The loop's own increment steps over the entity's last character.
        i += std::strlen(entity) - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i];
  }
  return out;
}

}  // namespace

SocketLink::~SocketLink() {
  if (fd_ >= 0) ::close(fd_);
}

// Tries the first IPv4 address found and no other. After a failed connect the descriptor stays in
// fd_ for the destructor to close.
bool SocketLink::open(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    if (error) *error = "cannot resolve " + host;
    return false;
  }
  fd_ = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  // A peer that takes the connection, or a request, and then stays silent must not hold the tool
  // for ever; the send limit bounds the connect too.
  const timeval limit{kAnswerSeconds, 0};
  const bool ok = fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
                  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
                  ::connect(fd_, found->ai_addr, found->ai_addrlen) == 0;
  // Saved before freeaddrinfo, which may change errno.
  const int why = errno;
  ::freeaddrinfo(found);
  // On Linux a connect that runs into the send limit reports EINPROGRESS, so this is told as a
  // missing answer.
  if (!ok) {
    if (error)
      *error = "cannot connect to " + host + ":" + std::to_string(port) + ": " +
               (why == EINPROGRESS ? statusText(kNoAnswer) : std::strerror(why));
    return false;
  }
  // Requests are small and each waits for its reply; without this a piece could be held back until
  // an earlier one is acknowledged. The result is ignored, as the link works either way.
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

bool SocketLink::send(const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    // May take part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an error
    // instead of a SIGPIPE that would end the tool.
    const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    timedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Fills the whole buffer or fails. The time limit holds for a single recv, so it starts anew with
// every piece that arrives.
bool SocketLink::receive(std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::recv(fd_, data, length, 0);
    if (n < 0 && errno == EINTR) continue;
    timedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    // 0 means the peer closed the connection. timedOut_ is then false and exchange() reports
    // kConnectionFailed, which waitFor in apply.cpp can take as the expected end by a restart.
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the bit pattern, so the float travels as the same 32-bit word as the other kinds.
Value Value::real(float f) {
  Value v;
  v.kind = kReal;
  std::memcpy(&v.word, &f, 4);
  return v;
}

float Value::asReal() const {
  float f;
  std::memcpy(&f, &word, 4);
  return f;
}

std::string Value::toText() const {
  char out[64];
  switch (kind) {
    case kBool:
    case kByte: return std::to_string(word & 0xFF);
    // Nine significant digits are enough to read any float back unchanged; 0.1f shows as
    // 0.100000001.
    case kReal: std::snprintf(out, sizeof out, "%.9g", static_cast<double>(asReal())); return out;
    // The fraction is padded to six digits: 5 and 42 give 5.000042.
    case kTime: std::snprintf(out, sizeof out, "%u.%06u", word, second); return out;
    case kString: return text;
    case kWord: return std::to_string(word);
    // The same bits read differently by kind: 0xFFFFFFFF is -1 here and 4294967295 as a kWord.
    default: return std::to_string(static_cast<std::int32_t>(word));
  }
}

const char* statusText(int status) {
  switch (status) {
    case kNoAnswer: {
      // Static, so that the pointer returned stays valid after the call.
      static const std::string text = "no answer within " + std::to_string(kAnswerSeconds) + " s";
      return text.c_str();
    }
    case kMalformedReply: return "a reply without the data its request asks for";
    case kNoStatus: return "a reply without a status, or on another channel";
    case kChannelError: return "refused by the controller with a channel error";
    case kNoSuchName: return "no such name in the service interface definition";
    case kConnectionFailed: return "connection failed";
    case 0: return "accepted";
    case 1: return "bad request";
    case 2: return "outside its limits, or no data";
    case 3: return "step too large";
    case 4: return "refused in the present state";
    case 5: return "wrong value kind";
    case 6: return "not writable";
    case 254: return "security level too low";
    case 255: return "not supported";
    default: return "unknown status";
  }
}

// A login gives two of the status codes another meaning; the rest read as usual.
const char* loginStatusText(int status) {
  switch (status) {
    case 2: return "account disabled";
    case 254: return "unknown account or wrong password";
    default: return statusText(status);
  }
}

// The kind sits in the low five bits of the handle's top byte; the upper three are masked off.
// 0xE2000005 gives 0x02, a kReal. An unknown code gives 0, which takeValue then reads as four
// bytes.
std::uint8_t kindOfHandle(std::uint32_t handle) {
  switch ((handle >> 24) & 0x1F) {
    case 0x01: return kBool;
    case 0x02: return kReal;
    case 0x04: return kInt;
    case 0x08: return kWord;
    case 0x09: return kTime;
    case 0x10: return kString;
    case 0x14: return kHash;
    default: return 0;
  }
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  std::uint8_t b[2];
  be::put16(b, v);
  out.insert(out.end(), b, b + 2);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  be::put32(b, v);
  out.insert(out.end(), b, b + 4);
}

// The zero byte marks the end, so a text with a zero inside would end early for the receiver;
// parseValue refuses such texts.
void putString(std::vector<std::uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Must stay the mirror of takeValue: one byte, two words for a time, a zero-ended text, or one
// word.
void putValue(std::vector<std::uint8_t>& out, const Value& v) {
  switch (v.kind) {
    case kBool:
    case kByte: out.push_back(static_cast<std::uint8_t>(v.word)); break;
    case kTime:
      put32(out, v.word);
      put32(out, v.second);
      break;
    case kString: putString(out, v.text); break;
    default: put32(out, v.word); break;
  }
}

// Reads one value at `at` and moves `at` past it. On false the value and `at` may be partly
// changed, so neither is to be used.
bool takeValue(const std::vector<std::uint8_t>& in, std::size_t& at, std::uint8_t kind, Value* v) {
  v->kind = kind;
  switch (kind) {
    case kBool:
    case kByte:
      if (at + 1 > in.size()) return false;
      v->word = in[at++];
      return true;
    case kTime:
      if (at + 8 > in.size()) return false;
      v->word = be::get32(&in[at]);
      v->second = be::get32(&in[at + 4]);
      at += 8;
      return true;
    case kString: {
      v->text.clear();
      while (at < in.size() && in[at] != 0) v->text += static_cast<char>(in[at++]);
      // The text ran to the end of the data without its zero byte, so it may be cut short.
      if (at >= in.size()) return false;
      ++at;
      return true;
    }
    default:
      if (at + 4 > in.size()) return false;
      v->word = be::get32(&in[at]);
      at += 4;
      return true;
  }
}

// Sends one message and waits for its reply. Without a reply that can be used it returns nothing
// and leaves the reason in failure_.
std::optional<Reply> Client::exchange(std::uint8_t channel, const std::vector<std::uint8_t>& payload) {
  // Set in advance, so every early exit has a reason; the exits below that know better replace it.
  failure_ = kConnectionFailed;
  // Refused before a byte is sent. The limit also makes the cast of the length to 16 bits
  // lossless.
  if (payload.empty() || payload.size() > kMaxRequest) return std::nullopt;
  std::vector<std::uint8_t> message{channel};
  put16(message, static_cast<std::uint16_t>(payload.size()));
  message.insert(message.end(), payload.begin(), payload.end());
  const auto lost = [this]() -> std::optional<Reply> {
    if (link_.timedOut()) failure_ = kNoAnswer;
    return std::nullopt;
  };
  if (!link_.send(message.data(), message.size())) return lost();
  std::uint8_t header[kHeader];
  if (!link_.receive(header, kHeader)) return lost();
  Reply r;
  r.channel = header[0];
  r.payload.resize(be::get16(&header[1]));
  // The payload is taken off the stream before the channel is judged; otherwise the next exchange
  // would read its bytes as a header.
  if (!r.payload.empty() && !link_.receive(r.payload.data(), r.payload.size())) return lost();
  // The controller refuses a message with a header alone on the error channel (0xC0 .. 0xF0 ORed
  // with the message's channel); a reply without its status byte would read as accepted.
  if (r.channel != channel) {
    // Both top bits set mark a refusal: on channel 1 a reply on 0xC1 is a channel error, one on 2
    // is merely the wrong channel.
    failure_ = (r.channel & 0xC0) == 0xC0 ? kChannelError : kNoStatus;
    return std::nullopt;
  }
  if (r.payload.empty()) {
    failure_ = kNoStatus;
    return std::nullopt;
  }
  r.status = r.payload[0];
  r.data.assign(r.payload.begin() + 1, r.payload.end());
  return r;
}

bool Client::connect() {
  const auto r = exchange(0, {0});
  if (!r) return false;
  // Compares the whole payload, the status byte in front included, so a reply of another length or
  // content fails too.
  if (r->payload == std::vector<std::uint8_t>{0x04, 0x00, 0x10, 0x00}) return true;
  failure_ = kMalformedReply;
  return false;
}

int Client::ping() {
  const auto r = request({0x00});
  return r ? r->status : failure_;
}

// Returns 0 with the level granted, or a status for loginStatusText; `level` may be null and is
// untouched on failure.
int Client::login(const std::string& user, const std::string& password, std::uint8_t* level) {
  std::vector<std::uint8_t> p{0x61};
  putString(p, user);
  putString(p, password);
  const auto r = request(p);
  if (!r) return failure_;
  if (r->status != 0) return r->status;
  if (r->data.empty()) return kMalformedReply;
  if (level != nullptr) *level = r->data[0];
  return 0;
}

int Client::handleOf(const std::string& specialName, std::uint32_t* handle) {
  std::vector<std::uint8_t> p{0x20};
  putString(p, specialName);
  const auto r = request(p);
  if (!r) return failure_;
  if (r->status != 0) return r->status;
  // The handle, its first attribute and its value kind.
  if (r->data.size() < 6) return kMalformedReply;
  *handle = be::get32(r->data.data());
  return 0;
}

// The kind comes from the handle, not from the reply. A refusal is returned as its status and
// leaves `value` as it was.
int Client::read(std::uint32_t handle, Value* value) {
  std::vector<std::uint8_t> p{0x23};
  put32(p, handle);
  const auto r = request(p);
  if (!r) return failure_;
  std::size_t at = 0;
  // The status is tested first because a refused read need not carry data, which would otherwise
  // pass for a malformed reply.
  if (r->status == 0 && !takeValue(r->data, at, kindOfHandle(handle), value)) return kMalformedReply;
  return r->status;
}

// The value's kind goes out with it, so it has to suit the handle.
int Client::write(std::uint32_t handle, const Value& value) {
  std::vector<std::uint8_t> p{0x25};
  put32(p, handle);
  p.push_back(value.kind);
  putValue(p, value);
  const auto r = request(p);
  return r ? r->status : failure_;
}

// Fetches the list in pages, each starting at the number of items held so far. The status kNoData
// ends it, so an empty list is a success with no items.
int Client::readList(std::uint32_t handle, std::vector<ListItem>* items) {
  constexpr std::uint8_t kNoData = 2;
  constexpr std::size_t kItemBytes = 10;
  items->clear();
  for (;;) {
    std::vector<std::uint8_t> p{0x24};
    put32(p, handle);
    put16(p, static_cast<std::uint16_t>(items->size()));
    put16(p, 0);  // as many as the reply holds
    const auto r = request(p);
    if (!r) return failure_;
    if (r->status == kNoData) return 0;
    if (r->status != 0) return r->status;
    // An accepted page without one whole item would leave the start index unchanged and repeat the
    // same request for ever.
    if (r->data.size() < kItemBytes) return kMalformedReply;
    // A cut item at the end of a page is dropped here and comes again as the first of the next
    // page.
    for (std::size_t at = 0; at + kItemBytes <= r->data.size(); at += kItemBytes) {
      const std::uint8_t* b = &r->data[at];
      items->push_back({static_cast<std::uint16_t>(b[0] << 8 | b[1]),
                        static_cast<std::uint32_t>(b[2]) << 24 | static_cast<std::uint32_t>(b[3]) << 16 |
                            static_cast<std::uint32_t>(b[4]) << 8 | b[5],
                        static_cast<std::uint32_t>(b[6]) << 24 | static_cast<std::uint32_t>(b[7]) << 16 |
                            static_cast<std::uint32_t>(b[8]) << 8 | b[9]});
    }
  }
}

// Status 0 tells that the request was taken, not that the values are stored; applySettings reads
// them back for that reason.
int Client::save() {
  const auto r = request({0x26});
  return r ? r->status : failure_;
}

// `code` is itself the request byte, and the reply is a zero-ended text.
int Client::identifier(std::uint8_t code, std::string* text) {
  const auto r = request({code});
  if (!r) return failure_;
  if (r->status == 0) {
    Value v;
    std::size_t at = 0;
    if (!takeValue(r->data, at, kString, &v)) return kMalformedReply;
    *text = v.text;
  }
  return r->status;
}

int Client::definition(std::vector<std::uint8_t>* bytes) {
  // Offset 0 and length 0 ask for the size alone, which is the first word of the answer.
  std::vector<std::uint8_t> query{0x2B};
  put32(query, kSidHandle);
  put32(query, 0);
  put32(query, 0);
  const auto size = request(query);
  if (!size) return failure_;
  if (size->status != 0) return size->status;
  if (size->data.size() < 8) return kMalformedReply;
  const std::uint32_t total = be::get32(size->data.data());
  bytes->clear();
  // Asks for all that is left and takes what comes: of 100000 bytes, after a reply of 60000, the
  // next request has offset 60000 and length 40000.
  while (bytes->size() < total) {
    std::vector<std::uint8_t> p{0x2B};
    put32(p, kSidHandle);
    put32(p, static_cast<std::uint32_t>(bytes->size()));
    put32(p, total - static_cast<std::uint32_t>(bytes->size()));
    const auto r = request(p);
    if (!r) return failure_;
    if (r->status != 0) return r->status;
    // Without progress the loop would not end.
    if (r->data.empty()) return kMalformedReply;
    bytes->insert(bytes->end(), r->data.begin(), r->data.end());
  }
  return 0;
}

// The whole text must be a value of the kind. `v` is reset first and may hold a refused value when
// the result is false.
bool parseValue(std::uint8_t kind, const std::string& text, Value* v) {
  *v = {};
  v->kind = kind;
  switch (kind) {
    case kBool:
      if (text != "0" && text != "1") return false;
      v->word = text == "1" ? 1 : 0;
      return true;
    case kReal: {
      // strtof skips leading blanks, and an empty text would pass the end test below, so both are
      // refused here.
      if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) return false;
      char* end = nullptr;
      const float f = std::strtof(text.c_str(), &end);
      *v = Value::real(f);
      // The end test refuses trailing characters; isfinite refuses "inf", "nan" and numbers too
      // large for a float, such as 1e99.
      return end == text.c_str() + text.size() && std::isfinite(f);
    }
    case kTime: {
      std::int64_t s = 0;
      // Whole seconds alone. The digit test refuses a sign, which decimal() would let through in
      // "+5" or "-0".
      if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0 ||
          !decimal(text, 0, UINT32_MAX, &s))
        return false;
      v->word = static_cast<std::uint32_t>(s);
      return true;
    }
    case kString:
      v->text = text;
      return text.size() <= kTextBytes && text.find('\0') == std::string::npos;
    default: {
      // A word of the controller's is unsigned; every other number a signed 32-bit integer.
      std::int64_t i = 0;
      // -1 is refused for a kWord and becomes 0xFFFFFFFF for a signed kind.
      if (!decimal(text, kind == kWord ? 0 : INT32_MIN, kind == kWord ? UINT32_MAX : INT32_MAX, &i)) return false;
      v->word = static_cast<std::uint32_t>(i);
      return true;
    }
  }
}

// Takes the range from the unsigned kind but sends the integer kind: for an unsigned item
// 4000000000 is accepted and goes out as a kInt with the same 32 bits.
bool parseItemValue(std::uint8_t kind, bool unsignedWord, const std::string& text, Value* v) {
  if (!unsignedWord || kind != kInt) return parseValue(kind, text, v);
  if (!parseValue(kWord, text, v)) return false;
  v->kind = kInt;
  return true;
}

bool gunzip(const std::vector<std::uint8_t>& in, std::string& out) {
  z_stream zs{};
  // The largest window, with 16 added to make zlib expect a gzip header and trailer.
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  char chunk[65536];
  int result = Z_OK;
  out.clear();
  while (result == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    result = inflate(&zs, Z_NO_FLUSH);
    // avail_out is what inflate left unused, so the difference is what it produced.
    out.append(chunk, sizeof chunk - zs.avail_out);
    if (result == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  inflateEnd(&zs);
  // Cut input ends in another result. Z_STREAM_END comes once the trailer's checksum and length
  // have matched.
  return result == Z_STREAM_END;
}

// Scans from tag to tag rather than building a tree, and keeps the open namespaces in `path`. On
// false `out` may be partly filled.
bool parseDefinition(const std::string& xml, Catalog& out, std::string* error) {
  static const std::pair<const char*, std::uint8_t> kTypes[] = {
      {"Boolean", kBool}, {"Integer", kInt}, {"Float", kReal}, {"QMTime", kTime}, {"String", kString}};
  out = {};
  std::vector<std::string> path;
  std::string pendingItem, pendingList;
  // The data item being read (from its start tag to its end), its name once its handle has
  // registered it, and the limit whose constant comes next.
  bool inItem = false;
  std::uint8_t itemKind = 0;
  bool itemWritable = false;
  bool itemUnsigned = false;
  std::string itemName;
  std::string* limit = nullptr;
  // A level that is no number would let the tool pass what the controller refuses.
  const auto level = [&](const std::string& tag, int* to) {
    std::int64_t n = 0;
    const std::string text = attribute(tag, "Level");
    if (!decimal(text, INT32_MIN, INT32_MAX, &n)) {
      if (error) *error = "a security level that is no number: \"" + text + "\"";
      return false;
    }
    *to = static_cast<int>(n);
    return true;
  };
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const auto end = xml.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = xml.substr(at, end - at + 1);
    const bool closing = tag.size() > 1 && tag[1] == '/';
    const bool empty = tag.size() > 2 && tag[tag.size() - 2] == '/';
    auto is = [&](const char* name) {
      const std::size_t n = std::strlen(name);
      const std::size_t from = closing ? 2 : 1;
      // The character after the name must end it, so a tag whose name merely begins with "Minimum"
      // does not match.
      return tag.compare(from, n, name) == 0 && (tag[from + n] == ' ' || tag[from + n] == '>' || tag[from + n] == '/');
    };
    if (is("ServiceInterfaceDefinition") && !closing) {
      out.identifier = unescape(attribute(tag, "Identifier"));
    } else if (is("Command") && !closing && unescape(attribute(tag, "Name")) == "Save Values") {
      if (!level(tag, &out.saveLevel)) return false;
    } else if (is("Namespace")) {
      // An empty namespace tag has no closing tag to undo it, so it is not pushed.
      if (closing) {
        if (!path.empty()) path.pop_back();
      } else if (!empty) {
        path.push_back(unescape(attribute(tag, "Name")));
      }
    } else if (is("DataItem")) {
      inItem = !closing && !empty;
      limit = nullptr;
      itemName.clear();
      // Kind and sign are reset here, so an item without a type does not inherit the one before.
      if (!closing) {
        pendingItem = unescape(attribute(tag, "Name"));
        itemKind = 0;
        itemUnsigned = false;
        itemWritable = !attribute(tag, "Access").empty();
      }
    } else if (is("EventStatus") && !closing) {
      pendingList = unescape(attribute(tag, "Name"));
    } else if (is("Quenport") && !closing && (!pendingItem.empty() || !pendingList.empty())) {
      // A list's own handle comes first; its state counter's follows and is a data item's too.
      const std::string handleText = attribute(tag, "Handle");
      char* last = nullptr;
      const unsigned long handle = std::strtoul(handleText.c_str(), &last, 10);
      // strtoul accepts blanks and signs, hence the digit test. The upper bound matters where
      // unsigned long has 64 bits.
      if (handleText.empty() || std::isdigit(static_cast<unsigned char>(handleText[0])) == 0 || *last != '\0' ||
          handle > UINT32_MAX) {
        if (error) *error = "a handle that is no number: \"" + handleText + "\"";
        return false;
      }
      std::string name;
      // Joins the open namespaces with points: item C within A and B becomes A.B.C.
      for (const std::string& p : path) name += p + ".";
      if (pendingItem.empty()) {
        out.lists[name + pendingList] = static_cast<std::uint32_t>(handle);
      } else {
        itemName = name + pendingItem;
        out.handles[itemName] = static_cast<std::uint32_t>(handle);
        // Kind, sign and access are copied as read so far, so a type tag after the handle would no
        // longer reach the item. The limits and the write level are filled in later through
        // itemName.
        out.items[itemName] = {static_cast<std::uint32_t>(handle), itemKind, itemWritable, itemUnsigned, {}, {}, 0};
      }
      // Clearing both names makes a further handle without a new name count for nothing.
      pendingItem.clear();
      pendingList.clear();
    } else if (inItem && !closing) {
      for (const auto& [type, kind] : kTypes)
        if (is(type)) itemKind = kind;
      if (is("Integer")) itemUnsigned = attribute(tag, "IsSigned") == "false";
      if (!itemName.empty() && is("Security") && attribute(tag, "Operation") == "Write" &&
          !level(tag, &out.items[itemName].writeLevel))
        return false;
      if (!itemName.empty() && (is("Minimum") || is("Maximum")))
        limit = is("Minimum") ? &out.items[itemName].minimum : &out.items[itemName].maximum;
      if (limit != nullptr && is("Constant")) {
        // The constant is the text between this tag and the next one.
        const auto text = xml.find('<', end);
        *limit = unescape(xml.substr(end + 1, text == std::string::npos ? 0 : text - end - 1));
        // Each limit takes one constant; a later one must not overwrite it.
        limit = nullptr;
      }
    }
  }
  if (out.identifier.empty()) {
    if (error) *error = "not a service interface definition";
    return false;
  }
  return true;
}

const Catalog* Client::catalog() {
  // Kept after the first success, so the pointer stays good as long as the client does. A failure
  // is not kept, and the next call fetches again.
  if (catalog_) return &*catalog_;
  std::vector<std::uint8_t> zipped;
  std::string xml;
  Catalog c;
  // The definition's own status when it was refused; one that does not unpack or parse is as
  // malformed as a short reply.
  const int s = definition(&zipped);
  if (s != 0) {
    failure_ = s;
    return nullptr;
  }
  if (!gunzip(zipped, xml) || !parseDefinition(xml, c, nullptr)) {
    failure_ = kMalformedReply;
    return nullptr;
  }
  catalog_ = std::move(c);
  return &*catalog_;
}

int Client::readByName(const std::string& name, Value* value) {
  const Catalog* c = catalog();
  if (c == nullptr) return failure_;
  const auto it = c->handles.find(name);
  // Told without asking the controller: the name is missing from the definition.
  if (it == c->handles.end()) return kNoSuchName;
  const int s = read(it->second, value);
  const auto item = c->items.find(name);
  // An address the controller keeps unsigned is shown as such, not as a negative number.
  if (s == 0 && value->kind == kInt && item != c->items.end() && item->second.unsignedWord) value->kind = kWord;
  return s;
}

// Sends the value with the kind the caller gave it; the item's limits and write level are not
// checked here but left to the controller.
int Client::writeByName(const std::string& name, const Value& value) {
  const Catalog* c = catalog();
  if (c == nullptr) return failure_;
  const auto it = c->handles.find(name);
  if (it == c->handles.end()) return kNoSuchName;
  return write(it->second, value);
}

}  // namespace svc
