// service_burst: a burst of reads by full name through a controller's service port on this host, as
// the service tool makes them: one connection, the service interface definition fetched once, then
// each value read by its full name in a request of its own, one after the other.
//
//   service_burst --port PORT [--reads N]
//
// The names are the definition's values in their order (sorted by full name), from the first, as
// many as --reads asks (default 1000; the names are taken again from the first should the
// definition hold fewer). It connects to 127.0.0.1 only.
//
// Prints one line of figures: reads answered, refused, the burst's wall seconds, reads per second,
// the round trip of one read at p50, p99 and its maximum in µs, and the definition's fetch in ms.
// Exit 0 when every read was answered with a value, 1 otherwise, 2 on bad arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/svc/client.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

int usage() {
  std::fprintf(stderr, "usage: service_burst --port PORT [--reads N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  long reads = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--port") port = std::atoi(argv[i + 1]);
    else if (option == "--reads") reads = std::atol(argv[i + 1]);
    else return usage();
  }
  if (argc % 2 == 0 || port < 1 || port > 65535 || reads < 1 || reads > 1'000'000) return usage();

  svc::SocketLink link;
  std::string error;
  if (!link.open("127.0.0.1", port, &error)) {
    std::fprintf(stderr, "service_burst: %s\n", error.c_str());
    return 1;
  }
  svc::Client client(link);
  if (!client.connect()) {
    std::fprintf(stderr, "service_burst: no answer to the connect request\n");
    return 1;
  }
  const auto fetch = Clock::now();
  const svc::Catalog* catalog = client.catalog();
  const double definitionMs = std::chrono::duration<double, std::milli>(Clock::now() - fetch).count();
  if (catalog == nullptr) {
    std::fprintf(stderr, "service_burst: the service interface definition could not be read\n");
    return 1;
  }
  // The values the tool can show: items of a kind it knows.
  std::vector<std::string> names;
  for (const auto& [name, item] : catalog->items)
    if (item.kind != 0) names.push_back(name);
  if (names.empty()) {
    std::fprintf(stderr, "service_burst: the definition names no values\n");
    return 1;
  }

  std::vector<double> roundTripsUs;
  roundTripsUs.reserve(static_cast<std::size_t>(reads));
  long refused = 0;
  const auto begun = Clock::now();
  for (long n = 0; n < reads; ++n) {
    svc::Value value;
    const auto t0 = Clock::now();
    const int status = client.readByName(names[static_cast<std::size_t>(n) % names.size()], &value);
    roundTripsUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (status == svc::kConnectionFailed) {
      std::fprintf(stderr, "service_burst: the connection failed after %ld reads\n", n);
      return 1;
    }
    if (status != 0) ++refused;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  std::sort(roundTripsUs.begin(), roundTripsUs.end());
  std::printf("reads %ld refused %ld seconds %.3f per_s %.1f p50_us %.0f p99_us %.0f max_us %.0f definition_ms %.0f names %zu\n",
              reads - refused, refused, seconds, static_cast<double>(reads) / seconds, percentile(roundTripsUs, 0.50),
              percentile(roundTripsUs, 0.99), roundTripsUs.back(), definitionMs, names.size());
  return refused == 0 ? 0 : 1;
}
