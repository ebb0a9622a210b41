// A small CANopen node on a simulated bus: NMT slave with boot-up and heartbeat, an SDO server
// with expedited and segmented transfers over a dictionary the test fills, receive PDOs and
// event or SYNC-driven transmit PDOs. It stands for the remote I/O nodes, servo controllers and
// actuator units. Its answers leave after a configurable latency, in the emulator's time.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/canbus.h"

namespace sim {

class CanOpenNode : public vx::can::Node {
 public:
  CanOpenNode(int bus, std::uint8_t nodeId);
  ~CanOpenNode() override;
  CanOpenNode(const CanOpenNode&) = delete;
  CanOpenNode& operator=(const CanOpenNode&) = delete;

  // Power-up: boot-up message, pre-operational, heartbeat running when its period is set.
  void powerOn();
  // Power off: deaf and silent, heartbeat stopped, until the next powerOn.
  void powerOff();
  std::uint8_t state() const { return state_; }
  std::uint8_t nodeId() const { return nodeId_; }

  // Dictionary entries; a read-only entry refuses downloads.
  void setObject(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t> bytes, bool writable = true);
  void setU8(std::uint16_t index, std::uint8_t sub, std::uint8_t v, bool writable = true);
  void setU16(std::uint16_t index, std::uint8_t sub, std::uint16_t v, bool writable = true);
  void setU32(std::uint16_t index, std::uint8_t sub, std::uint32_t v, bool writable = true);
  void setText(std::uint16_t index, std::uint8_t sub, const std::string& text);
  bool has(std::uint16_t index, std::uint8_t sub) const;
  std::vector<std::uint8_t> object(std::uint16_t index, std::uint8_t sub) const;
  std::uint32_t u32(std::uint16_t index, std::uint8_t sub) const;  // little-endian, missing bytes 0
  // Every download the node took, in order: index, sub-index.
  const std::vector<std::pair<std::uint16_t, std::uint8_t>>& downloads() const { return downloads_; }

  void setHeartbeatMs(std::uint16_t ms);  // also object 0x1017
  void setLatencyNs(std::int64_t ns) { latencyNs_ = ns; }

  // Faults for tests: stays silent on SDO; answers with the index raised by an offset; answers
  // every SDO request with this abort code (0: none).
  void setSdoSilent(bool silent) { sdoSilent_ = silent; }
  void setAnswerIndexOffset(std::uint16_t offset) { indexOffset_ = offset; }
  void setAnswerNodeOffset(std::uint8_t offset) { nodeOffset_ = offset; }  // answers as another node
  void setAbortEverything(std::uint32_t code) { abortAll_ = code; }
  // No frame leaves the node (boot-up, heartbeat, SDO answers, PDOs) while muted.
  void setMuted(bool muted) { muted_ = muted; }

  // PDOs: a receive PDO on a COB-ID keeps its last data; a transmit PDO goes on the event send
  // or every `syncEvery` SYNCs in operational (0: event only).
  void addReceivePdo(std::uint16_t cobId);
  std::vector<std::uint8_t> lastReceived(std::uint16_t cobId) const;
  std::uint32_t receivedCount(std::uint16_t cobId) const;
  void addTransmitPdo(std::uint16_t cobId, std::vector<std::uint8_t> data, int syncEvery);
  void setTransmitData(std::uint16_t cobId, std::vector<std::uint8_t> data);
  void sendPdo(std::uint16_t cobId);  // an event PDO, in operational only
  // Any frame at once, in any state (unless muted), as a faulty or foreign node puts it on the
  // bus: at most 8 bytes, the length as many as given.
  void sendFrame(std::uint16_t cobId, const std::vector<std::uint8_t>& bytes);

  void onFrame(int bus, const vx::can::Frame& frame) override;

 protected:
  void send(const vx::can::Frame& f);
  void reply(const vx::can::Frame& f);  // after the answer latency
  void sdoAbort(std::uint16_t index, std::uint8_t sub, std::uint32_t code);

 private:
  struct Alive;
  struct Tpdo {
    std::vector<std::uint8_t> data;
    int syncEvery;
    int countdown;
  };
  void bootUp();
  void armHeartbeat();
  void handleNmt(const vx::can::Frame& f);
  void handleSdo(const vx::can::Frame& f);

  int bus_;
  std::uint8_t nodeId_;
  std::uint8_t state_ = 0;
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::pair<std::vector<std::uint8_t>, bool>> od_;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> downloads_;
  std::uint16_t heartbeatMs_ = 0;
  std::int64_t latencyNs_ = 200'000;
  bool sdoSilent_ = false;
  std::uint16_t indexOffset_ = 0;
  std::uint8_t nodeOffset_ = 0;
  std::uint32_t abortAll_ = 0;
  bool muted_ = false;
  std::map<std::uint16_t, std::pair<std::vector<std::uint8_t>, std::uint32_t>> rpdos_;
  std::map<std::uint16_t, Tpdo> tpdos_;
  // Segmented upload or download in progress.
  std::vector<std::uint8_t> segment_;
  std::size_t segmentAt_ = 0;
  bool segmenting_ = false;
  bool downloading_ = false;
  std::uint8_t toggle_ = 0;
  std::pair<std::uint16_t, std::uint8_t> segmentObject_{};
  std::shared_ptr<Alive> alive_;
  std::uint32_t heartbeatGeneration_ = 0;
};

}  // namespace sim
