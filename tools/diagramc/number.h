// The numbers of the sheets. The generated code holds a real as the sheet writes it, with an `f`
// after it, so only plain decimals are taken: 0x1e would become 0x1ef (495), and 010 in an
// expression octal 8 where the generator reads 10.
#pragma once
#include <cstddef>
#include <string>

namespace diagramc {

// The length of the plain decimal at s[pos] (digits, an optional point and fraction, an optional
// exponent), or 0 when none stands there: no digit, an exponent without digits, a whole number
// with a leading zero, or a decimal that runs on into a name or a second point.
std::size_t plainDecimalLength(const std::string& s, std::size_t pos);

// A real as the code holds it, a float: finite, and not rounded to zero unless it is zero.
bool fitsFloat(const std::string& decimal);

}  // namespace diagramc
