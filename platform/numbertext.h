// Digits of integers and reals. All real digit arithmetic is done in float32, as on the
// controller, so that texts match the controller's to the last digit.
#pragma once
#include <cstdint>

// Decimal, octal or hexadecimal digits of an unsigned value and a NUL; returns the position
// after the NUL. Hexadecimal digits come from "0123456789ABCDEF" OR-ed with caseBits (0x20 gives
// lower case). The target holds at least 12 bytes.
char* _Prt10(std::uint32_t value, char* target);
char* _Prt8(std::uint32_t value, char* target);
char* _Prt16(std::uint32_t value, char* target, unsigned caseBits);

// The value in the radix (2..16; any other radix writes nothing) with a '-' for negatives, and a
// NUL; returns the length. The target holds at least 34 bytes.
int inttoasc(std::int32_t value, char* target, int radix);

// The largest real text these functions produce, NUL included.
inline constexpr int kRealTextSize = 96;
// Decimals beyond this are not produced (float32 has about 7 significant digits).
inline constexpr int kMaxDecimals = 80;

// The argument of a real conversion as float32; magnitudes beyond float32 become infinities.
float toFloat32(double value);

// Fixed point of a magnitude (0 <= m, finite) with p decimals, rounded by adding 0.5 / 10^p:
// places 10^4 down to 10^-p, leading zeros above the units dropped, a digit above 9 written as 9.
// Returns the length; no NUL.
int fixedText(char* target, float magnitude, int decimals);

// Scientific text of a magnitude (0 <= m; above 1e38 shown as 1e38) with p decimals, rounded:
// a digit, '.', p digits, the letter, '+' or '-' and the exponent without leading zeros.
// Returns the length; no NUL.
int scientificText(char* target, float magnitude, int decimals, char letter);

// Real text for the device writers: '-' for negatives; a magnitude above 100000 as one digit,
// '.', the decimals (not rounded), "E", sign and a two-digit exponent; otherwise fixed point with
// the decimals (a negative count counts as 2; 0 gives the integer digits only). Writes a NUL
// and returns the length; the target holds kRealTextSize bytes.
int realtoasc(char* target, int decimals, double value);

// The decimal value of an identity text: each character but '-' counts as its code minus '0',
// so "12-345" reads 12345 and a text that is no number reads as whatever that makes.
std::uint32_t vornStrtoI(const char* text);
