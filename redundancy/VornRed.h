// Frame-timer synchronisation of the backup to the system controller, and the hardware failover.
#pragma once
#include <cstdint>

// [0] is the time of the last sync, [1] the frame's beginning, [2] the measured offset, [3] when
// the last status record was built.
extern std::uint32_t ClkSync[5];
extern std::uint32_t ExpectSyncMessage;
extern std::int32_t MFTBiasVal;
extern std::int32_t _Adj_DTimeVorn, _Adj_DTime, _Adj_DVTime1, _Adj_DVTime2, _Adj_DVTime3;
extern std::int16_t _AdjFast, _AdjMed, _AdjSlow;
extern std::int32_t _VornDelayAdjCountFast, _VornDelayAdjCountMedium, _VornDelayAdjCountSlow, _VornRuntimeAdder;
// Observations per error band: 0 to 2 above the expected offset, widest band first, 3 to 5 below
// it likewise.
extern std::uint32_t VornClockSyncAdjust[6];
extern std::uint32_t DRSystemMftInSync;
extern std::uint32_t _MFTInSync, _MFTNotSync;
extern std::uint32_t QMDB_BackupSyncMissed, QMDB_SysconSyncMissed;

void VornMFT_ClockStart();
std::uint32_t VornMFT_ClockSync(std::int32_t unused);
void VornMFT_ClockSetOff();
void HandleFailover();
void HandleTimer1Function();
void QMDB_ShowRed();
void QMDB_ClearRed();
