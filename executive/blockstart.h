// Block start-up: the rate-group tasks, the per-instance records of the runtime blocks, the memory
// the folders above take (LayerStage::AllocateMemory), every block's start state group by group with the block tasks, and the start of
// the ports and communications. Runs once per start, before the start barrier is released.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/vxtypes.h"

// Exported configuration words of the module.
extern std::uint32_t has_expansion, conf_enable, ServPort0Sel, debug_tunable_enable, using_data_log,
    using_quick_serv, using_quick_conf, ll_expected, FieldBusUsed, HasEgdBlock, _UseKeyPad, num_of_act_corrs,
    TotalNumEGDConsumers, TotalNumEGDProducers;
extern std::int16_t _FIRST_SERV_HDR_INDEX, _FIRST_CONF_HDR_INDEX;

void RTinit_blks();
// 0, or -1 when block start-up failed (a task not created, a table or a folder's memory not
// allocated): ApplicationInitedOK is then -1 and the rate-group tasks are held (RgFramesHeld).
std::int32_t init_blks();

// Gives the port blocks the application has their device numbers and presence words, as the
// start does after the blocks' start states.
void NumberPortBlocks();

// The service value handle of a service-visible variable by full name; 0 when it has none.
std::uint32_t ServiceHandleOf(const char* fullName);
