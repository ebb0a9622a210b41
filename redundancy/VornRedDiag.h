// Health diagnostics of a running pair: status records, health and role bits, DIP switches.
#pragma once
#include <cstdint>

extern std::uint32_t DR_DiagnosticFault, WaitingForIntervention, DRCommsWorking, CC_DO8_ReadbackFault, WDTimeout,
    CCFault, DipSwitchAlarm, DRDiagStartGood, EthDebounce, CommMisses, CCFaultRstDelay, IamSysconCnt,
    OtherIsSysconCnt;
extern std::uint32_t QMDB_CommMisses1, QMDB_CommMissesMax;
extern std::int32_t QMDB_RedundantFlt1[7], QMDB_RedundantFlt2[6], QMDB_RedundantFlt3[6];

std::int32_t RealTimeDRChecks(std::uint32_t partnerHealth, std::uint32_t partnerDip, std::uint32_t partnerControl);
void RunTimeDRChecks();
void ShutdownBackupCPU(std::int32_t reason);
void ResetDRdiags(std::int32_t gained);
void GetDiagnosticStatus(std::uint32_t out[7]);
void ResetDRCommsCheck();
void SetDiagnosticFault(std::uint32_t value);
void SetCCFault();
void TestCCDO8RBFault(std::uint32_t value);
std::int32_t WasILastSyscon();
// The flags, filters and one-shots as a freshly loaded module has them; the debug counters, the
// fault records and the platform's readback flag are kept.
void ForgetLastRunDiagnostics();
void QMDB_ShowDiag();
void QMDB_ClearDiag();
