/*
 * Turns the command line into a VornboxOptions in one pass from left to right, and holds the usage
 * text shown for --help and after a bad option. A flag sets its field at once; an option with a
 * value takes the next argument through a small lambda that moves the loop index on. The first bad
 * argument ends the parse with a message in `error` and no options. The rule that ties the pair
 * options together is checked after the loop, so they may come in any order.
 */
#include "vornbox/options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <sstream>

const char* const kVornboxUsage =
    "usage: vornbox [--app-dir DIR] [--virtual-time] [--run-for SECONDS] [--quiet] [--port-map PORT=HOSTPORT,...]\n"
    "               [--access-codes FILE] [--sim-turbine] [--listen ADDR] [--accounts FILE]\n"
    "               [--peer-map ADDR:PORT=HOSTADDR:HOSTPORT,...] [--host-network]\n"
    "               [--pair UNIT --pair-file FILE --pair-relay PORT] [--can-log FILE]\n"
    "               [--build-stamp TEXT]\n"
    "  --app-dir DIR     host folder behind the application folder (default ./var/Applications)\n"
    "  --virtual-time    run in virtual time instead of real time (as fast as the host allows)\n"
    "  --run-for SECONDS stop after so many (simulated) seconds instead of waiting for a signal\n"
    "  --quiet           no status line each second\n"
    "  --port-map LIST   listen on HOSTPORT where the controller names PORT, e.g. 502=1502,666=1666\n"
    "  --access-codes FILE  the six access codes a fresh EE file starts with (numbers of at most four digits)\n"
    "  --sim-turbine     attach a simulated turbine: actuator currents move its valves, its speed\n"
    "                    turns the speed-probe wheels; a healthy installation around it: the\n"
    "                    emergency-stop loop (contact 1) and the utility tie (contact 3) closed, the\n"
    "                    generator breaker on contact 2, generator power on analog input 1; and a\n"
    "                    simulated DRX servo controller on CAN network A for each DRX the\n"
    "                    configuration uses and an actuator unit for each unit it enables\n"
    "  --listen ADDR     host address the controller's servers listen on (default 127.0.0.1; 0.0.0.0: all)\n"
    "  --accounts FILE   service accounts (lines NAME LEVEL HASH, made with svc account)\n"
    "  --peer-map LIST   where the controller's peers are on the host, e.g. 192.168.1.20:502=127.0.0.1:1502;\n"
    "                    an address not in it is silent (connections never made, datagrams lost)\n"
    "  --host-network    addresses not in the peer map go out to the host's network as they are\n"
    "  --pair UNIT       run as unit 0 or 1 of a redundant pair on this machine (virtual time only):\n"
    "                    its pair hardware (health, role, DIP switches, the slots' run-alone\n"
    "                    permissives) in the shared --pair-file, its link and its clock through the\n"
    "                    pair relay on 127.0.0.1:--pair-relay; the redundancy's diagnostic status is\n"
    "                    shown each time it changes\n"
    "  --can-log FILE    write each CAN frame the controller sends to FILE as it ends on its bus, one\n"
    "                    line each: virtual time in ns, bus (0-3) and COB-ID in hex, e.g. 5000000 0 0x080\n"
    "  --build-stamp TEXT  for tests: the application taken as built at TEXT (as \"Thu Mar 28 15:19:14 2024\"),\n"
    "                    at most 24 characters, e.g. to pair two controllers whose builds differ\n";

namespace {

// from_chars accepts no leading blank or plus sign, and the test on `end` refuses anything left
// over: "502x" stops at the x and fails. `port` may already hold an out-of-range number such as
// 70000 on false, so it counts only on true.
bool parsePort(const std::string& text, int& port) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

// ADDR:PORT with a dotted IPv4 address.
bool parseEndpoint(const std::string& text, vx::NetEndpoint& out) {
  auto colon = text.rfind(':');
  in_addr address{};
  int port = 0;
  // The npos test comes first because the substr calls need a real colon position. inet_pton
  // refuses whatever is not a plain dotted address, so a text with a second colon fails there.
  if (colon == std::string::npos || ::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address) != 1 ||
      !parsePort(text.substr(colon + 1), port))
    return false;
  out = {ntohl(address.s_addr), port};
  return true;
}

// A comma-separated list of FROM=TO items, each side read by `side`.
template <typename Key, typename Side>
bool parseMapping(const std::string& list, std::map<Key, Key>& map, Side side, const std::string& kind,
                  const char* expected, std::string& error) {
  std::stringstream in(list);
  std::string item;
  // An empty item between two commas has no '=' and is refused below, while a single comma at the
  // end of the list yields no further item and passes.
  while (std::getline(in, item, ',')) {
    auto eq = item.find('=');
    Key from{}, to{};
    if (eq == std::string::npos || !side(item.substr(0, eq), from) || !side(item.substr(eq + 1), to)) {
      error = "bad " + kind + " mapping '" + item + "' (expected " + expected + ")";
      return false;
    }
    // One of two places for the same port or address would be dropped without a word.
    if (!map.emplace(from, to).second) {
      // The map outlives one call: a second --port-map adds to the first, and a FROM given in both
      // ends here too. Two different FROMs may share one TO.
      error = kind + " " + item.substr(0, eq) + " mapped twice";
      return false;
    }
  }
  // An empty list gives getline no item, so the loop ends without having set a message.
  if (map.empty()) {
    error = "empty " + kind + " map";
    return false;
  }
  return true;
}

}  // namespace

std::optional<VornboxOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
  VornboxOptions opts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, and steps `i` past it so that the loop does
    // not read it as an option. In "--run-for --quiet" the value is "--quiet", which then fails as
    // a number.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--virtual-time") {
      opts.virtualTime = true;
    } else if (a == "--quiet") {
      opts.quiet = true;
    } else if (a == "--sim-turbine") {
      opts.simTurbine = true;
    } else if (a == "--run-for") {
      if (!value(v)) return std::nullopt;
      int seconds = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      // Zero is refused because runForSeconds uses it for "until a signal". A number too large for
      // int comes back as an error in `ec`.
      if (ec != std::errc() || end != v.data() + v.size() || seconds < 1) {
        error = "--run-for needs a whole number of seconds, 1 or more";
        return std::nullopt;
      }
      opts.runForSeconds = seconds;
    } else if (a == "--app-dir" || a == "--access-codes") {
      if (!value(v)) return std::nullopt;
      const bool folder = a == "--app-dir";
      // An argument can be present and still empty, which the lambda lets through.
      if (v.empty()) {
        error = a + (folder ? " needs a folder" : " needs a file");
        return std::nullopt;
      }
      (folder ? opts.appDir : opts.accessCodesFile) = v;
    } else if (a == "--listen") {
      if (!value(v)) return std::nullopt;
      // Read as the emulator reads it when a server binds: a part past 255 or a fifth part is no
      // address, where a server would never listen.
      in_addr address{};
      if (::inet_pton(AF_INET, v.c_str(), &address) != 1) {
        error = "--listen needs a dotted IPv4 address";
        return std::nullopt;
      }
      opts.listenAddress = v;
    } else if (a == "--accounts") {
      // A missing value and an empty one end in the same message, which replaces the lambda's own.
      if (!value(v) || v.empty()) {
        error = "--accounts needs a file";
        return std::nullopt;
      }
      opts.accountsFile = v;
    } else if (a == "--port-map") {
      // The map is filled in place; entries made before a bad item go away with `opts`.
      if (!value(v) || !parseMapping(v, opts.portMap, parsePort, "port", "PORT=HOSTPORT, ports 1 to 65535", error))
        return std::nullopt;
    } else if (a == "--peer-map") {
      if (!value(v) || !parseMapping(v, opts.peerMap, parseEndpoint, "peer",
                                     "ADDR:PORT=HOSTADDR:HOSTPORT, dotted IPv4 addresses, ports 1 to 65535", error))
        return std::nullopt;
    } else if (a == "--pair" || a == "--pair-relay") {
      if (!value(v)) return std::nullopt;
      const bool unit = a == "--pair";
      int number = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
      // from_chars reads a minus sign, so "-1" has to be refused by range: as pairUnit it would
      // mean a controller alone. For the relay, parsePort also keeps out 0, which marks the port
      // as not given.
      if (ec != std::errc() || end != v.data() + v.size() || (unit ? number < 0 || number > 1 : !parsePort(v, number))) {
        error = unit ? "--pair needs unit 0 or 1" : "--pair-relay needs a port, 1 to 65535";
        return std::nullopt;
      }
      (unit ? opts.pairUnit : opts.pairRelayPort) = number;
    } else if (a == "--pair-file" || a == "--can-log") {
      if (!value(v) || v.empty()) {
        error = a + " needs a file";
        return std::nullopt;
      }
      (a == "--pair-file" ? opts.pairFile : opts.canLogFile) = v;
    } else if (a == "--build-stamp") {
      // A longer stamp is refused, not cut, so 24 characters pass and 25 do not.
      if (!value(v) || v.empty() || v.size() > kBuildStampCharacters) {
        error = "--build-stamp needs a text of 1 to " + std::to_string(kBuildStampCharacters) + " characters";
        return std::nullopt;
      }
      opts.buildStamp = v;
    } else if (a == "--host-network") {
      opts.hostNetwork = true;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // The first half asks whether any pair option was given, the second whether something is
  // missing. "--pair 0 --virtual-time" alone fails for want of a file and a relay port; with no
  // pair option at all, real time remains allowed.
  if ((opts.pairUnit >= 0 || !opts.pairFile.empty() || opts.pairRelayPort != 0) &&
      (opts.pairUnit < 0 || opts.pairFile.empty() || opts.pairRelayPort == 0 || !opts.virtualTime)) {
    error = "a pair needs --pair, --pair-file and --pair-relay together, in virtual time";
    return std::nullopt;
  }
  return opts;
}
