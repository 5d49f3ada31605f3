/*
 * Text and number conversions and the data directory's name; the number helpers build on one
 * another, PointsText feeding RealToText's digits through AddCommas, and the padding helpers cut
 * their result to 255 characters.
 */
#include "util/helpers.h"

#include <cmath>
#include <cstdio>

#include "door/session.h"
#include "platform/files.h"
#include "values/real48.h"

namespace {
constexpr std::size_t kMaxText = 255;

void Cut(std::string& s) {
    if (s.size() > kMaxText) s.resize(kMaxText);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

const char* const DataDirectory = "data";

// Only the first 67 characters of the path are looked at.
bool DirExists(const std::string& path) {
    return platform::IsDirectory(path.substr(0, 67));
}

std::string IntToText(int32_t value) {
    return std::to_string(value);
}

std::string RealToText(double value, int base) {
    // Zero, negatives and NaN all fail this test and give "0".
    if (!(value > 0)) return "0";
    static const char kDigits[] = "0123456789ABCDEF";
    if (value < 1) {
        // Below 1 the place values are worked out from the logarithm: a
        // value with a first place value under 1 has no digit at all (in
        // base 10 anything below a tenth gives an empty text), one from a
        // tenth up gives the single digit 0.
        double lnBase = std::log(static_cast<double>(base));
        double k = std::trunc(RoundToReal48(std::log(value) / lnBase));
        double place = RoundToReal48(std::exp(k * lnBase));
        std::string s;
        while (place > 0.999) {
            double d = std::trunc(RoundToReal48(value / place));
            s += kDigits[static_cast<int>(d)];
            value = RoundToReal48(value - d * place);
            place = RoundToReal48(place / base);
        }
        return s;
    }
    // From 1 up the text is exactly the digits of the whole part.
    double whole = std::floor(value);
    if (base == 10) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", whole);
        return buf;
    }
    // Other bases peel digits off the low end: 255 in base 16 gives remainder 15 ("F"), then 15
    // gives "F", so "FF".
    std::string s;
    while (whole >= 1) {
        double q = std::floor(whole / base);
        s.insert(s.begin(), kDigits[static_cast<int>(whole - q * base)]);
        whole = q;
    }
    return s;
}

// Reads the longest number at the start after blanks and ignores what follows: "12abc" gives 12,
// "12." gives 12, "1e" gives 1, and text with no digit before any point gives 0.
double TextToReal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == digits) return 0;
    std::size_t end = i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t frac = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i > frac)
            end = i;
        else
            i = end;
    }
    // An exponent counts only right after the digits, and only with digits of its own.
    if (i == end && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t expDigits = j;
        while (j < text.size() && IsDigit(text[j]))
            ++j;
        if (j > expDigits) end = j;
    }
    std::string number(text.substr(start, end - start));
    double v = std::strtod(number.c_str(), nullptr);
    // An overflowing exponent such as "1e999" gives 0 rather than infinity.
    return std::isfinite(v) ? v : 0;
}

// Inserts from the right, so earlier insertions do not move later positions: "1234567" gets a
// comma at 4, then at 1, giving "1,234,567"; three digits or fewer are left alone.
void AddCommas(std::string& text) {
    for (int pos = static_cast<int>(text.size()) - 2; pos > 1; pos -= 3)
        text.insert(static_cast<std::size_t>(pos - 1), 1, ',');
}

std::string PointsText(double value) {
    std::string s = RealToText(value, 10);
    AddCommas(s);
    return s;
}

std::string PadLeft(std::string_view text, int width) {
    std::string s(text);
    // Short text gets width minus length plus one blanks, one more than the width: "42" at width 5
    // becomes six characters; longer text is left as it is.
    if (static_cast<int>(s.size()) <= width) s.insert(0, width - s.size() + 1, ' ');
    Cut(s);
    return s;
}

std::string CentreText(std::string_view text) {
    // Starts the text half its length left of column 40: ten characters get 35 blanks, 80 or more
    // get none.
    int n = 40 - static_cast<int>(text.size() / 2);
    std::string s = n > 0 ? std::string(n, ' ') : std::string();
    s += text;
    Cut(s);
    return s;
}

std::string UpperCase(std::string_view text) {
    return UpperCaseText(text);
}
