// The six-byte floating-point number of the data files and of the game's
// arithmetic: an exponent byte with bias 129, a 39-bit mantissa and the
// sign in the top bit of the last byte. Values are held as double and
// rounded to the format whenever they are stored.
#pragma once
#include <cstdint>
#include <stdexcept>

struct Real48 {
    double Value = 0;
    Real48() = default;
    Real48(double v); // rounds to Real48 precision
    operator double() const { return Value; }
    // Arithmetic runs in double; the result is rounded when stored.
    Real48& operator+=(double d) { return *this = Real48(Value + d); }
    Real48& operator-=(double d) { return *this = Real48(Value - d); }
    Real48& operator*=(double d) { return *this = Real48(Value * d); }
    Real48& operator/=(double d) { return *this = Real48(Value / d); }
};

class Real48RangeError : public std::range_error {
  public:
    using std::range_error::range_error;
};

// Rounds to the nearest value the format can hold; throws Real48RangeError
// beyond its range.
double RoundToReal48(double v);
void EncodeReal48(double v, uint8_t out[6]);
double DecodeReal48(const uint8_t in[6]);
