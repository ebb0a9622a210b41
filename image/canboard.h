// The board's CAN calls: the fourth controller's enable and the two CAN LEDs.
#pragma once

void QMCan4Enable();
void QMCanLed1Off();
void QMCanLed2Off();

namespace vx::can {
// Simulation interface: what the board calls have done since power-up.
bool controller4Enabled();
bool ledOn(int led);  // led 1 or 2; on at power-up
void resetBoard();
}  // namespace vx::can
