// MOD_SLAVE and MOD_MAP: the application's side of Modbus slave ports that share four tables,
// for the catalogue (blocks/devicetypes.cpp) and for the code that modbus/ registers for them.
// MOD_SLAVE serves one port (the simulator link); MOD_MAP serves three, and its commands are
// blocked while all three ports are silent, its coils also while no port may write them.
//
// Per port n the fields end in _n: outputs LNK_ERR_n, EX_ERR_n, ERR_PCT_n, ERR_NUM_n; inputs
// PORT_n (device number), INSTANCE_n (runtime instance), NET_ADDR_n, ASC_RTU_n, TIME_OUT_n and
// the optional write enable WRT_ENBL_n (enabled when unwired).
//
// The tables are written on the sheet item by item, numbered from 1 (item k is protocol address
// k-1): a discrete input is a wired `BR_V_k`, an input register a wired `AR_V_k` with its optional
// multiplier `AR_M_k` (1 when unwired), a coil an output `BW_V_k` and a holding register an output
// `AW_V_k` with its optional multiplier `AW_M_k`; an output item exists where the sheet gives it a
// start value. Each table is as long as its highest item, or as the optional count input
// N_COILS, N_DISCR, N_INPUTS or N_HOLDING when that is longer; an item without a field holds 0.
#pragma once
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace slavemap {
using namespace fields;

inline constexpr int kMaxItems = 2000;
inline constexpr int kMaxPorts = 3;

// The fields of one port, in this order for each port; each stem is numbered with the port, 1 ..
struct PortMember {
  const char* stem;
  FieldDef (*make)(const char*, ValueType);
  ValueType type;
};
inline constexpr PortMember kPortMembers[] = {
    {"LNK_ERR_", out, Bool},       // no request served for longer than the time-out
    {"EX_ERR_", out, Bool},        // a request in error since the last reset
    {"ERR_PCT_", out, Real},       // errors in the recent traffic, percent
    {"ERR_NUM_", out, Int},        // the last error or exception, written by the port task
    {"PORT_", in, Int},            // device number of the port
    {"INSTANCE_", in, Int},        // the port's runtime instance
    {"NET_ADDR_", in, Int},        // slave address
    {"ASC_RTU_", in, Int},         // 1 ASCII, 2 RTU (serial devices)
    {"TIME_OUT_", in, Real},       // link time-out, s
    {"WRT_ENBL_", optionalIn, Bool},  // the master's writes are stored
    {"addr_", hidden, Int},        // the slave address the port task reads
    {"coil_wen_", hidden, Bool},   // coil and register write enables the port task reads
    {"reg_wen_", hidden, Bool},
    {"served_", hidden, Int},      // requests served and in error since the last pass (the port task counts)
    {"errors_", hidden, Int},
    {"silence_", hidden, Real},    // seconds since the last served request
    {"err_total_", hidden, Int},   // accumulated errors and requests, halved past 1024 requests
    {"msg_total_", hidden, Int},
    {"request_", hidden, Int},     // a device control request for the port (27), cleared when issued
};
inline constexpr int kPortSize = static_cast<int>(std::size(kPortMembers));

// Each stem numbered 1 .. 3, "LNK_ERR_1" .. "LNK_ERR_3".
struct PortNames {
  char text[kPortSize][kMaxPorts][16] = {};
  constexpr PortNames() {
    for (int m = 0; m < kPortSize; ++m) {
      const NumberedNames<kMaxPorts> numbered(kPortMembers[m].stem, "");
      for (int p = 0; p < kMaxPorts; ++p)
        for (int c = 0; c < 16; ++c) text[m][p][c] = numbered.text[p][c];
    }
  }
};
inline constexpr PortNames kPortNames;

// The fields after the ports.
inline constexpr FieldDef kCommonFields[] = {optionalIn("RST", Bool),    optionalIn("INIT_MOD", Bool),
                                             optionalIn("N_COILS", Int), optionalIn("N_DISCR", Int),
                                             optionalIn("N_INPUTS", Int), optionalIn("N_HOLDING", Int)};
// The repeat group: one item of each table.
inline constexpr FieldDef kItemFields[] = {
    {"BW_V", FieldRole::Output, Bool, true, true}, {"AW_V", FieldRole::Output, Real, true, true},
    optionalInEach("AW_M", Real), optionalInEach("BR_V", Bool), optionalInEach("AR_V", Real),
    optionalInEach("AR_M", Real)};

// The fields of each port, then the common inputs, then the items.
template <int kPorts>
constexpr auto slaveMapFields() {
  std::array<FieldDef, kPorts * kPortSize + std::size(kCommonFields) + std::size(kItemFields)> f{};
  std::size_t at = 0;
  for (int p = 0; p < kPorts; ++p)
    for (int m = 0; m < kPortSize; ++m) f[at++] = kPortMembers[m].make(kPortNames.text[m][p], kPortMembers[m].type);
  for (const FieldDef& c : kCommonFields) f[at++] = c;
  for (const FieldDef& i : kItemFields) f[at++] = i;
  return f;
}
inline constexpr auto kSlavePortFields = slaveMapFields<1>();
inline constexpr auto kSlaveMapFields = slaveMapFields<kMaxPorts>();

// The handles of one port's fields.
struct PortFields {
  Field<Bool> linkError, exError;
  Field<Real> errorPct;
  Field<Int> errorNum, port, instance, address, mode;
  Field<Real> timeout;
  Field<Bool> writeEnable;
  Field<Int> addressCopy;
  Field<Bool> coilEnable, regEnable;
  Field<Int> served, errors;
  Field<Real> silence;
  Field<Int> errorTotal, messageTotal, request;
};
void no_port_member_of_that_stem();  // not constexpr: reaching it fails the compilation
// The name of a port member: its stem numbered with the port (from 0 here, from 1 in the name).
consteval const char* portName(std::string_view stem, int p) {
  for (int m = 0; m < kPortSize; ++m)
    if (stem == kPortMembers[m].stem) return kPortNames.text[m][p];
  no_port_member_of_that_stem();
  return nullptr;
}
consteval PortFields portFields(std::span<const FieldDef> f, int p) {
  auto name = [p](std::string_view stem) consteval { return portName(stem, p); };
  return {fieldOf(f, name("LNK_ERR_")), fieldOf(f, name("EX_ERR_")),  fieldOf(f, name("ERR_PCT_")),
          fieldOf(f, name("ERR_NUM_")), fieldOf(f, name("PORT_")),    fieldOf(f, name("INSTANCE_")),
          fieldOf(f, name("NET_ADDR_")), fieldOf(f, name("ASC_RTU_")), fieldOf(f, name("TIME_OUT_")),
          fieldOf(f, name("WRT_ENBL_")), fieldOf(f, name("addr_")),   fieldOf(f, name("coil_wen_")),
          fieldOf(f, name("reg_wen_")),  fieldOf(f, name("served_")), fieldOf(f, name("errors_")),
          fieldOf(f, name("silence_")),  fieldOf(f, name("err_total_")), fieldOf(f, name("msg_total_")),
          fieldOf(f, name("request_"))};
}

// The handles of a type: its ports, the fields after them and the items of the repeat group.
template <int kPorts>
struct Layout {
  std::array<PortFields, kPorts> port;
  Field<Bool> reset;       // RST: clears the error indications
  Field<Bool> initWrites;  // INIT_MOD: holds the written values at 0
  // N_COILS .. N_HOLDING: least table lengths
  Field<Int> coilCount, discreteCount, inputCount, holdingCount;
  EachField<Bool> coil;
  EachField<Real> holding, holdingScale;
  EachField<Bool> discrete;
  EachField<Real> input, inputScale;
};
template <int kPorts, std::size_t... P>
consteval Layout<kPorts> layoutOf(std::span<const FieldDef> f, std::index_sequence<P...>) {
  return {{portFields(f, P)...},
          fieldOf(f, "RST"),     fieldOf(f, "INIT_MOD"), fieldOf(f, "N_COILS"), fieldOf(f, "N_DISCR"),
          fieldOf(f, "N_INPUTS"), fieldOf(f, "N_HOLDING"), fieldOf(f, "BW_V"),   fieldOf(f, "AW_V"),
          fieldOf(f, "AW_M"),    fieldOf(f, "BR_V"),     fieldOf(f, "AR_V"),    fieldOf(f, "AR_M")};
}
inline constexpr Layout<1> kSlavePort = layoutOf<1>(kSlavePortFields, std::make_index_sequence<1>());
inline constexpr Layout<kMaxPorts> kSlaveMap =
    layoutOf<kMaxPorts>(kSlaveMapFields, std::make_index_sequence<kMaxPorts>());

}  // namespace slavemap
