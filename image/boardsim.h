// Simulation interface of the controller board's I/O: models that behave as the hardware behind
// the FPGA registers and the serial-bus chips, for tests and the simulated plant. Each model
// reads what the drivers write (through the register file's write observer) and pokes what the
// hardware would answer; each has its fault injection.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vx::board {

// Every register to 0, every model to a healthy idle board, and the models attached to the
// register file. Call after an Emulator exists when the models should run.
void reset();
// Re-attaches the models' write observer (after vx::fpga::reset, which removes it).
void attach();

// ---- speed probes (four period-capture channels) -------------------------------------------
// Tooth frequency in Hz (0: no pulses). The 50 period samples, the last period and the period
// in progress follow at once for the teeth per period the driver configured.
void setToothFrequency(int ch, double hz);
// Time passes on the probes: tooth counters advance, the period in progress grows while no
// edge arrives.
void advanceProbes(std::int64_t ns);
// Fault injection: every period sample reads `count` (a stuck or noisy capture) until the next
// frequency is set.
void injectSampleCount(int ch, std::uint32_t count);
// Magnetic-pickup wire broken: with the open-wire test current on, the input reads high.
void setOpenWire(int ch, bool open);
void setPickupVolts(int ch, double volts);                    // the input voltage, test current off
void setProximityLevels(int ch, double highV, double lowV);  // levels of a proximity signal
void setPhaseCount(std::uint32_t count);                      // 64 MHz counts between the probes
void setVoltageMonitorFault(int device, bool failing);        // transfers report an error

// ---- current outputs (0..5 analog outputs 1..6, 6 and 7 actuators 1 and 2) ----------------------
enum class LoopFault { None, Open, Short, Stuck };
// The readbacks follow the driven current; Open reads no current, Short loses the return path,
// Stuck holds both readbacks at `stuckMa`.
void setLoopFault(int ch, LoopFault fault, double stuckMa = 0.0);
// The current the board drives now: none while the outputs are disabled (the output-enable bit
// clear, or the CPU-disable register taking this controller out of service).
double drivenMa(int ch);

// ---- analog inputs, status, power-supply monitor --------------------------------------------
void setAnalogInMa(int n, double ma);  // input n 0..7
void setConverterFault(bool bit2, bool bit3);
void setBacklightFault(bool on);
void setEstop(bool active);
// Code (12 bits) that the power-supply monitor converts on channel n 0..7.
void setSupplyCode(int n, std::uint16_t code);
void setSupplyMonitorFault(bool failing);
// Fault injection: the analog-input converter never reports a finished transfer.
void setAdcSerialStuck(bool stuck);

// ---- discrete inputs and relays ------------------------------------------------------------------
// The 20 inputs now (bit n = input n + 1); the four 1 ms snapshots become the same word.
void setInputs(std::uint32_t word);
// The snapshots of 4, 3, 2 and 1 ms ago and now, oldest first: edges at chosen milliseconds.
void setInputHistory(const std::array<std::uint32_t, 5>& oldestFirst);
// Relay contacts follow their coils while the outputs are enabled (as for drivenMa); a welded
// contact stays closed, a broken coil never closes.
void setRelayFault(int relay, bool welded, bool brokenCoil);
// The time relay 0..7's contact takes to follow its coil (0, the start value: at once). A coil
// that changes back before then leaves the contact where it was.
void setRelayContactDelay(int relay, std::int64_t ns);

// ---- front panel, expander, GPIO -----------------------------------------------------------------
void setKeyWords(std::uint16_t w0, std::uint16_t w2, std::uint16_t w4);
bool expanderLedLit(int port);
std::uint16_t lastExpanderCommand();
void setExpanderFault(bool failing);
int gpioValue(int pin);
int runLed();
int faultLed();

// ---- calibration flash ---------------------------------------------------------------------------
// The flash is kept in this file when one is set (read fails while it is missing or short);
// without one it holds a factory block: unit slopes, zero intercepts, a valid checksum.
void setCalibrationFile(const std::string& path);
// The same, and a board fresh from production: a missing file is created with the factory block.
// False when the file could not be created.
bool useCalibrationFile(const std::string& path);
void setCalibrationReadFault(bool failing);

// ---- CPU interrupt ------------------------------------------------------------------------------
// Raises FPGA interrupt sources: they become pending in 0x8080F032 when enabled, and with the
// master enable on the board requests the processor interrupt (QMCpuRqstConnect in board.h).
// The connection and its enable go with reset().
void raiseSources(std::uint16_t bits);

}  // namespace vx::board
