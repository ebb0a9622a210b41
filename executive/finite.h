// The finite test that blocks apply to their real results.
#pragma once

// 1 for a finite value, 0 for an infinity or a not-a-number.
[[nodiscard]] int _finite(double value);
