// Block start-up's words and helpers: the module's exported configuration words, the device
// numbers of the port blocks, and the service handle of a variable. The stages themselves are the
// start plan's (executive/startplan.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/vxtypes.h"

// Exported configuration words of the module.
extern std::uint32_t has_expansion, conf_enable, ServPort0Sel, debug_tunable_enable, using_data_log,
    using_quick_serv, using_quick_conf, ll_expected, FieldBusUsed, HasEgdBlock, _UseKeyPad, num_of_act_corrs,
    TotalNumEGDConsumers, TotalNumEGDProducers;
extern std::int16_t _FIRST_SERV_HDR_INDEX, _FIRST_CONF_HDR_INDEX;

// The port blocks numbered before the serial settings are applied, and those numbered after.
enum class PortNumbering : std::uint8_t { BeforeSerial, AfterSerial };
// Gives the port blocks the application has their device numbers and presence words.
void NumberPortBlocks(PortNumbering which);

// The service value handle of a service-visible variable by full name; 0 when it has none.
[[nodiscard]] std::uint32_t ServiceHandleOf(const char* fullName);
