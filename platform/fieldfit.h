// Fitting a converted text into a field of fixed width: a number that does not fit loses
// decimals first and is then marked with '*' and cut from the left, never widened.
#pragma once

// Number of characters from the '.' of a text to its end or to an exponent letter 'e'/'E', the
// '.' included; 0 when the text holds no '.'.
int decimalPartLength(const char* text, int length);

// Drops the last `count` characters of the decimal part (count at most decimalPartLength), and
// the '.' too when it would be left as the last character of that part. An exponent stays.
// Returns the new length.
int dropDecimals(char* text, int length, int count);

// Right-justifies text in width characters of pad; a longer text is cut to its first width
// characters. Returns width, or the length (text copied whole) for a width of 0 or less.
// Writes no NUL.
int sput_rstrn(char* target, const char* text, int length, int width, char pad);

// Right-justifies text in width characters of pad; a longer text becomes '*' and its last
// width - 1 characters. Returns width, or the length (text copied whole) for a width of 0 or
// less. Writes no NUL.
int sput_lstrn(char* target, const char* text, int length, int width, char pad);
