// The service tool's side of the service protocol over TCP: connect, requests and their replies,
// logins, values by handle and by name, and the service interface definition.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace svc {

// A byte stream to the controller.
class Link {
 public:
  virtual ~Link() = default;
  virtual bool send(const std::uint8_t* data, std::size_t length) = 0;
  // Reads exactly `length` bytes; false when the stream ended or failed first.
  virtual bool receive(std::uint8_t* data, std::size_t length) = 0;
  // True when the last send or receive failed because the peer let its time limit pass.
  virtual bool timedOut() const { return false; }
};

// How long the tool waits for the controller to take a request or to answer it: far beyond its
// slowest answer (a sign-in's password check at the costliest hash an accounts file may name).
constexpr int kAnswerSeconds = 60;

// A link over a host TCP socket.
class SocketLink : public Link {
 public:
  SocketLink() = default;
  ~SocketLink() override;
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;
  bool open(const std::string& host, int port, std::string* error);
  bool send(const std::uint8_t* data, std::size_t length) override;
  bool receive(std::uint8_t* data, std::size_t length) override;
  bool timedOut() const override { return timedOut_; }

 private:
  int fd_ = -1;
  bool timedOut_ = false;
};

// Value kinds on the wire.
enum Kind : std::uint8_t { kBool = 1, kByte = 2, kInt = 4, kReal = 32, kTime = 64, kWord = 66, kString = 80, kHash = 84 };

struct Value {
  std::uint8_t kind = kInt;
  std::uint32_t word = 0;    // boolean, integer, real's bits, seconds, hash
  std::uint32_t second = 0;  // microseconds of a time
  std::string text;          // string

  static Value boolean(bool b) { return {kBool, b ? 1u : 0u, 0, {}}; }
  static Value integer(std::int32_t i) { return {kInt, static_cast<std::uint32_t>(i), 0, {}}; }
  static Value real(float f);
  static Value time(std::uint32_t s, std::uint32_t us) { return {kTime, s, us, {}}; }
  static Value string(std::string s) { return {kString, 0, 0, std::move(s)}; }
  float asReal() const;
  std::string toText() const;
};

// Statuses of the tool's own, beside the controller's (0 .. 255).
constexpr int kConnectionFailed = -1;
constexpr int kNoSuchName = -2;
constexpr int kChannelError = -4;  // the controller refused the message: a channel-error header alone
constexpr int kNoStatus = -5;      // a reply on another channel, or one without its status byte
constexpr int kMalformedReply = -6;  // a reply without the data its request answers with
constexpr int kNoAnswer = -7;        // no answer within kAnswerSeconds
// A status as the tool shows it.
const char* statusText(int status);
// A login's answer: there 254 is an unknown account or a wrong password and 2 a disabled account.
const char* loginStatusText(int status);

// The kind a handle's data type travels as.
std::uint8_t kindOfHandle(std::uint32_t handle);

struct Reply {
  std::uint8_t channel = 0;
  std::uint8_t status = 0;           // first payload byte
  std::vector<std::uint8_t> data;    // the payload after the status
  std::vector<std::uint8_t> payload; // the whole payload
};

// What the service interface definition says of one data item.
struct Item {
  std::uint32_t handle = 0;
  std::uint8_t kind = 0;  // from its type element (kBool, kInt, kReal, kTime or kString; 0: another)
  bool writable = false;  // an Access attribute: the tool may write it
  // An integer the controller keeps unsigned (an IP address): read and written from 0 to 2^32 - 1.
  bool unsignedWord = false;
  // The limits' constants as the definition writes them ("" where it gives none).
  std::string minimum, maximum;
  // The session level a write needs (0 where the definition gives none).
  int writeLevel = 0;
};

// The named values of the service interface definition.
struct Catalog {
  std::map<std::string, std::uint32_t> handles;  // full name -> handle
  std::map<std::string, Item> items;             // full name -> what the definition says of it
  std::map<std::string, std::uint32_t> lists;    // latched list "SHEET.BLOCK" -> its handle
  std::string identifier;
  // The session level the save of the tunables needs; -1 where the definition does not say.
  int saveLevel = -1;
};
// One item of a latched list: the entry's code and the time of its event.
struct ListItem {
  std::uint16_t code;
  std::uint32_t seconds, microseconds;
};

// Parses the document's root attributes, the level of the save command, every data item's full
// name, handle, type, access, limits and write level, and every latched list's name and handle.
bool parseDefinition(const std::string& xml, Catalog& out, std::string* error);
// A value of a kind from its text; false for text that is not one: a boolean is 0 or 1, an integer
// decimal within 32 bits, a real a finite number, a time whole seconds, a text at most 38 bytes.
bool parseValue(std::uint8_t kind, const std::string& text, Value* v);
// As parseValue, for an integer the definition gives as unsigned: from 0 to 2^32 - 1, sent as the
// integer its handle names.
bool parseItemValue(std::uint8_t kind, bool unsignedWord, const std::string& text, Value* v);
// A decimal integer that is the whole text, with an optional sign, within [low, high] (bounds of
// 32 bits).
bool decimal(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* out);
// Unpacks a gzip stream.
bool gunzip(const std::vector<std::uint8_t>& in, std::string& out);

class Client {
 public:
  explicit Client(Link& link) : link_(link) {}

  // Sends a message on a channel and reads one reply message: nothing unless it came on that
  // channel with a payload (failure() tells why).
  std::optional<Reply> exchange(std::uint8_t channel, const std::vector<std::uint8_t>& payload);
  // The connect request: true when the controller answered with its buffer sizes (else failure()
  // tells why).
  bool connect();
  std::optional<Reply> request(const std::vector<std::uint8_t>& payload) { return exchange(1, payload); }

  // Status of the request, or one of the tool's own below 0 (failure(), or kMalformedReply for a
  // status 0 without its data); values filled on status 0 only.
  int ping();
  int login(const std::string& user, const std::string& password, std::uint8_t* level);
  int handleOf(const std::string& specialName, std::uint32_t* handle);
  int read(std::uint32_t handle, Value* value);
  int write(std::uint32_t handle, const Value& value);
  int save();
  int identifier(std::uint8_t code, std::string* text);
  int definition(std::vector<std::uint8_t>* bytes);  // the compressed definition, whole
  // Every item of a latched list, in as many requests as needed (an empty list has none).
  int readList(std::uint32_t handle, std::vector<ListItem>* items);

  // By name, through the catalog of the definition, fetched on first use (catalog() gives nullptr
  // when it cannot be had, and failure() why).
  int readByName(const std::string& name, Value* value);
  int writeByName(const std::string& name, const Value& value);
  const Catalog* catalog();

  // Why the last exchange brought no reply (kConnectionFailed, kNoAnswer, kChannelError or kNoStatus), why
  // catalog() brought none (also the definition's status or kMalformedReply), or kMalformedReply
  // after a connect answered with other buffer sizes.
  int failure() const { return failure_; }

 private:
  Link& link_;
  int failure_ = kConnectionFailed;
  std::optional<Catalog> catalog_;
};

// Request encoding helpers.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v);
void put32(std::vector<std::uint8_t>& out, std::uint32_t v);
void putString(std::vector<std::uint8_t>& out, const std::string& s);
void putValue(std::vector<std::uint8_t>& out, const Value& v);
// Decodes one value of a kind at `at`; false when the data is too short.
bool takeValue(const std::vector<std::uint8_t>& in, std::size_t& at, std::uint8_t kind, Value* v);

}  // namespace svc
