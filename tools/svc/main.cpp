// svc: the service tool on the command line.
//
//   svc [--host HOST] [--port PORT] [--user NAME] COMMAND...
//     ping                      connect and ping
//     read NAME...              values by full name ("_CONTROL_TIME" too)
//     write NAME VALUE          a value by full name (booleans 0/1, times in whole seconds)
//     list NAME                 the items of a latched list ("SHEET.BLOCK"): code, seconds.microseconds
//     save                      save the tunables
//     ids                       the protocol, application, control, product, system and config identifiers
//     sid FILE                  the service interface definition, unpacked into FILE
//     account NAME LEVEL        prints the account line of a settings file for NAME (password on stdin)
//
// With --user the tool logs in first; the password is read from the environment variable
// SVC_PASSWORD or from the first line of standard input, never from the command line.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "image/accounts.h"
#include "tools/svc/client.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: svc [--host HOST] [--port PORT] [--user NAME] ping | read NAME... | write NAME VALUE | list NAME |"
               " save |"
               " ids | sid FILE | account NAME LEVEL\n");
  return 2;
}

std::string password() {
  if (const char* p = std::getenv("SVC_PASSWORD")) return p;
  // Typed at a terminal, the password is not shown.
  termios saved{};
  const bool terminal = ::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::fprintf(stderr, "password: ");
  }
  std::string line;
  std::getline(std::cin, line);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  return line;
}

constexpr int kNotAValue = -3;  // the tool's own: the text given is no value of the entry's type

const char* statusText(int status) {
  switch (status) {
    case kNotAValue: return "not a value of its type";
    case -2: return "no such name in the service interface definition";
    case -1: return "connection failed";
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

int fail(const std::string& what, int status) {
  std::fprintf(stderr, "svc: %s: %s (%d)\n", what.c_str(), statusText(status), status);
  return 1;
}

int write(svc::Client& client, std::uint32_t handle, const std::string& text) {
  svc::Value v;
  if (!svc::parseValue(svc::kindOfHandle(handle), text, &v)) return kNotAValue;
  return client.write(handle, v);
}

int list(svc::Client& client, std::uint32_t handle) {
  std::vector<svc::ListItem> items;
  const int s = client.readList(handle, &items);
  if (s == 0)
    for (const svc::ListItem& item : items)
      std::printf("%u %u.%06u\n", static_cast<unsigned>(item.code), item.seconds, item.microseconds);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", user;
  int port = 666;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--host") host = argv[++i];
    else if (a == "--port") port = std::atoi(argv[++i]);
    else if (a == "--user") user = argv[++i];
    else return usage();
  }
  if (i >= argc) return usage();
  const std::string command = argv[i++];
  std::vector<std::string> args(argv + i, argv + argc);

  if (command == "account") {
    if (args.size() != 2) return usage();
    const std::string line = vx::accountLine(args[0], std::atoi(args[1].c_str()), password());
    if (line.empty()) {
      std::fprintf(stderr, "svc: the password could not be hashed\n");
      return 1;
    }
    std::printf("%s\n", line.c_str());
    return 0;
  }

  svc::SocketLink link;
  std::string error;
  if (!link.open(host, port, &error)) {
    std::fprintf(stderr, "svc: %s\n", error.c_str());
    return 1;
  }
  svc::Client client(link);
  if (!client.connect()) return fail("connect", -1);
  if (!user.empty()) {
    std::uint8_t level = 0;
    const int s = client.login(user, password(), &level);
    if (s != 0) return fail("login", s);
    std::fprintf(stderr, "svc: logged in at level %u\n", level);
  }

  if (command == "ping") {
    const int s = client.ping();
    if (s != 0) return fail("ping", s);
    std::printf("ok\n");
  } else if (command == "read") {
    if (args.empty()) return usage();
    for (const std::string& name : args) {
      svc::Value v;
      int s;
      if (name == "_CONTROL_TIME") {
        std::uint32_t handle = 0;
        s = client.handleOf(name, &handle);
        if (s == 0) s = client.read(handle, &v);
      } else {
        s = client.readByName(name, &v);
      }
      if (s != 0) return fail(name, s);
      std::printf("%s = %s\n", name.c_str(), v.toText().c_str());
    }
  } else if (command == "write" || command == "list") {
    if (args.size() != (command == "write" ? 2u : 1u)) return usage();
    const svc::Catalog* c = client.catalog();
    if (c == nullptr) return fail("service interface definition", -1);
    const auto& names = command == "write" ? c->handles : c->lists;
    const auto it = names.find(args[0]);
    if (it == names.end()) return fail(args[0], -2);
    const int s = command == "write" ? write(client, it->second, args[1]) : list(client, it->second);
    if (s != 0) return fail(args[0], s);
  } else if (command == "save") {
    const int s = client.save();
    if (s != 0) return fail("save", s);
  } else if (command == "ids") {
    static const struct {
      std::uint8_t code;
      const char* name;
    } kIds[] = {{0x50, "protocol"}, {0x54, "application"}, {0x52, "control"},
                {0x57, "product"},  {0x51, "system"},      {0x55, "configuration"}};
    for (const auto& id : kIds) {
      std::string text;
      const int s = client.identifier(id.code, &text);
      if (s == 0) std::printf("%s: %s\n", id.name, text.c_str());
      else std::printf("%s: (%s)\n", id.name, statusText(s));
    }
  } else if (command == "sid") {
    if (args.size() != 1) return usage();
    std::vector<std::uint8_t> zipped;
    const int s = client.definition(&zipped);
    if (s != 0) return fail("service interface definition", s);
    std::string xml;
    if (!svc::gunzip(zipped, xml)) {
      std::fprintf(stderr, "svc: the definition does not unpack\n");
      return 1;
    }
    std::ofstream out(args[0], std::ios::binary);
    out << xml;
    if (!out) {
      std::fprintf(stderr, "svc: cannot write %s\n", args[0].c_str());
      return 1;
    }
  } else {
    return usage();
  }
  return 0;
}
