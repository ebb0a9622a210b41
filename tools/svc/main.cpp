// svc: the service tool on the command line. Several commands share one connection and one login:
// the controller holds eight connections and frees a closed one only once it has idled, so a tool
// that connected once per command would soon be refused.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/accounts.h"
#include "tools/svc/apply.h"
#include "tools/svc/client.h"
#include "tools/svc/settings.h"

namespace {

using Words = std::vector<std::string>;

// Help asked for is the command's output; after a mistake it is a diagnostic, beside the error.
int usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: svc [--host HOST] [--port PORT] [--user NAME] COMMAND [';' COMMAND]...\n"
               "       svc [--host HOST] [--port PORT] [--user NAME] run FILE|-\n"
               "       svc account NAME LEVEL\n"
               "commands:\n"
               "  ping               connect and ping\n"
               "  read NAME...       values by full name (\"_CONTROL_TIME\" too)\n"
               "  write NAME VALUE   a value by full name: booleans 0/1, decimal integers, reals, times in\n"
               "                     whole seconds, texts (at most 38 bytes)\n"
               "  list NAME          the items of a latched list (\"SHEET.BLOCK\", \"SHEET.INSTANCE.BLOCK\" inside a\n"
               "                     user block): code, seconds.microseconds\n"
               "  save               save the tunables\n"
               "  ids                the protocol, application, control, product, system and config identifiers\n"
               "  sid FILE           the service interface definition, unpacked into FILE\n"
               "  pause SECONDS      wait so long (at most 20 s, within the controller's idle limit)\n"
               "                     between two commands, as a momentary command needs: write 1, pause, write 0\n"
               "  apply FILE         a settings file of FULL.NAME VALUE lines: every line checked first, then\n"
               "                     written in configuration mode, saved, and configuration mode left\n"
               "  account NAME LEVEL the account line of a settings file for NAME (password on stdin)\n"
               "Several commands run over one connection and one login: on the command line separated by a\n"
               "lone ';' (quoted for the shell: \\; or ';'), or one a line of FILE, or of standard input (-),\n"
               "where each runs as its line arrives and its output is flushed. In a file, blanks separate\n"
               "words, \"double quotes\" hold a text with blanks (\\\" and \\\\ inside), and a word beginning\n"
               "with # begins a comment. The first command that fails ends the run with its error.\n"
               "With --user the password comes from SVC_PASSWORD or the first line of standard input, never\n"
               "from the command line; with run - it must come from SVC_PASSWORD.\n");
  return asked ? 0 : 2;
}

// The whole usage would hide which word was wrong: name it and say what it should be.
int badArgument(const char* what, const std::string& text, const std::string& should) {
  std::fprintf(stderr, "svc: bad %s '%s': %s\n", what, text.c_str(), should.c_str());
  return 2;
}

// The terminal's settings from before the password prompt, for a signal that ends the tool while
// the password is typed unseen: the shell would go on without echo.
termios shownTerminal{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

void restoreTerminalAndEnd(int sig) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &shownTerminal);
  // The handler was reset as it was entered: once it returns, the signal ends the tool as before.
  ::raise(sig);
}

// The password, or nothing when standard input ended before a line.
std::optional<std::string> password() {
  if (const char* p = std::getenv("SVC_PASSWORD")) return p;
  // Typed at a terminal, the password is not shown.
  const bool terminal = ::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &shownTerminal) == 0;
  struct sigaction before[std::size(kEndingSignals)];
  bool caught[std::size(kEndingSignals)] = {};
  if (terminal) {
    struct sigaction restore {};
    restore.sa_handler = restoreTerminalAndEnd;
    restore.sa_flags = SA_RESETHAND;
    sigemptyset(&restore.sa_mask);
    // A signal the caller ignores (nohup, trap '' INT) stays ignored at the prompt as well.
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k)
      caught[k] = ::sigaction(kEndingSignals[k], nullptr, &before[k]) == 0 && before[k].sa_handler != SIG_IGN &&
                  ::sigaction(kEndingSignals[k], &restore, nullptr) == 0;
    termios quiet = shownTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::fprintf(stderr, "password: ");
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &shownTerminal);
    for (std::size_t k = 0; k < std::size(kEndingSignals); ++k)
      if (caught[k]) ::sigaction(kEndingSignals[k], &before[k], nullptr);
    std::fprintf(stderr, "\n");
  }
  if (!read) return std::nullopt;
  return line;
}

std::string longPasswordRefusal() {
  return "the controller takes a password of at most " + std::to_string(vx::kLongestAccountPassword) + " bytes";
}

// A command's status once what it printed has reached standard output: an account line or a value
// lost to a full disk must not pass as done, and a run stops at that command.
int outputWritten(int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  const int why = errno;
  std::fprintf(stderr, "svc: cannot write standard output%s%s\n", why != 0 ? ": " : "",
               why != 0 ? std::strerror(why) : "");
  return status != 0 ? status : 1;
}

// The commands a run may hold, with their arguments.
constexpr struct {
  const char* name;
  std::size_t least, most;
  const char* arguments;
} kCommands[] = {
    {"ping", 0, 0, ""},         {"read", 1, SIZE_MAX, " NAME..."}, {"write", 2, 2, " NAME VALUE"},
    {"list", 1, 1, " NAME"},    {"save", 0, 0, ""},                {"ids", 0, 0, ""},
    {"sid", 1, 1, " FILE"},     {"apply", 1, 1, " FILE"},        {"pause", 1, 1, " SECONDS"},
};

// The longest pause: the connection stays well inside the controller's idle limit of 22 s.
constexpr double kLongestPause = 20.0;

// The seconds of a pause, or a negative number for a text that is none.
double pauseSeconds(const std::string& text) {
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(s >= 0.0 && s <= kLongestPause)) return -1.0;
  return s;
}

// Why a command cannot run, or "" when it is well formed.
std::string malformed(const Words& command) {
  for (const auto& c : kCommands) {
    if (command[0] != c.name) continue;
    const std::size_t n = command.size() - 1;
    if (n < c.least || n > c.most) return std::string("usage: ") + c.name + c.arguments;
    if (command[0] == "pause" && pauseSeconds(command[1]) < 0.0)
      return "pause: \"" + command[1] + "\" is no number of seconds from 0 to 20";
    return "";
  }
  return "no command \"" + command[0] + "\"";
}

// A command and where it came from, for its errors ("" when it is the only one on the command
// line, "command 3: ", "FILE:7: ").
struct Command {
  Words words;
  std::string where;
};

// The connection to the controller and its login; after a restart of the controller's application
// has ended them, new ones in their place.
class Session {
 public:
  Session(const std::string& host, int port, const std::string& user) : host_(host), port_(port), user_(user) {}

  // Unreached: the connection failed, or ended before the controller answered, as while its
  // service starts anew; Failed: anything else, an answered refusal above all.
  enum class Opened { Yes, Unreached, Failed };

  // Connects, and logs in where there is a user (the password asked for once the first connection
  // stands). Why it failed goes to `why`, or else to standard error.
  Opened open(std::string* why = nullptr) {
    auto link = std::make_unique<svc::SocketLink>();
    std::string error;
    if (!link->open(host_, port_, &error)) return failed(Opened::Unreached, error, why);
    auto client = std::make_unique<svc::Client>(*link);
    if (!client->connect()) {
      // The connection stood, but ended before the controller's first reply: it resets one it has
      // no slot for, and holds a closed one's slot until that has idled out.
      if (client->failure() == svc::kConnectionFailed)
        return failed(Opened::Unreached,
                      "connect: the connection was closed before any answer (is this the controller's service "
                      "port?); its eight service connections may all be in use (each is freed 22 s after its "
                      "last use)",
                      why);
      return failed(client->failure(), "connect", svc::statusText(client->failure()), why);
    }
    if (!user_.empty()) {
      std::uint8_t level = 0;
      if (!password_) password_ = password().value_or("");
      if (password_->size() > vx::kLongestAccountPassword)
        return failed(Opened::Failed, "login: " + longPasswordRefusal(), why);
      const int s = client->login(user_, *password_, &level);
      if (s != 0) return failed(s, "login", svc::loginStatusText(s), why);
      if (why == nullptr) std::fprintf(stderr, "svc: logged in at level %u\n", level);
      level_ = level;
    }
    // The old client goes before the link it reads.
    client_ = std::move(client);
    link_ = std::move(link);
    return Opened::Yes;
  }

  // The controller again once its application has started anew, tried for as long as the tool
  // waits for an answer while its service is not yet there; nullptr, with why, when it did not
  // come back or refused. A refused login is not tried again: each would cost the controller a
  // password check and hold one of its few connections until it idles out.
  svc::Client* reopen(std::string* why) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(svc::kAnswerSeconds);
    for (;;) {
      std::string error;
      const Opened o = open(&error);
      if (o == Opened::Yes) return client_.get();
      if (o == Opened::Failed) {
        *why = "the new connection after the restart failed: " + error;
        return nullptr;
      }
      if (std::chrono::steady_clock::now() >= end) {
        *why = "the controller took no connection within " + std::to_string(svc::kAnswerSeconds) +
               " s of its restart (" + error + ")";
        return nullptr;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }

  svc::Client& client() { return *client_; }
  // The session level the login answered; 0 without a user.
  int level() const { return level_; }

 private:
  static Opened failed(Opened o, const std::string& error, std::string* why) {
    if (why != nullptr) *why = error;
    else std::fprintf(stderr, "svc: %s\n", error.c_str());
    return o;
  }
  static Opened failed(int status, const char* step, const char* text, std::string* why) {
    return failed(status == svc::kConnectionFailed ? Opened::Unreached : Opened::Failed,
                  std::string(step) + ": " + text + " (" + std::to_string(status) + ")", why);
  }

  std::string host_;
  int port_;
  std::string user_;
  std::optional<std::string> password_;
  int level_ = 0;
  std::unique_ptr<svc::SocketLink> link_;
  std::unique_ptr<svc::Client> client_;
};

class Runner {
 public:
  explicit Runner(Session& session) : session_(session) {}

  // 0, or 1 once the failure has been told.
  int run(const Command& c) {
    where_ = c.where;
    const Words& w = c.words;
    const Words args(w.begin() + 1, w.end());
    int s = 0;
    if (w[0] == "ping") {
      s = client().ping();
      if (s != 0) return fail("ping", s);
      std::printf("ok\n");
    } else if (w[0] == "read") {
      for (const std::string& name : args)
        if (read(name) != 0) return 1;
    } else if (w[0] == "write" || w[0] == "list") {
      const svc::Catalog* catalog = client().catalog();
      if (catalog == nullptr) return fail("service interface definition", client().failure());
      const auto& names = w[0] == "write" ? catalog->handles : catalog->lists;
      const auto it = names.find(args[0]);
      if (it == names.end()) return fail(args[0], svc::kNoSuchName);
      const auto item = catalog->items.find(args[0]);
      const bool unsignedWord = item != catalog->items.end() && item->second.unsignedWord;
      if (w[0] == "write") {
        // A value the tool cannot send is refused in the words apply uses for it.
        const std::uint8_t kind = svc::kindOfHandle(it->second);
        svc::Value v;
        if (!svc::parseItemValue(kind, unsignedWord, args[1], &v))
          return failWith(args[0] + ": " + svc::notAValue(kind, unsignedWord, args[1]));
        s = client().write(it->second, v);
      } else {
        s = list(it->second);
      }
      if (s != 0) return fail(args[0], s);
    } else if (w[0] == "save") {
      s = client().save();
      if (s != 0) return fail("save", s);
    } else if (w[0] == "ids") {
      return ids();
    } else if (w[0] == "sid") {
      return sid(args[0]);
    } else if (w[0] == "apply") {
      return svc::applySettings(client(), session_.level(), args[0], where_,
                                [this](std::string* why) { return session_.reopen(why); });
    } else if (w[0] == "pause") {
      std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds(args[0])));
    }
    return 0;
  }

 private:
  int fail(const std::string& what, int status) {
    std::fprintf(stderr, "svc: %s%s: %s (%d)\n", where_.c_str(), what.c_str(), svc::statusText(status), status);
    return 1;
  }
  int failWith(const std::string& text) {
    std::fprintf(stderr, "svc: %s%s\n", where_.c_str(), text.c_str());
    return 1;
  }

  int read(const std::string& name) {
    svc::Value v;
    int s;
    if (name == "_CONTROL_TIME") {
      std::uint32_t handle = 0;
      s = client().handleOf(name, &handle);
      if (s == 0) s = client().read(handle, &v);
    } else {
      s = client().readByName(name, &v);
    }
    if (s != 0) return fail(name, s);
    std::printf("%s = %s\n", name.c_str(), v.toText().c_str());
    return 0;
  }

  int list(std::uint32_t handle) {
    std::vector<svc::ListItem> items;
    const int s = client().readList(handle, &items);
    if (s == 0)
      for (const svc::ListItem& item : items)
        std::printf("%u %u.%06u\n", static_cast<unsigned>(item.code), item.seconds, item.microseconds);
    return s;
  }

  // Every identifier, a refusal of the controller's (a level too low, one not supported) in its
  // place; one that failed here (the connection, a malformed reply) fails the command once all
  // are shown, told as every command tells its failure, so that a run names the line it stops at.
  int ids() {
    static const struct {
      std::uint8_t code;
      const char* name;
    } kIds[] = {{0x50, "protocol"}, {0x54, "application"}, {0x52, "control"},
                {0x57, "product"},  {0x51, "system"},      {0x55, "configuration"}};
    const char* failedName = nullptr;
    int failed = 0;
    for (const auto& id : kIds) {
      std::string text;
      const int s = client().identifier(id.code, &text);
      if (s == 0) std::printf("%s: %s\n", id.name, text.c_str());
      else std::printf("%s: (%s)\n", id.name, svc::statusText(s));
      if (s < 0 && failedName == nullptr) {
        failedName = id.name;
        failed = s;
      }
    }
    if (failedName == nullptr) return 0;
    std::fflush(stdout);  // the identifiers before the failure, where both go to one place
    return fail(std::string(failedName) + " identifier", failed);
  }

  int sid(const std::string& file) {
    std::vector<std::uint8_t> zipped;
    const int s = client().definition(&zipped);
    if (s != 0) return fail("service interface definition", s);
    std::string xml;
    if (!svc::gunzip(zipped, xml)) return failWith("the definition does not unpack");
    std::ofstream out(file, std::ios::binary);
    out << xml;
    // What the stream still holds goes out at the close, and may fail there.
    out.close();
    if (!out) return failWith("cannot write " + file);
    return 0;
  }

  svc::Client& client() { return session_.client(); }

  Session& session_;
  std::string where_;
};

// The commands of a file's lines; false once a line has been refused (told).
bool commandsOfFile(const std::string& path, std::vector<Command>* out) {
  std::string text;
  if (!svc::readFile(path, &text)) {
    std::fprintf(stderr, "svc: cannot read %s\n", path.c_str());
    return false;
  }
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    Command c{{}, path + ":" + std::to_string(number) + ": "};
    std::string error;
    if (!svc::splitWords(line, &c.words, &error)) {
      std::fprintf(stderr, "svc: %s%s\n", c.where.c_str(), error.c_str());
      return false;
    }
    if (!c.words.empty()) out->push_back(std::move(c));
  }
  return true;
}

// A command that may not run is told with where it came from.
bool wellFormed(const Command& c) {
  const std::string why = malformed(c.words);
  if (why.empty()) return true;
  std::fprintf(stderr, "svc: %s%s\n", c.where.c_str(), why.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", user;
  int port = 666;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return outputWritten(usage(true));
    if (i + 1 >= argc) return usage();
    if (a == "--host") host = argv[++i];
    else if (a == "--port") {
      // A mistyped port must not pass as 0.
      std::int64_t n = 0;
      if (!svc::decimal(argv[++i], 1, 65535, &n))
        return badArgument("port", argv[i], "a port is a whole number from 1 to 65535");
      port = static_cast<int>(n);
    }
    else if (a == "--user") user = argv[++i];
    else return usage();
  }
  const Words args(argv + i, argv + argc);
  if (args.empty()) return usage();

  if (args[0] == "account") {
    // A mistyped level must not pass as 0; a negative one is a disabled account.
    std::int64_t level = 0;
    if (args.size() != 3) return usage();
    if (!svc::decimal(args[2], INT32_MIN, INT32_MAX, &level))
      return badArgument("level", args[2],
                         "a level is a whole number, at most " + std::to_string(vx::kHighestAccountLevel) +
                             " (a negative one disables the account)");
    if (const std::string why = vx::accountLevelRefusal(static_cast<int>(level)); !why.empty()) {
      std::fprintf(stderr, "svc: %s\n", why.c_str());
      return 2;
    }
    if (const std::string why = vx::accountNameRefusal(args[1]); !why.empty()) {
      std::fprintf(stderr, "svc: %s\n", why.c_str());
      return 2;
    }
    // A line for no password, or for the empty one, would let anyone sign in with that account.
    const std::optional<std::string> typed = password();
    if (!typed) {
      std::fprintf(stderr, "svc: no password: standard input ended before a line; no account line made\n");
      return 1;
    }
    if (typed->empty()) {
      std::fprintf(stderr, "svc: the password is empty, and an account with an empty password is no account; no "
                           "account line made\n");
      return 1;
    }
    // A longer one would make a line no sign-in could ever match.
    if (typed->size() > vx::kLongestAccountPassword) {
      std::fprintf(stderr, "svc: %s; no account line made\n", longPasswordRefusal().c_str());
      return 1;
    }
    const std::string line = vx::accountLine(args[1], static_cast<int>(level), *typed);
    if (line.empty()) {
      std::fprintf(stderr, "svc: the password could not be hashed\n");
      return 1;
    }
    std::printf("%s\n", line.c_str());
    return outputWritten(0);
  }

  // The commands: from the command line or a file, all checked before the first runs; from
  // standard input, each as its line arrives.
  std::vector<Command> commands;
  const bool fromInput = args[0] == "run" && args.size() == 2 && args[1] == "-";
  if (args[0] == "run") {
    if (args.size() != 2) return usage();
    if (!fromInput && !commandsOfFile(args[1], &commands)) return 2;
  } else {
    commands.push_back({});
    for (const std::string& a : args) {
      if (a != ";") commands.back().words.push_back(a);
      else commands.push_back({});
    }
    for (std::size_t n = 0; n < commands.size(); ++n) {
      if (commands[n].words.empty()) return usage();
      if (commands.size() > 1) commands[n].where = "command " + std::to_string(n + 1) + ": ";
    }
  }
  for (const Command& c : commands)
    if (!wellFormed(c)) return 2;
  if (fromInput && !user.empty() && std::getenv("SVC_PASSWORD") == nullptr) {
    std::fprintf(stderr, "svc: with commands on standard input the password must come from SVC_PASSWORD\n");
    return 2;
  }

  Session session(host, port, user);
  if (session.open() != Session::Opened::Yes) return 1;

  Runner runner(session);
  std::string error;
  for (const Command& c : commands) {
    const int s = outputWritten(runner.run(c));
    if (s != 0) return s;
  }
  if (!fromInput) return 0;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    Command c{{}, "stdin:" + std::to_string(number) + ": "};
    if (!svc::splitWords(line, &c.words, &error)) {
      std::fprintf(stderr, "svc: %s%s\n", c.where.c_str(), error.c_str());
      return 2;
    }
    if (c.words.empty()) continue;
    if (!wellFormed(c)) return 2;
    const int s = outputWritten(runner.run(c));
    if (s != 0) return s;
  }
  return 0;
}
