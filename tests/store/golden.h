// Hand-laid bytes of the data files for the store's tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace golden {

using Bytes = std::vector<uint8_t>;

inline const Bytes k0 = {0, 0, 0, 0, 0, 0};
inline const Bytes k1000 = {0x8A, 0x00, 0x00, 0x00, 0x00, 0x7A};
inline const Bytes k10000 = {0x8E, 0x00, 0x00, 0x00, 0x40, 0x1C};

// A length-prefixed text at the offset.
inline void PutText(Bytes& b, std::size_t at, const std::string& text) {
    b[at] = static_cast<uint8_t>(text.size());
    std::memcpy(b.data() + at + 1, text.data(), text.size());
}

// A text in a field of the given capacity whose other bytes are zero.
inline void PutField(Bytes& b, std::size_t at, std::size_t capacity, const std::string& text) {
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(at),
              b.begin() + static_cast<std::ptrdiff_t>(at + capacity + 1), 0);
    PutText(b, at, text);
}

inline void PutBytes(Bytes& b, std::size_t at, const Bytes& v) {
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The defaults of a new statistics file created in the given month.
inline Bytes NewStats(const std::string& month) {
    Bytes g(1263, 0);
    g[768] = 1;                           // BellsOn
    PutBytes(g, 769, {0x00, 0x7D, 0, 0}); // SysopSecLevel 32000
    PutBytes(g, 773, {50, 0});            // TurnsPerDay
    PutText(g, 781, "No-One");            // TodayHighName
    PutText(g, 1037, month);              // CreatedMonth
    PutBytes(g, 1059, {10, 0});           // DataVersion
    PutText(g, 1061, "No-One");
    PutText(g, 1098, "00/00/00");
    PutText(g, 1109, "No-One");
    PutText(g, 1146, "00/00/00");
    PutBytes(g, 1157, k10000); // Jackpot
    return g;
}

// A new high-score table: ten "No-One" with 0.
inline Bytes NewHighScores() {
    Bytes g(470, 0);
    for (int k = 0; k < 10; ++k)
        PutText(g, 31 * k, "No-One");
    return g;
}

// A new hall of fame in the given month: twelve "No-one" with 0.
inline Bytes NewHallOfFame(const std::string& month) {
    Bytes g(548, 0);
    PutText(g, 0, month);
    for (int m = 0; m < 12; ++m)
        PutText(g, 4 + 31 * m, "No-one");
    return g;
}

} // namespace golden
