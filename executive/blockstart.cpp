/*
 * Writes fixed numbers into port variables looked up by name, and builds service handles from the
 * HMI data tables. NumberPortBlocks picks one of two tables, and numberPorts resolves and stores
 * each entry at the moment of the call, keeping no addresses. The exported words start at zero and
 * nothing below changes them.
 */
#include "executive/blockstart.h"

#include <cstring>

#include "data/varlookup.h"
#include "data/vartables.h"

std::uint32_t has_expansion = 0, conf_enable = 0, ServPort0Sel = 0, debug_tunable_enable = 0, using_data_log = 0,
              using_quick_serv = 0, using_quick_conf = 0, ll_expected = 0, FieldBusUsed = 0, HasEgdBlock = 0,
              _UseKeyPad = 0, num_of_act_corrs = 0, TotalNumEGDConsumers = 0, TotalNumEGDProducers = 0;
std::int16_t _FIRST_SERV_HDR_INDEX = 0, _FIRST_CONF_HDR_INDEX = 0;

namespace {

struct PortNumber {
  const char* name;
  std::int32_t value;
};
const PortNumber kPortsBeforeSerial[] = {
    {"CNFG_ETHER.NETADDR_1.TCP_P", 2},   {"CNFG_ETHER.NETADDR_2.TCP_P", 5},    {"CNFG_ETHER.PORT_5001.UDP_P", 4},
    {"CNFG_ETHER.PORT_5001.P_STATUS", 1}, {"CNFG_ETHER.PORT_5002.UDP_P", 6},   {"CNFG_ETHER.PORT_5002.P_STATUS", 1},
    {"CNFG_SIO.COMM1_PORT.SIO_PORT", 1}, {"CNFG_SIO.COMM1_PORT.P_STATUS", 1}};
const PortNumber kPortsAfterSerial[] = {{"IFACE_PXLR2.TCP_P.TCP_P", 8},
                                        {"IFACE_TVRX.TCP_P.TCP_P", 9},
                                        {"SIM.PORT5005_TO_SIM.UDP_P", 7},
                                        {"SIM.PORT5005_TO_SIM.P_STATUS", 1}};

// A port block the application lacks is left out.
template <std::size_t N>
void numberPorts(const PortNumber (&ports)[N]) {
  for (const PortNumber& port : ports) {
    char type = 0;
    void* address = nullptr;
    if (get_dbug_address(port.name, &type, 0, &address, nullptr) != kLookupFound) continue;
    // The type letter from the lookup decides the stored form: 2 goes into an 'A' variable as 2.0f
    // and into the others as a 32-bit integer. A variable of another type is left untouched.
    if (type == 'A')
      *static_cast<float*>(address) = static_cast<float>(port.value);
    else if (type == 'I' || type == 'B' || type == 'U')
      *static_cast<std::int32_t*>(address) = port.value;
  }
}

}  // namespace

std::uint32_t ServiceHandleOf(const char* fullName) {
  constexpr std::uint32_t kServiceTable = 0xFu << 20;
  for (std::int32_t i = 0; i < numHmiData; ++i) {
    // Names may be null, so the test precedes strcmp; with duplicates the lowest index wins.
    if (HmiDataName[i] != nullptr && std::strcmp(HmiDataName[i], fullName) == 0) {
      // A write names its entry by the whole handle, flags and type included, so a handle without
      // them would never equal the one a tool writes with.
      const HmiDataVal& e = HmiDataVals[i];
      // Flags start at bit 29, type at bit 24, table at bit 20, index at bit 0: flags 1, type 3,
      // index 5 give 0x23F00005. An index of 0x100000 or more would spill into the table bits.
      return static_cast<std::uint32_t>(e.serviceFlags) << 29 | static_cast<std::uint32_t>(e.serviceType) << 24 |
             kServiceTable | static_cast<std::uint32_t>(i);
    }
  }
  // Zero cannot be mistaken for an entry, since the table bits are set in every handle built
  // above.
  return 0;
}

void NumberPortBlocks(PortNumbering which) {
  if (which == PortNumbering::BeforeSerial)
    numberPorts(kPortsBeforeSerial);
  else
    numberPorts(kPortsAfterSerial);
}
