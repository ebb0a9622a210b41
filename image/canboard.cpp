/*
 * Keeps three atomic flags that the board calls change one way only, enable on and LEDs off, until
 * resetBoard restores the power-up values.
 */
#include "image/canboard.h"

#include <atomic>

namespace {
std::atomic<bool> enabled4{false}, led1{true}, led2{true};
}  // namespace

void QMCan4Enable() { enabled4 = true; }
void QMCanLed1Off() { led1 = false; }
void QMCanLed2Off() { led2 = false; }

bool vx::can::controller4Enabled() { return enabled4; }
bool vx::can::ledOn(int led) { return led == 1 ? led1.load() : led == 2 ? led2.load() : false; }
void vx::can::resetBoard() {
  enabled4 = false;
  led1 = led2 = true;
}
