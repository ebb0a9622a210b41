// A peer unit that a master link polls over Modbus TCP: it answers function code 4 from a table
// of input registers through libmodbus, and on request stays silent, answers an exception,
// answers for another unit id, sends a reply shorter than its byte count says, answers each
// request only when the next one arrives on the connection (a reply that comes late), or sends
// each reply twice. Its answers may be given a reply time, as a slow unit takes.
//
// It listens on an ephemeral loopback port and serves one connection at a time. run() is the body
// of a task of the emulator: it waits in kernel time, so that a master link's time-outs do not
// depend on how fast the host answers, until stop().
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

class ModbusTcpPeer {
 public:
  enum class Mode { Answer, Silent, Exception, WrongUnit, ShortReply, Late, Twice };
  struct Request {
    int function, start, count;
  };

  ModbusTcpPeer(int firstAddress, int count);
  ~ModbusTcpPeer();
  ModbusTcpPeer(const ModbusTcpPeer&) = delete;
  ModbusTcpPeer& operator=(const ModbusTcpPeer&) = delete;

  int port() const { return port_; }
  void setRegister(int address, std::uint16_t value);
  void setMode(Mode mode, int exception = 2);
  // Each answer goes out this long after its request (in kernel time); 0: at once.
  void setReplyDelay(int milliseconds) { replyDelayMs_ = milliseconds; }

  void run();
  void stop() { stopping_ = true; }

  std::vector<Request> requests() const;
  int connections() const { return connections_; }

 private:
  void serve(int client);

  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  int first_ = 0;
  std::atomic<Mode> mode_{Mode::Answer};
  std::atomic<int> exception_{2};
  std::atomic<int> replyDelayMs_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};
