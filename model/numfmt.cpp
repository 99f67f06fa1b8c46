/*
 * Converts between numbers and text with a chosen decimal character, through from_chars and
 * to_chars so that the C locale never takes part. Parsing rebuilds the text in the '.' form that
 * from_chars reads, and it refuses any text that from_chars cannot consume whole. Formatting
 * writes the '.' form and swaps in the decimal character at the end.
 */
#include "model/numfmt.h"

#include "model/exception.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vek {

std::optional<double> ParseFloat(std::string_view text, char decimal)
{
    // The 400-character cap keeps the copy within buf.
    if (text.empty() || text.size() > 400)
        return std::nullopt;
    char buf[402];
    size_t n = 0;
    size_t i = 0;
    // from_chars takes no leading '+', so one is skipped; a lone "+" is refused.
    if (text[0] == '+') {
        i = 1;
        if (text.size() == 1)
            return std::nullopt;
    }
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            buf[n++] = c;
        } else if (c == decimal) {
            buf[n++] = '.';
        } else if (c == '-' || c == '+' || c == 'e' || c == 'E') {
            buf[n++] = c;
        } else {
            return std::nullopt; // the other decimal character, letters, blanks
        }
    }
    if (!digits)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(buf, buf + n, value);
    // A value beyond double's range such as "1e999" gives an error code, so it is refused rather
    // than clamped.
    if (ec != std::errc() || end != buf + n || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseInt(std::string_view text)
{
    // One leading '+' is dropped; a second one, or nothing after it, is refused; from_chars itself
    // takes '-' and reports values beyond int as errors.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text[0] == '+')
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string NotAFloatText(std::string_view text)
{
    // built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + string at -O2
    std::string s = "'";
    s.append(text);
    s.append("' is not a valid floating point value");
    return s;
}

std::string PadLeft(std::string s, int width)
{
    // Longer text is never cut; a width of 0 or less leaves it as is.
    if (width > 0 && static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

std::string FormatFixed(double x, int width, int decimals, char decimal)
{
    // A number that is not finite must never reach a file or the report.
    if (!std::isfinite(x))
        throw EvekException("Cannot write a number that is not finite");
    char buf[400];
    // Fixed form with exactly `decimals` decimals; text that does not fit the buffer becomes "?".
    // E.g. 3.14159 with width 8, 2 decimals and ',' gives "    3,14".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("?");
    if (decimal != '.')
        for (char& c : s)
            if (c == '.')
                c = decimal;
    return PadLeft(std::move(s), width);
}

std::string FormatInt(long long i, int width) { return PadLeft(std::to_string(i), width); }

std::string FormatExp(double x, int digits, int expDigits, char decimal)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? "NAN" : (x > 0 ? "INF" : "-INF");
    char buf[128];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, digits);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("?");
    // to_chars writes e.g. "-2.50e+03" for -2500 with 2 digits; the exponent is rebuilt with 'E',
    // its sign and leading zeros, giving "-2.50E+003" for expDigits 3.
    const auto e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        const char sign = s[e + 1];
        std::string ex = s.substr(e + 2);
        while (static_cast<int>(ex.size()) < expDigits)
            ex.insert(0, 1, '0');
        s = mant + 'E' + sign + ex;
    }
    if (decimal != '.')
        for (char& c : s)
            if (c == '.')
                c = decimal;
    return s;
}

std::string FormatGeneral(double x, char decimal)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? "NAN" : (x > 0 ? "INF" : "-INF");
    // Zero, -0 included, returns early, before log10 would see it.
    if (x == 0)
        return "0";
    const double ax = std::fabs(x);
    char buf[64];
    std::string s;
    if (ax >= 1e-5 && ax < 1e15) {
        // fixed form with 15 significant digits, trailing zeros dropped
        const int intDigits = static_cast<int>(std::floor(std::log10(ax))) + 1;
        const int decimals = std::max(0, 15 - intDigits);
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
        s.assign(buf, ec == std::errc() ? end : buf);
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
    } else {
        // 14 mantissa decimals make 15 significant digits; trailing zeros and leading exponent
        // zeros are dropped, so 1.5e20 gives "1.5E+20" and 1e-7 gives "1E-7".
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
        s.assign(buf, ec == std::errc() ? end : buf);
        const auto e = s.find('e');
        std::string mant = s.substr(0, e);
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0')
                mant.pop_back();
            if (mant.back() == '.')
                mant.pop_back();
        }
        const char sign = s[e + 1];
        std::string ex = s.substr(e + 2);
        while (ex.size() > 1 && ex[0] == '0')
            ex.erase(0, 1);
        s = mant + "E" + (sign == '-' ? "-" : "+") + ex;
    }
    if (decimal != '.')
        for (char& c : s)
            if (c == '.')
                c = decimal;
    return s;
}

} // namespace vek
