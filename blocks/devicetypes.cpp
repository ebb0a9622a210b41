// The device block types: fields here, code registered by the folder that owns the device
// (blocks/deviceblocks.h). A type's step and start are the registry's trampolines of its
// position in this family.
#include <array>
#include <iterator>
#include <utility>

#include "blocks/boutfields.h"
#include "blocks/deviceblocks.h"
#include "blocks/devicefields.h"
#include "blocks/drxfields.h"
#include "blocks/enetipsfields.h"
#include "blocks/families.h"
#include "blocks/fastlogfields.h"
#include "blocks/fielddefs.h"
#include "blocks/masterlinkfields.h"
#include "blocks/networkfields.h"
#include "blocks/numberednames.h"
#include "blocks/panelfields.h"
#include "blocks/pdofields.h"
#include "blocks/quenportfields.h"
#include "blocks/rtdfields.h"
#include "blocks/rxcpdofields.h"
#include "blocks/sdofields.h"
#include "blocks/slavemapfields.h"
#include "blocks/znbinfields.h"
#include "blocks/znnodefields.h"

namespace {

using namespace fields;

// The port blocks: a device number that start-up sets, and the device's status words that the
// socket and serial layers write. A UDP port's also takes its peer's four address octets (most
// significant first), which the sheet keeps with the persistent values.
constexpr FieldDef kTcpPort[] = {out("TCP_P", Int), out("P_STATUS", Int), out("FAULT", Bool)};
constexpr FieldDef kUdpPort[] = {out("UDP_P", Int), out("P_STATUS", Int), out("FAULT", Bool),
                                 in("IP_1", Int),   in("IP_2", Int),      in("IP_3", Int),    in("IP_4", Int)};
// The serial port's also holds its settings, which start-up and the housekeeping task apply to the
// device.
constexpr FieldDef kSerialPort[] = {
    out("SIO_PORT", Int), out("P_STATUS", Int), out("FAULT", Bool), in("BAUD", Int),     in("BITS", Int),
    in("STOP", Int),      in("PARITY", Int),    in("MODE", Int),    in("FLOW", Int),     in("ECHO", Int),
    in("ENDLINE", Int),   in("IGNCR", Int),     in("DRIVER", Int),  in("P_FLUSH", Bool),
};
// No group runs them (they are placed @None); the words are the devices'.
void portBlock(const BlockFrame&) {}

template <DeviceType T>
constexpr BlockTypeDef device(const char* name, std::span<const FieldDef> fields, int maxRepeat = 0) {
  return {.name = name, .fields = fields, .minRepeat = maxRepeat > 0 ? 1 : 0, .maxRepeat = maxRepeat,
          .step = deviceblocks::step<T>, .start = deviceblocks::start<T>, .stop = deviceblocks::stop<T>};
}

constexpr BlockTypeDef kTypes[] = {
    device<DeviceType::BI_VORN>("BI_VORN", bivorn::kFields),
    device<DeviceType::TSS_VORN>("TSS_VORN", tssvorn::kFields),
    device<DeviceType::DLOG>("DLOG", fastlog::kFields),
    device<DeviceType::ACT_VORN>("ACT_VORN", actvorn::kFields),
    device<DeviceType::AO_VORN>("AO_VORN", aovorn::kFields),
    device<DeviceType::AI_VORN>("AI_VORN", aivorn::kFields),
    device<DeviceType::BO_VORN>("BO_VORN", bovorn::kFields),
    device<DeviceType::RTC>("RTC", rtcfields::kFields),
    device<DeviceType::KEYPAD_TARN>("KEYPAD_TARN", keypadfields::kFields),
    device<DeviceType::CHASS_STATUS>("CHASS_STATUS", chassisfields::kFields),
    device<DeviceType::MOD_SLAVE>("MOD_SLAVE", slavemap::kSlavePortFields, slavemap::kMaxItems),
    device<DeviceType::QUENPORT>("QUENPORT", quenportfields::kFields),
    device<DeviceType::MOD_MAP>("MOD_MAP", slavemap::kSlaveMapFields, slavemap::kMaxItems),
    {.name = "TCP_P", .fields = kTcpPort, .step = portBlock},
    {.name = "UDP_P", .fields = kUdpPort, .step = portBlock},
    {.name = "SIO_PORT", .fields = kSerialPort, .step = portBlock},
    device<DeviceType::TCP_LINK>("TCP_LINK", masterlink::kLinkFields, masterlink::kMaxRegisters),
    device<DeviceType::ENET_IPS>("ENET_IPS", enetips::kFields),
    device<DeviceType::RX_PDO>("RX_PDO", rx4pdo::kRxFields),
    device<DeviceType::RX_PDO_OBJ>("RX_PDO_OBJ", rx4pdo::kObjFields),
    device<DeviceType::TX_PDO>("TX_PDO", rx4pdo::kTxFields),
    device<DeviceType::CAN_DRVR>("CAN_DRVR", drxfields::kFields),
    device<DeviceType::ZN_RTD>("ZN_RTD", znrtd::kFields),
    device<DeviceType::CANOPEN_NTW>("CANOPEN_NTW", networkblock::kFields),
    device<DeviceType::RXC_PDO>("RXC_PDO", rxcpdo::kRxFields),
    device<DeviceType::RXC_PDO_OBJ>("RXC_PDO_OBJ", rxcpdo::kObjFields),
    device<DeviceType::ZN_AI>("ZN_AI", znai::kFields),
    device<DeviceType::ZN_AO>("ZN_AO", znao::kFields),
    device<DeviceType::ZN_NODE>("ZN_NODE", znnode::kFields),
    device<DeviceType::ZN_BIN>("ZN_BIN", znbin::kFields),
    device<DeviceType::BOUT>("BOUT", bout::kFields),
    device<DeviceType::RX4_SDO>("RX4_SDO", rx4sdo::kChannelFields),
    device<DeviceType::CAN_PORT>("CAN_PORT", canport::kFields),
};

// Each registered type stands at its handle's place, since the registry reports a type that
// missed its code by that place; the port blocks fill the gaps.
template <std::size_t... I>
constexpr bool inTheirPlaces(std::index_sequence<I...>) {
  return ((kTypes[I].step == portBlock || kTypes[I].step == deviceblocks::step<static_cast<DeviceType>(I)>) && ...);
}
static_assert(inTheirPlaces(std::make_index_sequence<std::size(kTypes)>()));

}  // namespace

std::span<const BlockTypeDef> deviceTypes() { return kTypes; }
