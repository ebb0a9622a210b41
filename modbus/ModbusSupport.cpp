/*
 * Wraps SendSysMessage for the Modbus tasks and keeps their error words, error counters and the
 * redundancy hold-off. The error functions change a local variable only when the message that
 * carries its new value returns 1. The item and poll wrappers just pass that result on, and their
 * callers decide what to store.
 */
#include "modbus/ModbusSupport.h"

#include <atomic>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/redundancylink.h"
#include "platform/qmiodev.h"

namespace {

constexpr std::uint32_t kAppSysError = 6;

// Any result other than 1 becomes 0, so callers need to test for one success value only.
std::uint32_t send(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  return SendSysMessage(type, index, value, extra) == 1 ? 1u : 0u;
}

}  // namespace

std::uint32_t MOD_SendSysMessage_S_T_CMD(std::int32_t index) {
  return send(kSysModServed, static_cast<std::uint32_t>(index), 0, 0);
}

std::uint32_t MOD_SendSysMessage_S6_CMD(std::int32_t instance, std::uint32_t value, std::int32_t index) {
  return send(kSysModItem, static_cast<std::uint32_t>(instance), value, static_cast<std::uint32_t>(index));
}

std::uint32_t MOD_SendSysMessage_M_T_CMD(std::int32_t instance) {
  return send(kSysModPoll, static_cast<std::uint32_t>(instance), 0, 0);
}

std::uint32_t MOD_SendSysMessage_M_M_CMD(std::int32_t instance, std::uint32_t value, std::uint32_t extra) {
  return send(kSysModError, static_cast<std::uint32_t>(instance), value, extra);
}

std::int32_t Fetch_tCntIValAddress(const std::int32_t* variable) {
  // Address arithmetic rather than pointer subtraction: the variable need not lie in mr_i.
  auto delta = reinterpret_cast<std::intptr_t>(variable) - reinterpret_cast<std::intptr_t>(&mr_i[0]);
  // Turns the byte distance into an int32 index: a variable 12 bytes past the start of mr_i gives
  // 3.
  return static_cast<std::int32_t>(delta / 4);
}

std::uint32_t set_error_exception(std::int32_t* errorCount, std::int32_t* errorCode, std::int32_t code,
                                  std::int32_t) {
  if (send(kSysIntWrite, static_cast<std::uint32_t>(Fetch_tCntIValAddress(errorCount)),
           static_cast<std::uint32_t>(*errorCount + 1), 0) == 1)
    std::atomic_ref<std::int32_t>(*errorCount).fetch_add(1);  // the block takes the count meanwhile
  // Count and code go out as separate messages, so one can be taken and the other refused; the
  // answer tells only about the code.
  std::uint32_t r = send(kSysIntWrite, static_cast<std::uint32_t>(Fetch_tCntIValAddress(errorCode)),
                         static_cast<std::uint32_t>(code), 0);
  if (r == 1) *errorCode = code;
  return r;
}

void MOD_SetErrorValue(std::uint32_t* errorWord, const ModbusMasterRequest* entry, std::int32_t device,
                       std::int32_t instance, std::uint32_t value) {
  // A device number out of range counts as slot 0, which the next test lets through like the CPU's
  // own slot.
  std::uint32_t slot = (device >= 0 && device < ndevs) ? devtab[device].slot : 0;
  if (slot != CpuSlot && slot != 0 && value != 0) return;
  if (send(kSysModError, static_cast<std::uint32_t>(instance), value,
           static_cast<std::uint32_t>(entry->extra)) == 1)
    *errorWord = value;
}

int QMIO_SendAppSysError(const char* text) { return SendAppEvent(kAppSysError, text); }

// Only a change of BackupCpuStatus to 0 starts the hold-off; other changes are just remembered.
// With last starting at -1, a status of 0 on the first call starts it too.
void CheckRedundantCpusModbusSlave(std::int32_t* last, std::int32_t* force, std::int32_t* countdown,
                                   std::int32_t decide) {
  if (RedundantCpusExpected != 1) return;
  if (BackupCpuStatus != *last) {
    if (BackupCpuStatus == 0) {
      *force = 1;
      *countdown = 10;
    }
    *last = BackupCpuStatus;
  }
  // The countdown is not lowered here: the caller has to run it down, and force stays 1 until a
  // call with decide 1 finds it at 0 or below.
  if (decide == 1 && *countdown <= 0) *force = 0;
}

void ModTaskEnable() {}
