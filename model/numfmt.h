#pragma once

#include <optional>
#include <string>
#include <string_view>

// Number text in the program's own conventions, independent of the C locale.
// The decimal character is the user's choice ("." or ","); it belongs to the
// workspace that reads or writes, so every routine here takes it.
namespace vek {

// A real number in plain or exponent notation with the given decimal
// character; no blanks, no thousands separators, no "inf" or "nan".
std::optional<double> ParseFloat(std::string_view text, char decimal);

// A decimal integer with an optional sign, within the 32-bit range.
std::optional<int> ParseInt(std::string_view text);

// The conversion error's own text: "'1.5' is not a valid floating point value".
std::string NotAFloatText(std::string_view text);

// printf's "%*.*f" with the given decimal character.
std::string FormatFixed(double x, int width, int decimals, char decimal);

// printf's "%*d".
std::string FormatInt(long long i, int width = 0);

// printf's "%.*e": mantissa with `digits` decimals and an exponent of at
// least `expDigits` digits, e.g. FormatExp(0.00012, 14, 3, '.') = "1.20000000000000E-004".
std::string FormatExp(double x, int digits, int expDigits, char decimal);

// General format with up to 15 significant digits, trailing zeros dropped,
// exponent form only for very large or very small magnitudes.
std::string FormatGeneral(double x, char decimal);

// Pads on the left to `width` characters.
std::string PadLeft(std::string s, int width);

} // namespace vek
