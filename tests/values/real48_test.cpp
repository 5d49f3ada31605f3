#include "values/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "store/golden.h"

namespace {

using namespace golden;

Bytes Enc(double v) {
    uint8_t b[6];
    EncodeReal48(v, b);
    return Bytes(b, b + 6);
}

TEST(Real48Test, GoldenBytesBothWays) {
    struct Case {
        double value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {1, {0x81, 0, 0, 0, 0, 0}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},
        {-0.75, {0x80, 0, 0, 0, 0, 0xC0}},
        {1000, k1000},
        {-1000, {0x8A, 0x00, 0x00, 0x00, 0x00, 0xFA}},
        {10000, k10000},
        {5000.5, {0x8D, 0x00, 0x00, 0x00, 0x44, 0x1C}},
        // 1 + 2^-39: the lowest mantissa bit.
        {1 + std::ldexp(1.0, -39), {0x81, 0x01, 0, 0, 0, 0}},
        // The largest value and the smallest non-zero one.
        {std::ldexp(2 - std::ldexp(1.0, -39), 126), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Enc(c.value), c.bytes);
        EXPECT_EQ(DecodeReal48(c.bytes.data()), c.value);
    }
    // Negative zero is stored as zero.
    EXPECT_EQ(Enc(-0.0), Bytes(6, 0));
}

TEST(Real48Test, RoundsToNearestOn39Bits) {
    const double ulp = std::ldexp(1.0, -39);
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {1 + 0.75 * ulp, 1 + ulp}, // above half: up
        {1 + 0.25 * ulp, 1},       // below half: down
        {1 + 0.5 * ulp, 1},        // tie: to the even mantissa
        {1 + 1.5 * ulp, 1 + 2 * ulp},
        {2 - 0.25 * ulp, 2}, // carries into the exponent
        {-(1 + 0.75 * ulp), -(1 + ulp)},
        {std::ldexp(1.0, -140), 0},                     // far below the smallest value
        {std::ldexp(1.5, -129), std::ldexp(1.0, -128)}, // nearer the smallest value than 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RoundToReal48(c.in), c.out);
    }
    EXPECT_EQ(Enc(2 - 0.25 * ulp), Bytes({0x82, 0, 0, 0, 0, 0}));
    // 0.1 is not exact in either format; the stored value is within half a
    // step of it and survives a further round trip unchanged.
    double r = RoundToReal48(0.1);
    EXPECT_NE(r, 0.1);
    EXPECT_LE(std::fabs(r - 0.1), std::ldexp(1.0, -4 - 40));
    EXPECT_EQ(RoundToReal48(r), r);
}

TEST(Real48Test, ValuesBeyondTheRangeAreAnError) {
    const double beyond[] = {std::ldexp(1.0, 127), -std::ldexp(1.0, 127), 1e39, INFINITY, NAN,
                             // rounds up past the largest value
                             std::ldexp(2 - std::ldexp(1.0, -41), 126)};
    for (double v : beyond) {
        SCOPED_TRACE(v);
        uint8_t b[6];
        EXPECT_THROW(EncodeReal48(v, b), Real48RangeError);
        EXPECT_THROW(Real48{v}, Real48RangeError);
    }
}

TEST(Real48Test, ZeroExponentReadsAsZeroAndValuesRoundWhenStored) {
    const uint8_t junk[6] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(DecodeReal48(junk), 0);

    Real48 r = 0.1;
    EXPECT_EQ(r.Value, RoundToReal48(0.1));
    r = 1000;
    r += 0.5;
    EXPECT_EQ(double(r), 1000.5);
    r += std::ldexp(1.0, -40); // below the format's step at 1000
    EXPECT_EQ(double(r), 1000.5);
    r -= 1000.5;
    EXPECT_EQ(double(r), 0);
}

} // namespace
