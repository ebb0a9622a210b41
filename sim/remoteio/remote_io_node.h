// A simulated remote I/O node of network B: a CANopen node of one of four module kinds with the
// dictionary the controller's remote-node client reads and writes, timed transmit PDOs and the
// node's I/O.
//
// - Reset ({0x81 or 0x82, id} on COB-ID 0): the node falls silent, drops its outputs and sends its
//   boot-up message (0x700 + id) after the boot delay; its dictionary keeps what was written, as a
//   node that stores its parameters.
// - Dictionary: identity 0x1018 sub 1-4, device name 0x1008 and software version 0x100A (both
//   longer than four bytes, so uploaded in segments), module code 0x2000, error register 0x1001,
//   temperature byte 0x2212, port mode 0x2264 sub 1 (writable) and port 0x2264 sub 2, heartbeat
//   time 0x1017 (writable; it runs the heartbeat), store parameters 0x1010 sub 1, the transmit
//   event timers 0x1800-0x1803 sub 5, the channel values 0x2268 sub 1-n; the output watchdog time
//   (0x1403 sub 5 on the analog node, 0x1400 sub 5 on the relay node); the RTD node's sensor types
//   0x2269 sub 1-8 (1 byte) and units 0x6430 sub 1-8 (4 bytes).
// - Transmit PDOs leave only in operational, each at its event timer (0: never); there is no SYNC
//   on network B. Analog node: 0x280 + id inputs 1-4, 0x380 + id inputs 5-8, 0x480 + id the two
//   output readbacks. RTD node: 0x280 + id channels 1-4, 0x380 + id channels 5-8. Discrete-input
//   node: 0x180 + id its 16-bit input word. Relay node: 0x180 + id its relay readback word. Words
//   are 16 bits, least significant byte first.
// - Receive PDO, in operational: the analog node's outputs on 0x500 + id (bytes 0-3, byte 4 the
//   controller's watchdog byte), the relay node's relay word on 0x200 + id (bytes 0-1, byte 2 the
//   watchdog byte). The outputs are echoed as readbacks; with a watchdog time set, outputs not
//   refreshed within it turn off.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sim/canopen/sim_node.h"

namespace sim {

enum class RemoteIoKind { AnalogIo, Rtd, DiscreteInputs, RelayOutputs };

class RemoteIoNode : public CanOpenNode {
 public:
  static constexpr std::int64_t kDefaultBootDelayNs = 400'000'000;
  static constexpr int kAnySub = -1;

  // The module code (object 0x2000) and channel count of each kind: 0x6001 and 10, 0x1001 and 8,
  // 0x5001 and 16, 0x4001 and 16.
  static std::uint32_t moduleCode(RemoteIoKind kind);
  static int channelCount(RemoteIoKind kind);
  // The kind network B's node 1..5 is: analog, analog, RTD, discrete inputs, relays.
  static RemoteIoKind kindOfNode(int node);

  RemoteIoNode(int bus, std::uint8_t nodeId, RemoteIoKind kind);
  ~RemoteIoNode() override;

  // Powers up: boot-up message, pre-operational.
  void start();
  RemoteIoKind kind() const { return kind_; }

  // Identity 0x1018 sub 1-4 (the serial number tells nodes apart).
  void setIdentity(std::uint32_t vendor, std::uint32_t product, std::uint32_t revision, std::uint32_t serial);

  // The I/O model.
  // An input channel's raw word: analog node inputs 1-8 (bit 15 the channel fault, bits 14..0 the
  // current in 1/1024 mA), RTD node channels 1-8 (bit 15 the sensor fault, bits 14..0 the
  // temperature in 1/16 degC, two's complement).
  void setInputWord(int channel, std::uint16_t raw);
  std::uint16_t inputWord(int channel) const;
  void setDiscreteInputs(std::uint16_t bits);  // node 4: bit 0 input 1 .. bit 15 input 16
  // The outputs in force: analog outputs 1-2 in 1/1024 mA; the relay word (bit 0 relay 1).
  std::uint16_t outputWord(int output) const;
  std::uint16_t relayWord() const { return outputWord(1); }
  // The watchdog byte of the last receive PDO, the receive PDOs taken and the watchdog expiries.
  std::uint8_t lastWatchdogByte() const { return watchdogByte_; }
  std::uint32_t outputFrames() const { return outputFrames_; }
  std::uint32_t watchdogExpiries() const { return expiries_; }
  // What the controller configured: event timer of transmit PDO 1-4, output watchdog time, the RTD
  // node's sensor type and units of a channel.
  std::uint16_t eventTimerMs(int tpdo) const;
  std::uint16_t watchdogMs() const;
  std::uint8_t sensorType(int channel) const;
  std::uint32_t sensorUnits(int channel) const;

  // Knobs.
  void setSilent(bool silent);                        // deaf and mute: a cut cable
  void setBootDelayNs(std::int64_t ns) { bootDelayNs_ = ns; }  // reset to boot-up message
  void setModuleCode(std::uint32_t code);             // a wrong module in the slot
  void setErrorRegister(std::uint8_t value);          // 0x1001
  void setReadbackBroken(bool broken) { readbackBroken_ = broken; }  // readbacks read 0
  // An SDO request for this object (sub-index or kAnySub) is answered with the abort code, or not
  // at all; clearObjectFaults ends both.
  void abortObject(std::uint16_t index, int sub, std::uint32_t code);
  void ignoreObject(std::uint16_t index, int sub);
  void clearObjectFaults();
  // A second node with the same id is a second RemoteIoNode of that id on the bus: both boot and
  // both answer.

  void onFrame(int bus, const vx::can::Frame& frame) override;

 private:
  struct Token {
    RemoteIoNode* node;
  };
  struct Tpdo {
    int number;     // 1..4
    bool readback;  // the outputs, else the inputs
    int first;      // first word
    int words;
  };

  void reset();
  void armTpdo(int slot);
  void armAllTpdos();
  void sendTpdo(int slot);
  void takeOutputs(const vx::can::Frame& f);
  void applyDownload(std::pair<std::uint16_t, std::uint8_t> object);
  bool refused(const vx::can::Frame& f);
  std::uint16_t watchdogIndex() const;
  std::uint16_t rpdoCobId() const;

  RemoteIoKind kind_;
  std::vector<Tpdo> tpdos_;
  std::vector<std::uint32_t> tpdoGeneration_;
  std::uint16_t inputs_[16] = {};
  std::uint16_t outputs_[2] = {};
  std::uint8_t watchdogByte_ = 0;
  std::uint32_t outputFrames_ = 0, expiries_ = 0, watchdogGeneration_ = 0, bootGeneration_ = 0;
  std::int64_t bootDelayNs_ = kDefaultBootDelayNs;
  bool silent_ = false, readbackBroken_ = false;
  std::map<std::pair<std::uint16_t, int>, std::uint32_t> refusals_;  // abort code; 0: no answer
  std::shared_ptr<Token> token_;
};

}  // namespace sim
