// A Modbus TCP master as a plant's control system runs one, for the day run (bench/day_run.sh):
// on one connection it polls the slave's coils every 100 ms (the signs of life without which the
// port refuses writes), holds one coil at 1 for so many seconds, then writes it back to 0.
//
//   modbus_master PORT UNIT COIL SECONDS       coils numbered from 1, as the map numbers them
#include <errno.h>
#include <modbus/modbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: modbus_master PORT UNIT COIL SECONDS\n");
    return 2;
  }
  const int port = std::atoi(argv[1]), unit = std::atoi(argv[2]), coil = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  std::unique_ptr<modbus_t, void (*)(modbus_t*)> context(modbus_new_tcp("127.0.0.1", port), [](modbus_t* m) {
    modbus_close(m);
    modbus_free(m);
  });
  modbus_t* master = context.get();
  if (master == nullptr || coil < 1) return 2;
  modbus_set_slave(master, unit);
  modbus_set_response_timeout(master, 10, 0);

  // The port may still hold the connection of a master before until its time-out.
  bool connected = false;
  for (int k = 0; k < 40 && !connected; ++k) {
    connected = modbus_connect(master) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  if (!connected) {
    std::printf("modbus_master: no connection to port %d: %s\n", port, modbus_strerror(errno));
    return 1;
  }
  std::uint8_t bits[16];
  int reads = 0, writes = 0, refused = 0;
  Clock::time_point heldSince{};
  bool holding = false, released = false;
  const auto giveUp = Clock::now() + std::chrono::seconds(30) + std::chrono::duration<double>(seconds);
  while (!released && Clock::now() < giveUp) {
    if (modbus_read_bits(master, 0, coil, bits) == coil) ++reads;
    const bool on = !holding || Clock::now() - heldSince < std::chrono::duration<double>(seconds);
    if (modbus_write_bit(master, coil - 1, on ? 1 : 0) == 1) {
      ++writes;
      if (!holding) heldSince = Clock::now();
      holding = true;
      released = !on;
    } else {
      ++refused;  // writes are refused until the port has seen the poll
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::printf("modbus_master: coil %d held at 1 for %.1f s: %d reads, %d writes, %d refused\n", coil,
              holding ? std::chrono::duration<double>(Clock::now() - heldSince).count() : 0.0, reads, writes, refused);
  return released ? 0 : 1;
}
