// The application's three CAN networks with the least set-up the executive's tests need (port,
// node id, bit rate, an empty dictionary), opened on the simulated buses.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "canopen/canopen_networks.h"
#include "canopen/network_block_words.h"
#include "executive/runwords.h"
#include "image/canbus.h"

inline void openBareCanNetworks() {
  vx::can::resetAll();
  VmeMasterController = 1;
  BindCanNetworkBlockWords();
  *CanNetworkBlock.networkAEnable = 1;
  init_can_protocols();
  OdEntry* const dictionaries[kNetworks] = {CANOpenACommProfileArea, CANOpenBCommProfileArea, CANOpenCCommProfileArea};
  for (int n = 0; n < kNetworks; ++n) {
    for (int k = 0; k < kOdCount[n]; ++k) dictionaries[n][k] = {0xFFFF, 0xFF, 0xFF, 0xFF, kOdAbsentObject};
    COImagesApp[n].ControllerId = static_cast<std::uint8_t>(n);
    COImagesApp[n].NodeId = 1;
    COImagesApp[n].BaudRate = 500;
    COImagesApp[n].RxMsgCount = 0;
  }
  for (int n = 0; n < kNetworks; ++n) ASSERT_EQ(CanOpenOpen(n), 0) << "network " << n;
}

inline int canFramesWithCobId(int bus, std::uint16_t cobId) {
  int count = 0;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(bus)) count += f.frame.cobId == cobId ? 1 : 0;
  return count;
}

inline void closeCanNetworks() {
  for (int n = 0; n < kNetworks; ++n) static_cast<void>(CanOpenClose(n));
  vx::can::resetAll();
}
