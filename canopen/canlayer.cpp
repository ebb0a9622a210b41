/*
 * Connects the CAN stack to the executive through one table of stage hooks and a chain of block
 * registrations, both made by InstallCanLayer. Once installed, the hooks start the networks, run
 * network 0's receive pass in the 10 ms frame and those of networks 1 and 2 in the 20 ms frame,
 * and close all three at the stop. COisused decides at each pass whether a network is served.
 */
#include "canopen/canlayer.h"

#include "canopen/canopen_calls.h"
#include "canopen/drxblock.h"
#include "canopen/network_a_setup.h"
#include "canopen/network_bc_setup.h"
#include "canopen/network_block.h"
#include "canopen/networkb.h"
#include "canopen/remoteanalog.h"
#include "canopen/remoterelays.h"
#include "canopen/rx4pdo.h"
#include "canopen/rx4sdo.h"
#include "canopen/rxcpdo.h"
#include "canopen/syncgather.h"
#include "canopen/znbin.h"
#include "canopen/znnode.h"
#include "canopen/znrtd.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "image/canboard.h"
#include "platform/qmosproc.h"

vx::TASK_ID _CANOPEN_DRXSlowMsgPid0 = 0, _DRX_Tx_Rcv_IdentityPid0 = 0;

namespace {

// The start and the stop walk this same table, so a task added here is handed to both, with its id
// kept in the variable named last.
const LayerTask kTasks[] = {
    {CANOPEN_DRXSlowMsg0, 8192, 39, "_CANOPEN_DRXSlowMsg", &_CANOPEN_DRXSlowMsgPid0},
    {DRX_Tx_Rcv_Identity0, 8192, 39, "_DRX_Tx_Rcv_Identity", &_DRX_Tx_Rcv_IdentityPid0},
};

std::int32_t startTasks() { return StartLayerTasks(kTasks); }
std::int32_t stopTasks() { return StopLayerTasks(kTasks); }

std::int32_t startNetworks() {
  init_can_protocols();
  return 0;
}

// A network that cannot be served is seen by its nodes' supervision; the pass goes on.
std::int32_t serve10() {
  if (COisused[0] != 0) static_cast<void>(CanOpen(0, 10));
  return 0;
}

std::int32_t serve20() {
  if (COisused[1] != 0) static_cast<void>(CanOpen(1, 20));
  if (COisused[2] != 0) static_cast<void>(CanOpen(2, 20));
  // Comes after network 1's receive pass, so that PDOs dispatched there can be unpacked in the
  // same frame.
  UnpackNetworkB();
  return 0;
}

// Network B's nodes to pre-operational, then each network closed with a pause before it. The stop
// goes on past a network that does not answer.
std::int32_t stopNetworks() {
  const std::uint32_t* const nodes[] = {&CNFG_CAN2_ZN_NODE3_RTD_8C_2099_NODE_ID, &CNFG_CAN2_ZN_NODE1_AIO_2097_NODE_ID,
                                        &CNFG_CAN2_ZN_NODE2_AIO_2098_NODE_ID, &CNFG_CAN2_ZN_NODE4_BI_2100_NODE_ID,
                                        &CNFG_CAN2_ZN_NODE5_BO_2101_NODE_ID};
  // Must precede the closes, since CanOpenClose marks a network as not open. Just the low byte of
  // each word is taken as the node id: 0x00010003 addresses node 3. The pause that follows leaves
  // time for the commands to go out before network 1 is closed.
  for (const std::uint32_t* node : nodes) static_cast<void>(CanOpenNodeGoPreOperational(1, static_cast<std::int32_t>(*node & 0xFFu)));
  QMOS_SleepMillisec(5);
  static_cast<void>(CanOpenClose(0));
  QMCanLed1Off();
  QMOS_SleepMillisec(5);
  static_cast<void>(CanOpenClose(1));
  QMCanLed2Off();
  QMOS_SleepMillisec(5);
  static_cast<void>(CanOpenClose(2));
  return 0;
}

const LayerHookEntry kHooks[] = {
    {LayerStage::BindWords, BindSyncGatherWords}, {LayerStage::BindWords, BindDrxWords},
    {LayerStage::BindWords, BindNetworkASetupWords},
    {LayerStage::BindWords, BindNetworkBCSetupWords},
    {LayerStage::BindWords, BindZnNodeWords},
    {LayerStage::Gather10, _R10_syncgather},
    {LayerStage::Gather20, _R20_syncgather},      {LayerStage::Serve10, serve10},
    {LayerStage::Serve20, serve20},               {LayerStage::StartComms, startNetworks},
    {LayerStage::StopNetworks, stopNetworks},
    {LayerStage::StartTasks, startTasks},         {LayerStage::StopTasks, stopTasks},
};

}  // namespace

bool InstallCanLayer() {
  // The chain stops at the first refusal: later blocks are then not registered, and nothing done
  // before it is undone here.
  return InstallLayerHooks(kHooks) && RegisterRx4PdoBlocks() && RegisterDrxBlocks() && RegisterZnRtdBlock() &&
         RegisterNetworkBlock() && RegisterRxcPdoBlocks() && RegisterRemoteAnalogBlocks() &&
         RegisterZnNodeBlock() && RegisterZnBinBlock() &&
         RegisterRemoteRelayBlock() && RegisterRx4SdoBlock();
}
