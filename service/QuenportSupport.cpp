// The descriptor that binds the engine to this application.
#include "service/QuenportSupport.h"

#include "service/Quenport.h"
#include "service/ZqSerial.h"
#include "service/ZqTcp.h"
#include "service/ZqTrnspt.h"

namespace {

// A tool connected: its session starts at level 0.
void connectSession(std::intptr_t) {
  // The serial port is looked at first, so the TCP session is reset only when no serial port is
  // current. With neither, nothing happens.
  if (pCurZQSerialPort != nullptr) pCurZQSerialPort->session.securityLevel = 0;
  else if (pCurZQTcpPort != nullptr) pCurZQTcpPort->session.securityLevel = 0;
}

}  // namespace

// The entries are positional and must follow the member order of QuenportClassicDescriptor.
// Neighbours such as slots 1 and 2 have the same signature, so swapping them would still compile
// and would make a reset shut the control down. Slots 24 and 25 must both be filled, or
// InitializeQuenport leaves TCP off. Connect tests slot 3 before use, so the null there is
// allowed; a new caller of a slot that can be empty must test it as well.
const QuenportClassicDescriptor kApplicationDescriptor = {
    connectSession,            // 0
    ResetControl,              // 1
    ShutdownControl,           // 2
    nullptr,                   // 3 begin programming
    IsControlRunning,          // 4
    SaveValues,                // 5
    GetSystemIdentifier,       // 6
    GetControlIdentifier,      // 7
    SetControlIdentifier,      // 8
    GetApplicationIdentifier,  // 9
    GetConfigIdentifier,       // 10
    SetConfigIdentifier,       // 11
    GetProductIdentifier,      // 12
    nullptr,                   // 13 symbol record
    nullptr,                   // 14 symbol count
    ReadValForHandle,          // 15
    WriteValue,                // 16
    GetDataPacketBytes,        // 17
    ReadBytes,                 // 18
    GetArraySize,              // 19
    ReadArrayItem,             // 20
    WriteArrayItem,            // 21
    ValidateSecurityItem,      // 22
    GetValueHandle,            // 23
    TcpZqSlave,                // 24
    TcpZqListener,             // 25
    TcpZqClose,                // 26
    SciPutc,                   // 27
    SciGetc,                   // 28
    serialFlushMessage,        // 29
    ResetAllowed,              // 30
    ShutdownAllowed,           // 31
    nullptr,                   // 32 programming allowed
    GetSessionSecurityLevel,   // 33
    AccountSecurityLogin,      // 34
    QueryAccountSecurityLevel, // 35
    nullptr,                   // 36 end programming
    nullptr,                   // 37 write program memory
};
