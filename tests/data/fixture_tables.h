// A small hand-made application for the data tests: the tables of vartables.h laid out as the
// generator lays them out, with a few sheets, user-block instances (one nested) and their pins,
// tunables of each kind and the system-information sheets.
#pragma once
#include "data/vartables.h"

namespace fixture {

// System-information values (the store keeps them outside the value arrays).
extern StoreString productName;
extern StoreString appName;
extern StoreString zedDate;  // shared by two records
extern float pendingLimit;   // the one pending signal, IFACE_IN_VLV.AUX_USE.A_NAME

}  // namespace fixture
