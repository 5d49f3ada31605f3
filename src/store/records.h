// The game's records and the value types of its files: ShortString and
// Real48 (util/real48.h) with their exact byte codecs, the player record,
// the statistics, high-score and hall-of-fame records.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/real48.h"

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

// How a field's value becomes bytes and back: little-endian integers, a
// boolean byte, ShortString (length byte and capacity), Real48, raw bytes,
// and arrays of these one after the other.
namespace record_codec {
template <class T> struct Codec;
template <> struct Codec<int16_t> {
    static constexpr int Size = 2;
    static void Put(const int16_t& v, uint8_t* p) {
        auto u = static_cast<uint16_t>(v);
        p[0] = static_cast<uint8_t>(u & 0xFF);
        p[1] = static_cast<uint8_t>(u >> 8);
    }
    static void Get(const uint8_t* p, int16_t& v) { v = static_cast<int16_t>(p[0] | (p[1] << 8)); }
};
template <> struct Codec<int32_t> {
    static constexpr int Size = 4;
    static void Put(const int32_t& v, uint8_t* p) {
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
    }
    static void Get(const uint8_t* p, int32_t& v) {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(p[i]) << (8 * i);
        v = static_cast<int32_t>(u);
    }
};
template <> struct Codec<bool> {
    static constexpr int Size = 1;
    static void Put(const bool& v, uint8_t* p) { p[0] = v ? 1 : 0; }
    static void Get(const uint8_t* p, bool& v) { v = p[0] != 0; }
};
template <> struct Codec<uint8_t> {
    static constexpr int Size = 1;
    static void Put(const uint8_t& v, uint8_t* p) { p[0] = v; }
    static void Get(const uint8_t* p, uint8_t& v) { v = p[0]; }
};
// Every decoded value is within the format, so it is stored as it is.
template <> struct Codec<Real48> {
    static constexpr int Size = 6;
    static void Put(const Real48& v, uint8_t* p) { EncodeReal48(v.Value, p); }
    static void Get(const uint8_t* p, Real48& v) { v.Value = DecodeReal48(p); }
};
// The length byte and all N bytes, those after the text included.
template <int N> struct Codec<ShortString<N>> {
    static constexpr int Size = N + 1;
    static void Put(const ShortString<N>& v, uint8_t* p) {
        for (int i = 0; i < Size; ++i)
            p[i] = v.Bytes[i];
    }
    static void Get(const uint8_t* p, ShortString<N>& v) {
        for (int i = 0; i < Size; ++i)
            v.Bytes[i] = p[i];
    }
};
template <class T, std::size_t K> struct Codec<std::array<T, K>> {
    static constexpr int Size = static_cast<int>(K) * Codec<T>::Size;
    static void Put(const std::array<T, K>& v, uint8_t* p) {
        for (std::size_t k = 0; k < K; ++k)
            Codec<T>::Put(v[k], p + k * Codec<T>::Size);
    }
    static void Get(const uint8_t* p, std::array<T, K>& v) {
        for (std::size_t k = 0; k < K; ++k)
            Codec<T>::Get(p + k * Codec<T>::Size, v[k]);
    }
};

template <auto Member> struct MemberOf;
template <class R, class T, T R::*M> struct MemberOf<M> {
    using Record = R;
    using Type = T;
};
} // namespace record_codec

// One field of a record's byte map: its name in the record, where it
// starts, how many bytes it takes, what it means, and its codec. Encode
// and decode walk the table, so each layout is spelled out once.
template <class R> struct RecordField {
    std::string_view Name;
    int Offset;
    int Size;
    std::string_view Meaning;
    void (*Put)(const R&, uint8_t* at);
    void (*Get)(const uint8_t* at, R&);
};

template <auto Member>
constexpr RecordField<typename record_codec::MemberOf<Member>::Record>
FieldOf(std::string_view name, int offset, std::string_view meaning) {
    using R = typename record_codec::MemberOf<Member>::Record;
    using C = record_codec::Codec<typename record_codec::MemberOf<Member>::Type>;
    return {name,
            offset,
            C::Size,
            meaning,
            [](const R& r, uint8_t* at) { C::Put(r.*Member, at); },
            [](const uint8_t* at, R& r) { C::Get(at, r.*Member); }};
}

// The fields follow each other without gap or overlap and fill the record.
template <class Table> constexpr bool FieldsTile(const Table& fields, int recordSize) {
    int at = 0;
    for (const auto& f : fields) {
        if (f.Offset != at) return false;
        at += f.Size;
    }
    return at == recordSize;
}

// Where the field of that name starts (a name not in the table does not
// compile where a constant is asked for).
template <class Table> constexpr int OffsetOf(const Table& fields, std::string_view name) {
    for (const auto& f : fields)
        if (f.Name == name) return f.Offset;
    throw "no such field";
}

template <class R, class Table> void EncodeFields(const Table& fields, const R& r, uint8_t* out) {
    for (const auto& f : fields)
        f.Put(r, out + f.Offset);
}
template <class R, class Table> void DecodeFields(const Table& fields, const uint8_t* in, R& r) {
    for (const auto& f : fields)
        f.Get(in + f.Offset, r);
}

inline constexpr std::array<RecordField<PlayerRecord>, 9> PlayerFields{{
    FieldOf<&PlayerRecord::RecordNo>("RecordNo", 0,
                                     "the record's own position in the file, counted from 0"),
    FieldOf<&PlayerRecord::PlayerName>("PlayerName", 2,
                                       "the player's name, spelled as at the first visit"),
    FieldOf<&PlayerRecord::TotalScore>("TotalScore", 33,
                                       "the point balance; a bet may not exceed it"),
    FieldOf<&PlayerRecord::TodayScore>("TodayScore", 39, "the points won today"),
    FieldOf<&PlayerRecord::TurnsUsedToday>("TurnsUsedToday", 45, "turns (games) used today"),
    FieldOf<&PlayerRecord::TurnsAllowedToday>("TurnsAllowedToday", 47,
                                              "turns the player may use today"),
    FieldOf<&PlayerRecord::MinutesLeftToday>("MinutesLeftToday", 49,
                                             "minutes of play the player has left today"),
    FieldOf<&PlayerRecord::LastPlayed>("LastPlayed", 51, "the day of the last visit, MM/DD/YY"),
    FieldOf<&PlayerRecord::Reserved>("Reserved", 60, "unused; kept as read"),
}};
static_assert(FieldsTile(PlayerFields, PlayerRecordSize));

inline constexpr std::array<RecordField<StatsRecord>, 19> StatsFields{{
    FieldOf<&StatsRecord::Reserved1>("Reserved1", 0, "reserved text, not used; kept as read"),
    FieldOf<&StatsRecord::Reserved2>("Reserved2", 256, "reserved text, not used; kept as read"),
    FieldOf<&StatsRecord::Reserved3>("Reserved3", 512, "reserved text, not used; kept as read"),
    FieldOf<&StatsRecord::BellsOn>("BellsOn", 768, "bells on (0 or 1); the sysop menu toggles it"),
    FieldOf<&StatsRecord::SysopSecLevel>("SysopSecLevel", 769,
                                         "lowest security level that may use the sysop menu"),
    FieldOf<&StatsRecord::TurnsPerDay>("TurnsPerDay", 773, "turns each player gets per day"),
    FieldOf<&StatsRecord::TodayHighScore>("TodayHighScore", 775,
                                          "the best TodayScore recorded for the day"),
    FieldOf<&StatsRecord::TodayHighName>("TodayHighName", 781,
                                         "the PlayerName of today's high scorer"),
    FieldOf<&StatsRecord::CreatedMonth>(
        "CreatedMonth", 1037, "the month the file was created in (\"Jan\"..); never read"),
    FieldOf<&StatsRecord::TodayHighDate>("TodayHighDate", 1048,
                                         "the day, MM/DD/YY, today's high belongs to"),
    FieldOf<&StatsRecord::DataVersion>(
        "DataVersion", 1059, "raised to at least 10 at each start; nothing else reads it"),
    FieldOf<&StatsRecord::Holder1Name>("Holder1Name", 1061,
                                       "reserved entry, written only with its default"),
    FieldOf<&StatsRecord::Holder1Score>("Holder1Score", 1092,
                                        "reserved entry, written only with its default"),
    FieldOf<&StatsRecord::Holder1Date>("Holder1Date", 1098,
                                       "reserved entry, written only with its default"),
    FieldOf<&StatsRecord::Holder2Name>("Holder2Name", 1109,
                                       "reserved entry, written only with its default"),
    FieldOf<&StatsRecord::Holder2Score>("Holder2Score", 1140,
                                        "reserved entry, written only with its default"),
    FieldOf<&StatsRecord::Holder2Date>("Holder2Date", 1146,
                                       "reserved entry, written only with its default"),
    FieldOf<&StatsRecord::Jackpot>("Jackpot", 1157, "the jackpot; the game changes it"),
    FieldOf<&StatsRecord::Reserved>("Reserved", 1163, "unused; kept as read"),
}};
static_assert(FieldsTile(StatsFields, StatsRecordSize));

inline constexpr std::array<RecordField<HighScoreTable>, 3> HighScoreFields{{
    FieldOf<&HighScoreTable::HighNames>("HighNames", 0,
                                        "ten names, the best balance first, 31 bytes apart"),
    FieldOf<&HighScoreTable::HighScores>("HighScores", 310,
                                         "their point balances, 6 bytes apart; never rising"),
    FieldOf<&HighScoreTable::Reserved>("Reserved", 370, "unused; kept as read"),
}};
static_assert(FieldsTile(HighScoreFields, HighScoreTableSize));

inline constexpr std::array<RecordField<HallOfFameRecord>, 4> HallOfFameFields{{
    FieldOf<&HallOfFameRecord::CurrentMonth>("CurrentMonth", 0,
                                             "the month in progress, \"Jan\" to \"Dec\""),
    FieldOf<&HallOfFameRecord::ChampNames>("ChampNames", 4,
                                           "each month's champion, January first, 31 bytes apart"),
    FieldOf<&HallOfFameRecord::ChampScores>("ChampScores", 376,
                                            "the champions' balances, 6 bytes apart"),
    FieldOf<&HallOfFameRecord::Reserved>("Reserved", 448, "unused; kept as read"),
}};
static_assert(FieldsTile(HallOfFameFields, HallOfFameRecordSize));

// Named offsets for the scans that read a field of a record in place.
namespace PlayerField {
constexpr int RecordNo = OffsetOf(PlayerFields, "RecordNo");
constexpr int PlayerName = OffsetOf(PlayerFields, "PlayerName");
constexpr int TotalScore = OffsetOf(PlayerFields, "TotalScore");
constexpr int LastPlayed = OffsetOf(PlayerFields, "LastPlayed");
} // namespace PlayerField

namespace StatsField {
constexpr int BellsOn = OffsetOf(StatsFields, "BellsOn");
constexpr int TodayHighScore = OffsetOf(StatsFields, "TodayHighScore");
constexpr int CreatedMonth = OffsetOf(StatsFields, "CreatedMonth");
constexpr int TodayHighDate = OffsetOf(StatsFields, "TodayHighDate");
constexpr int Holder1Name = OffsetOf(StatsFields, "Holder1Name");
constexpr int Holder1Score = OffsetOf(StatsFields, "Holder1Score");
constexpr int Holder1Date = OffsetOf(StatsFields, "Holder1Date");
constexpr int Holder2Name = OffsetOf(StatsFields, "Holder2Name");
constexpr int Holder2Score = OffsetOf(StatsFields, "Holder2Score");
constexpr int Holder2Date = OffsetOf(StatsFields, "Holder2Date");
constexpr int Jackpot = OffsetOf(StatsFields, "Jackpot");
} // namespace StatsField

namespace HighScoreField {
constexpr int Names = OffsetOf(HighScoreFields, "HighNames");
constexpr int Scores = OffsetOf(HighScoreFields, "HighScores");
} // namespace HighScoreField

namespace HallOfFameField {
constexpr int CurrentMonth = OffsetOf(HallOfFameFields, "CurrentMonth");
constexpr int Scores = OffsetOf(HallOfFameFields, "ChampScores");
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
