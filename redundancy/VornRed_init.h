// Start-up of a pair and role election, the compatibility and online-change checks, and the
// status record exchanged every tick.
#pragma once
#include <cstdint>

#include "data/tunelog.h"       // CurrentAppsMatch
#include "platform/qmiodev.h"    // CpuSlot

// Registers of the redundancy in the controller's FPGA.
inline constexpr std::uint32_t kRedControl = 0x8080F046u;
inline constexpr std::uint32_t kRedStatus = 0x8080F074u;
inline constexpr std::uint32_t kRedFailoverReason = 0x8080F076u;
inline constexpr std::uint32_t kRedService = 0x8080F070u;
inline constexpr std::uint32_t kRedFrameTimer = 0x8080F028u;
inline constexpr std::uint32_t kRedBias = 0x8080F020u;
inline constexpr std::uint32_t kRedBiasLoad = 0x8080F022u;

inline constexpr std::uint32_t kRunAloneMarker = 0x414C4F4Eu;  // "ALON"
inline constexpr std::uint32_t kRunningMarker = 0x52554E4Eu;   // "RUNN"
inline constexpr std::uint32_t kStatusTag = 0x12345678u;
// Handshake words of the compatibility record.
inline constexpr std::uint32_t kSysconHello = 0x53434845u, kBackupHello = 0x424B4845u, kSysconStep = 0x53435354u,
                               kBackupStep = 0x424B5354u, kCompatibleWord = 0x434F4D50u,
                               kIncompatibleWord = 0x494E434Du;
inline constexpr std::int32_t kMaxRevisions = 81;

extern std::uint32_t _SYS_INFO_VORN_RUN_ALONE_P, _SYS_INFO_VORN_RUN_ALONE_S;
extern std::int32_t DiagnosticTest[10];

// Online change, set only by the platform.
extern std::uint32_t _SYS_INFO_QMC_OL_EN;
extern std::uint32_t _SysBaselineVal[2];
extern std::int32_t _OnLineRevisionCount;
extern std::uint32_t _SysCurRevisionVal[kMaxRevisions][2];
extern std::uint32_t OLC_SyncAlarm;
extern std::int32_t TempBackupCpuStatus;
// 1 on a backup whose last copy of the syscon's store came incomplete, until the copy ends: its
// values are not the syscon's, so it neither takes the pairing into service, nor applies the
// syscon's changes to them, nor takes up the role the hardware gives it; it asks for the copy
// again.
extern std::uint32_t BackupCopyIncomplete;
// Whether the backup's last compatibility check ended in refusing an incomplete copy, rather than
// in a refusal by the syscon or a handshake that failed: only that one asks for the copy again.
bool CopyRefusedAtLastCheck();
// The copy ends, whole or not: a refusal, a failed handshake, a new start and the way out below
// end it as a whole copy does.
void EndBackupCopy();
// A backup asking for the copy again stops when none will come: the application stopped, or its
// syscon is gone and the hardware gave it the role. It then goes out of service rather than run
// the system on a store it knows incomplete. Returns -1, the result of a start that did not pair.
std::int32_t LeaveIncompleteCopy();

// Status record exchange.
extern std::uint32_t zReceivedBackupWatchdog, zReceivedSYSCONWatchdog, _ReceivedTimeout1, _ReceivedTimeout,
    _ReceivedTimeout2, TempCounterBackupFail, BackupCpuLocalValue;
extern std::uint32_t QMDB_ExpectSyncError, QMDB_StatusValsError;
extern std::int32_t QMDB_RedundantFlt4[5], QMDB_RedundantFlt5[5], QMDB_RedundantFlt6[5];

std::int32_t InitRedundant();
std::int32_t SyncRedundant();
std::int32_t DetermineChassisNumber();
std::int32_t CheckIfOtherCPUIsRunning();
std::int32_t SetSyscon_Backup();
std::int32_t WaitBothHealthy();
std::int32_t PingPongDiagnostic();
std::int32_t DiagnosticTestFailOver();
// The failover test's results, the check-to-service mark and the status reception's counts as a
// freshly loaded module has them, with no partner record received; the debug counters are kept.
void ForgetLastRunStatusExchange();
std::int32_t RequestFailover();
std::int32_t TestSysCon();
std::int32_t AmISyscon();
std::int32_t TestALONE();
void CheckRunAlone();
void DisableUntilIntervention();
void EnableWithIntervention();

void LoadCompatableData();
void InvalidateCompatableData();
std::int32_t IsCompatibleSyscon(std::int32_t mode);
std::int32_t IsCompatibleBackup(std::int32_t mode);
std::int32_t CheckOLCCompatible();
std::int32_t VerifyTunableRange();
std::int32_t VerifyRealTunableRange(std::int32_t* direction);
std::int32_t VerifyIntTunableRange(std::int32_t* direction);
std::int32_t VerifyTimerTunableRange(std::int32_t* direction);
std::int32_t IsBlockTouchable(std::uint32_t stampHigh, std::uint32_t stampLow);
void PrintBaselineRevisionInfo();

void VornRedSendStatusValues();
// Evaluates the partner's record in _ReceivedStatusVals, of which `length` bytes were received.
void ReceiveStatusValues(std::int32_t length);
void QMDB_ShowInit();
void QMDB_ClearInit();
