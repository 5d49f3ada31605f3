// The game's records and the value types of its files: ShortString and
// Real48 with their exact byte codecs, the player record, the statistics,
// high-score and hall-of-fame records.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A six-byte floating-point number (exponent byte with bias 129, 39-bit
// mantissa, sign in the top bit of the last byte). Values are held as
// double and rounded to the format whenever they are stored.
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

// A length-prefixed text of capacity N: a length byte and N bytes. Bytes
// after the text are kept as read so a record is written back unchanged.
template <int N> struct ShortString {
    std::array<uint8_t, N + 1> Bytes{};
    ShortString() = default;
    ShortString(std::string_view s) { Set(s); }
    void Set(std::string_view s) {
        std::size_t n = s.size() < static_cast<std::size_t>(N) ? s.size() : N;
        Bytes[0] = static_cast<uint8_t>(n);
        for (std::size_t i = 0; i < n; ++i)
            Bytes[1 + i] = static_cast<uint8_t>(s[i]);
    }
    ShortString& operator=(std::string_view s) {
        Set(s);
        return *this;
    }
    // Length of the text (a length byte beyond the capacity counts as the
    // capacity).
    std::size_t Length() const { return Bytes[0] < N ? Bytes[0] : N; }
    bool Empty() const { return Length() == 0; }
    std::string_view View() const {
        return std::string_view(reinterpret_cast<const char*>(Bytes.data() + 1), Length());
    }
    std::string Str() const { return std::string(View()); }
    operator std::string() const { return Str(); }
    // Texts compare exactly; the bytes after the text do not count.
    friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
    template <int M> bool operator==(const ShortString<M>& b) const { return View() == b.View(); }
};

// The name of an empty entry as the files store it: "No-One" in the
// statistics and the high-score table, "No-one" in the hall of fame.
constexpr std::string_view EmptyEntryName = "No-One";
constexpr std::string_view EmptyChampName = "No-one";

// One caller's record of data/PIPSTACK.Dat (160 bytes).
struct PlayerRecord {
    int16_t RecordNo = 0;
    ShortString<30> PlayerName;
    Real48 TotalScore;
    Real48 TodayScore;
    int16_t TurnsUsedToday = 0;
    int16_t TurnsAllowedToday = 0;
    int16_t MinutesLeftToday = 0;
    ShortString<8> LastPlayed;
    std::array<uint8_t, 100> Reserved{};
};
constexpr int PlayerRecordSize = 160;

// data/Stats.Dat (1263 bytes).
struct StatsRecord {
    ShortString<255> Reserved1, Reserved2, Reserved3;
    bool BellsOn = false;
    int32_t SysopSecLevel = 0;
    int16_t TurnsPerDay = 0;
    Real48 TodayHighScore;
    ShortString<255> TodayHighName;
    ShortString<10> CreatedMonth;
    ShortString<10> TodayHighDate;
    int16_t DataVersion = 0;
    ShortString<30> Holder1Name;
    Real48 Holder1Score;
    ShortString<10> Holder1Date;
    ShortString<30> Holder2Name;
    Real48 Holder2Score;
    ShortString<10> Holder2Date;
    Real48 Jackpot;
    std::array<uint8_t, 100> Reserved{};
};
constexpr int StatsRecordSize = 1263;

// data/HighScor.Dat (470 bytes).
struct HighScoreTable {
    std::array<ShortString<30>, 10> HighNames;
    std::array<Real48, 10> HighScores;
    std::array<uint8_t, 100> Reserved{};
};
constexpr int HighScoreTableSize = 470;

// data/HallFame.Dat (548 bytes).
struct HallOfFameRecord {
    ShortString<3> CurrentMonth;
    std::array<ShortString<30>, 12> ChampNames;
    std::array<Real48, 12> ChampScores;
    std::array<uint8_t, 100> Reserved{};
};
constexpr int HallOfFameRecordSize = 548;

// Byte maps of the records: where each field starts in the file. Encode,
// decode and the raw scans of the player file all read these, so a layout
// is spelled out once.
namespace PlayerField {
constexpr int RecordNo = 0;           // int16
constexpr int PlayerName = 2;         // ShortString<30>
constexpr int TotalScore = 33;        // Real48
constexpr int TodayScore = 39;        // Real48
constexpr int TurnsUsedToday = 45;    // int16
constexpr int TurnsAllowedToday = 47; // int16
constexpr int MinutesLeftToday = 49;  // int16
constexpr int LastPlayed = 51;        // ShortString<8>
constexpr int Reserved = 60;          // 100 bytes
static_assert(Reserved + 100 == PlayerRecordSize);
} // namespace PlayerField

namespace StatsField {
constexpr int Reserved1 = 0; // three ShortString<255>
constexpr int Reserved2 = 256;
constexpr int Reserved3 = 512;
constexpr int BellsOn = 768;        // boolean byte
constexpr int SysopSecLevel = 769;  // int32
constexpr int TurnsPerDay = 773;    // int16
constexpr int TodayHighScore = 775; // Real48
constexpr int TodayHighName = 781;  // ShortString<255>
constexpr int CreatedMonth = 1037;  // ShortString<10>
constexpr int TodayHighDate = 1048; // ShortString<10>
constexpr int DataVersion = 1059;   // int16
constexpr int Holder1Name = 1061;   // ShortString<30>
constexpr int Holder1Score = 1092;  // Real48
constexpr int Holder1Date = 1098;   // ShortString<10>
constexpr int Holder2Name = 1109;
constexpr int Holder2Score = 1140;
constexpr int Holder2Date = 1146;
constexpr int Jackpot = 1157;  // Real48
constexpr int Reserved = 1163; // 100 bytes
static_assert(Reserved + 100 == StatsRecordSize);
} // namespace StatsField

namespace HighScoreField {
constexpr int Names = 0;      // ten ShortString<30>, 31 bytes apart
constexpr int Scores = 310;   // ten Real48, 6 bytes apart
constexpr int Reserved = 370; // 100 bytes
static_assert(Reserved + 100 == HighScoreTableSize);
} // namespace HighScoreField

namespace HallOfFameField {
constexpr int CurrentMonth = 0; // ShortString<3>
constexpr int Names = 4;        // twelve ShortString<30>, January first
constexpr int Scores = 376;     // twelve Real48
constexpr int Reserved = 448;   // 100 bytes
static_assert(Reserved + 100 == HallOfFameRecordSize);
} // namespace HallOfFameField

void EncodePlayer(const PlayerRecord& r, uint8_t out[PlayerRecordSize]);
void DecodePlayer(const uint8_t in[PlayerRecordSize], PlayerRecord& r);
void EncodeStats(const StatsRecord& r, uint8_t out[StatsRecordSize]);
void DecodeStats(const uint8_t in[StatsRecordSize], StatsRecord& r);
void EncodeHighScores(const HighScoreTable& r, uint8_t out[HighScoreTableSize]);
void DecodeHighScores(const uint8_t in[HighScoreTableSize], HighScoreTable& r);
void EncodeHallOfFame(const HallOfFameRecord& r, uint8_t out[HallOfFameRecordSize]);
void DecodeHallOfFame(const uint8_t in[HallOfFameRecordSize], HallOfFameRecord& r);
// Whether a full-length Stats.Dat record is one this system could have
// written (the bells flag a boolean byte, every text within its capacity).
bool PlausibleStats(const uint8_t in[StatsRecordSize]);
