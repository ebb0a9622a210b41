// What the TCP and UDP drivers share: the record, the configured peer, the control codes, the
// firewall requests and the byte receive. Used by the socket driver files only.
#pragma once
#include <cstdint>

#include "platform/qmiodev.h"
#include "platform/sockdevice.h"

namespace sockdev {

inline constexpr std::int32_t kClosedStatus = 12;  // the socket is closed: connect again
inline constexpr std::uint32_t kOtherSlotPauseMs = 1000;
inline constexpr std::uint32_t kPollPauseMs = 5;
inline constexpr int kFirewallAdd = 24;
inline constexpr int kFirewallRemove = 25;

SockPortRecord* recordOf(const DevTabEntry* e);
bool otherSlot(const DevTabEntry* e);
// The receive entries' answer for a device of the partner controller.
std::int32_t partnersDevice();

// Allocates a record with no socket and no time-out and stores it in the parameter word.
SockPortRecord* allocate(DevTabEntry* e);
// Frees the record and clears the parameter word.
void release(DevTabEntry* e, SockPortRecord* p);
void fillPeers(const DevTabEntry* e, SockPortRecord* p);

// "QMCheckSecurityState" answers 1.
bool firewallActive();
// Raises event 3 with the text ("... failed.  TaskID 0x%x,-%s\n" with the calling task).
void raiseFirewallFailure(const char* pattern);

// The control codes both families share (11..13, 16, 19, 24, 25); `tcp` picks the firewall
// services. Code 20 is each family's own. Answers 0 or QMIO_REFUSED.
[[nodiscard]] std::int32_t sharedControl(DevTabEntry* e, SockPortRecord* p, std::int32_t code, std::intptr_t value,
                                         std::intptr_t value2, bool tcp);

// Who sent what a receive returned; the family decides what becomes of it.
using NoteSender = void (*)(SockPortRecord* p, const sockaddr_in& from, bool reported);

// Receives up to length bytes, pausing 5 ms while nothing comes; ends only with data, or with
// QMIO_REFUSED once the socket is -1.
[[nodiscard]] std::int32_t pollingReceive(SockPortRecord* p, void* buffer, std::int32_t length, NoteSender note);

}  // namespace sockdev
