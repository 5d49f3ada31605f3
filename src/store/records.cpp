#include "store/records.h"

#include <cstring>

namespace {

// Little-endian fields at fixed offsets.
void PutInt16(uint8_t* p, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}
int16_t GetInt16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

void PutInt32(uint8_t* p, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}
int32_t GetInt32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

template <int N> void PutString(uint8_t* p, const ShortString<N>& s) {
    std::memcpy(p, s.Bytes.data(), N + 1);
}
template <int N> void GetString(const uint8_t* p, ShortString<N>& s) {
    std::memcpy(s.Bytes.data(), p, N + 1);
}

void PutReal(uint8_t* p, const Real48& r) {
    EncodeReal48(r.Value, p);
}
// Every decoded value is within the format, so it is stored as it is.
void GetReal(const uint8_t* p, Real48& r) {
    r.Value = DecodeReal48(p);
}

template <std::size_t N> void PutBytes(uint8_t* p, const std::array<uint8_t, N>& a) {
    std::memcpy(p, a.data(), N);
}
template <std::size_t N> void GetBytes(const uint8_t* p, std::array<uint8_t, N>& a) {
    std::memcpy(a.data(), p, N);
}

} // namespace

void EncodePlayer(const PlayerRecord& r, uint8_t out[PlayerRecordSize]) {
    using namespace PlayerField;
    PutInt16(out + RecordNo, r.RecordNo);
    PutString(out + PlayerName, r.PlayerName);
    PutReal(out + TotalScore, r.TotalScore);
    PutReal(out + TodayScore, r.TodayScore);
    PutInt16(out + TurnsUsedToday, r.TurnsUsedToday);
    PutInt16(out + TurnsAllowedToday, r.TurnsAllowedToday);
    PutInt16(out + MinutesLeftToday, r.MinutesLeftToday);
    PutString(out + LastPlayed, r.LastPlayed);
    PutBytes(out + Reserved, r.Reserved);
}

void DecodePlayer(const uint8_t in[PlayerRecordSize], PlayerRecord& r) {
    using namespace PlayerField;
    r.RecordNo = GetInt16(in + RecordNo);
    GetString(in + PlayerName, r.PlayerName);
    GetReal(in + TotalScore, r.TotalScore);
    GetReal(in + TodayScore, r.TodayScore);
    r.TurnsUsedToday = GetInt16(in + TurnsUsedToday);
    r.TurnsAllowedToday = GetInt16(in + TurnsAllowedToday);
    r.MinutesLeftToday = GetInt16(in + MinutesLeftToday);
    GetString(in + LastPlayed, r.LastPlayed);
    GetBytes(in + Reserved, r.Reserved);
}

void EncodeStats(const StatsRecord& r, uint8_t out[StatsRecordSize]) {
    using namespace StatsField;
    PutString(out + Reserved1, r.Reserved1);
    PutString(out + Reserved2, r.Reserved2);
    PutString(out + Reserved3, r.Reserved3);
    out[BellsOn] = r.BellsOn ? 1 : 0;
    PutInt32(out + SysopSecLevel, r.SysopSecLevel);
    PutInt16(out + TurnsPerDay, r.TurnsPerDay);
    PutReal(out + TodayHighScore, r.TodayHighScore);
    PutString(out + TodayHighName, r.TodayHighName);
    PutString(out + CreatedMonth, r.CreatedMonth);
    PutString(out + TodayHighDate, r.TodayHighDate);
    PutInt16(out + DataVersion, r.DataVersion);
    PutString(out + Holder1Name, r.Holder1Name);
    PutReal(out + Holder1Score, r.Holder1Score);
    PutString(out + Holder1Date, r.Holder1Date);
    PutString(out + Holder2Name, r.Holder2Name);
    PutReal(out + Holder2Score, r.Holder2Score);
    PutString(out + Holder2Date, r.Holder2Date);
    PutReal(out + Jackpot, r.Jackpot);
    PutBytes(out + Reserved, r.Reserved);
}

void DecodeStats(const uint8_t in[StatsRecordSize], StatsRecord& r) {
    using namespace StatsField;
    GetString(in + Reserved1, r.Reserved1);
    GetString(in + Reserved2, r.Reserved2);
    GetString(in + Reserved3, r.Reserved3);
    r.BellsOn = in[BellsOn] != 0;
    r.SysopSecLevel = GetInt32(in + SysopSecLevel);
    r.TurnsPerDay = GetInt16(in + TurnsPerDay);
    GetReal(in + TodayHighScore, r.TodayHighScore);
    GetString(in + TodayHighName, r.TodayHighName);
    GetString(in + CreatedMonth, r.CreatedMonth);
    GetString(in + TodayHighDate, r.TodayHighDate);
    r.DataVersion = GetInt16(in + DataVersion);
    GetString(in + Holder1Name, r.Holder1Name);
    GetReal(in + Holder1Score, r.Holder1Score);
    GetString(in + Holder1Date, r.Holder1Date);
    GetString(in + Holder2Name, r.Holder2Name);
    GetReal(in + Holder2Score, r.Holder2Score);
    GetString(in + Holder2Date, r.Holder2Date);
    GetReal(in + Jackpot, r.Jackpot);
    GetBytes(in + Reserved, r.Reserved);
}

// Whether a full-length statistics record is one this system could have
// written: the bells flag a boolean byte and every text within its
// capacity. Random bytes fail this.
bool PlausibleStats(const uint8_t in[StatsRecordSize]) {
    using namespace StatsField;
    auto fits = [in](int offset, int capacity) { return in[offset] <= capacity; };
    return in[BellsOn] <= 1 && fits(CreatedMonth, 10) && fits(TodayHighDate, 10) &&
           fits(Holder1Name, 30) && fits(Holder1Date, 10) && fits(Holder2Name, 30) &&
           fits(Holder2Date, 10);
}

void EncodeHighScores(const HighScoreTable& r, uint8_t out[HighScoreTableSize]) {
    using namespace HighScoreField;
    for (int k = 0; k < 10; ++k) {
        PutString(out + Names + 31 * k, r.HighNames[k]);
        PutReal(out + Scores + 6 * k, r.HighScores[k]);
    }
    PutBytes(out + Reserved, r.Reserved);
}

void DecodeHighScores(const uint8_t in[HighScoreTableSize], HighScoreTable& r) {
    using namespace HighScoreField;
    for (int k = 0; k < 10; ++k) {
        GetString(in + Names + 31 * k, r.HighNames[k]);
        GetReal(in + Scores + 6 * k, r.HighScores[k]);
    }
    GetBytes(in + Reserved, r.Reserved);
}

void EncodeHallOfFame(const HallOfFameRecord& r, uint8_t out[HallOfFameRecordSize]) {
    using namespace HallOfFameField;
    PutString(out + CurrentMonth, r.CurrentMonth);
    for (int m = 0; m < 12; ++m) {
        PutString(out + Names + 31 * m, r.ChampNames[m]);
        PutReal(out + Scores + 6 * m, r.ChampScores[m]);
    }
    PutBytes(out + Reserved, r.Reserved);
}

void DecodeHallOfFame(const uint8_t in[HallOfFameRecordSize], HallOfFameRecord& r) {
    using namespace HallOfFameField;
    GetString(in + CurrentMonth, r.CurrentMonth);
    for (int m = 0; m < 12; ++m) {
        GetString(in + Names + 31 * m, r.ChampNames[m]);
        GetReal(in + Scores + 6 * m, r.ChampScores[m]);
    }
    GetBytes(in + Reserved, r.Reserved);
}
