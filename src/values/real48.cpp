#include "values/real48.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {
constexpr int kBias = 129;
constexpr double kMantissaScale = 549755813888.0; // 2^39
} // namespace

void EncodeReal48(double v, uint8_t out[6]) {
    std::memset(out, 0, 6);
    if (std::isnan(v) || std::isinf(v)) throw Real48RangeError("value beyond the Real48 range");
    if (v == 0) return;
    bool negative = std::signbit(v);
    double a = std::fabs(v);
    int exponent = 0;
    // a = f * 2^e with f in [0.5, 1): a = (2f) * 2^(e - 1), 1 <= 2f < 2.
    double f = std::frexp(a, &exponent);
    int biased = exponent - 1 + kBias;
    uint64_t mantissa = 0;
    if (biased < 1) {
        // Below the smallest normal value 2^-128: the nearest value is either
        // that one or 0.
        if (a < std::ldexp(1.0, -129)) return;
        biased = 1;
    } else {
        // Round to nearest on 39 bits, ties to even (the default mode).
        double m = std::nearbyint((2 * f - 1) * kMantissaScale);
        mantissa = static_cast<uint64_t>(m);
        if (mantissa == (uint64_t{1} << 39)) {
            mantissa = 0;
            ++biased;
        }
    }
    if (biased > 255) throw Real48RangeError("value beyond the Real48 range");
    out[0] = static_cast<uint8_t>(biased);
    for (int i = 0; i < 5; ++i)
        out[1 + i] = static_cast<uint8_t>((mantissa >> (8 * i)) & 0xFF);
    if (negative) out[5] |= 0x80;
}

double DecodeReal48(const uint8_t in[6]) {
    if (in[0] == 0) return 0;
    uint64_t mantissa = 0;
    for (int i = 0; i < 5; ++i)
        mantissa |= static_cast<uint64_t>(in[1 + i]) << (8 * i);
    mantissa &= (uint64_t{1} << 39) - 1;
    // Every Real48 value is a normal double: sign, exponent rebased from
    // 129 to 1023, and the 39 mantissa bits at the top of the 52.
    uint64_t bits = (static_cast<uint64_t>(in[5] & 0x80) << 56) |
                    (static_cast<uint64_t>(in[0] - kBias + 1023) << 52) | (mantissa << 13);
    return std::bit_cast<double>(bits);
}

double RoundToReal48(double v) {
    uint8_t bytes[6];
    EncodeReal48(v, bytes);
    return DecodeReal48(bytes);
}

Real48::Real48(double v) : Value(RoundToReal48(v)) {}
