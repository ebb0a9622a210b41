// The test process's own IPv4 sockets as the host's socket tables (/proc/net/tcp and udp) show
// them, to check that nothing of a controller reaches or listens on the host's network.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hostsockets {

struct Socket {
  std::string table;  // "tcp" or "udp"
  std::uint32_t local = 0, remote = 0;  // host order
  int localPort = 0, remotePort = 0;
  int state = 0;  // the host's TCP state (10: listening)
};

inline std::set<unsigned long> ownInodes() {
  std::set<unsigned long> inodes;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return inodes;
  while (dirent* e = ::readdir(d)) {
    char target[64] = {};
    const std::string path = std::string("/proc/self/fd/") + e->d_name;
    if (::readlink(path.c_str(), target, sizeof target - 1) <= 0) continue;
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
  }
  ::closedir(d);
  return inodes;
}

// The sockets of this process; a socket neither bound nor connected is in no table.
inline std::vector<Socket> own() {
  const std::set<unsigned long> inodes = ownInodes();
  std::vector<Socket> out;
  for (const char* table : {"tcp", "udp"}) {
    std::ifstream in(std::string("/proc/self/net/") + table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
      unsigned local = 0, remote = 0, localPort = 0, remotePort = 0, state = 0, uid = 0, timeout = 0;
      unsigned long inode = 0;
      char sl[16], queues[32], timer[32], retransmits[16];
      if (std::sscanf(line.c_str(), "%15s %8X:%4X %8X:%4X %2X %31s %31s %15s %u %u %lu", sl, &local, &localPort, &remote,
                      &remotePort, &state, queues, timer, retransmits, &uid, &timeout, &inode) != 12 ||
          inodes.count(inode) == 0)
        continue;
      // The table prints each address as the integer its network-order bytes make on this host.
      out.push_back({table, ntohl(local), ntohl(remote), static_cast<int>(localPort), static_cast<int>(remotePort),
                     static_cast<int>(state)});
    }
  }
  return out;
}

inline bool loopback(std::uint32_t address) { return (address >> 24) == 127; }

// The sockets that reach out of the host or can be reached from outside it: a peer that is not on
// the loopback, or a local address that is neither the loopback nor unbound. Empty when all is well.
inline std::vector<std::string> beyondLoopback() {
  std::vector<std::string> found;
  for (const Socket& s : own()) {
    const bool peerOutside = s.remote != 0 && !loopback(s.remote);
    const bool openOutside = s.localPort != 0 && !loopback(s.local);
    if (!peerOutside && !openOutside) continue;
    std::ostringstream text;
    in_addr l{htonl(s.local)}, r{htonl(s.remote)};
    char lt[INET_ADDRSTRLEN], rt[INET_ADDRSTRLEN];
    text << s.table << " " << ::inet_ntop(AF_INET, &l, lt, sizeof lt) << ":" << s.localPort << " -> "
         << ::inet_ntop(AF_INET, &r, rt, sizeof rt) << ":" << s.remotePort << " state " << s.state;
    found.push_back(text.str());
  }
  return found;
}

}  // namespace hostsockets
