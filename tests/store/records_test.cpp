/*
 * Checks the fixed-size record codecs against byte images built by hand with the golden helpers.
 * Each test fills a buffer at known offsets, decodes it, checks the fields, then encodes the
 * record again and requires the exact original bytes. Reserved areas and bytes past a string's
 * length must therefore survive the round trip. The ShortString test covers the length-prefixed
 * text these records use. The tiling namespace checks at compile time that a field table covers a
 * record's bytes with no gap or overlap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "store/golden.h"
#include "store/records.h"

namespace {

using namespace golden;

// Bytes[0] holds the length and the text starts at Bytes[1], so text longer than the capacity is
// cut to eight characters and the length byte reads 8.
TEST(ShortStringTest, CutsAtCapacityAndKeepsTheBytesAfterTheText) {
    ShortString<8> s("Wednesday!");
    EXPECT_EQ(s.Str(), "Wednesda");
    EXPECT_EQ(s.Bytes[0], 8);
    // Assigning shorter text rewrites only the length and bytes 1 to 3; "Wednesda" had W, e, d, n
    // in bytes 1 to 4.
    s = "Jan";
    EXPECT_EQ(s.Str(), "Jan");
    EXPECT_EQ(s.Bytes[0], 3);
    EXPECT_EQ(s.Bytes[4], 'n'); // left from the longer text
    EXPECT_TRUE(s == "Jan");
    EXPECT_FALSE(s == "JAN");
    // Comparison goes by the text alone, case-sensitive, whatever the two capacities are.
    EXPECT_TRUE(s == ShortString<30>("Jan"));

    // A length byte beyond the capacity reads as the capacity.
    ShortString<3> t;
    // Bytes has capacity plus one entries, so this length byte of 200 is well past the capacity of
    // 3.
    t.Bytes = {200, 'A', 'B', 'C'};
    EXPECT_EQ(t.Str(), "ABC");
}

TEST(RecordsTest, PlayerRecordGoldenBytes) {
    Bytes g(PlayerRecordSize, 0);
    // Two bytes, low byte first: 0x05 + 0x01 × 256 = 261.
    g[0] = 0x05; // RecordNo 261
    g[1] = 0x01;
    PutText(g, 2, "John Smith");
    PutBytes(g, 33, k1000);                                // TotalScore
    PutBytes(g, 39, {0x8D, 0x00, 0x00, 0x00, 0x44, 0x1C}); // TodayScore 5000.5
    g[45] = 3;                                             // TurnsUsedToday
    g[47] = 50;                                            // TurnsAllowedToday
    g[49] = 0xFF;                                          // MinutesLeftToday -1
    g[50] = 0xFF;
    PutText(g, 51, "12/13/26");
    g[60] = 0xAB; // reserved bytes, kept as they are
    g[159] = 0xCD;
    // The name's length byte sits at 2 and its ten characters at 3 to 12, so byte 13 is the first
    // one after the text, and the encoded output must still carry it.
    g[2 + 1 + 10] = 'x'; // a byte after the name's text

    PlayerRecord r;
    DecodePlayer(g.data(), r);
    EXPECT_EQ(r.RecordNo, 261);
    EXPECT_EQ(r.PlayerName.Str(), "John Smith");
    EXPECT_EQ(double(r.TotalScore), 1000);
    EXPECT_EQ(double(r.TodayScore), 5000.5);
    EXPECT_EQ(r.TurnsUsedToday, 3);
    EXPECT_EQ(r.TurnsAllowedToday, 50);
    EXPECT_EQ(r.MinutesLeftToday, -1);
    EXPECT_EQ(r.LastPlayed.Str(), "12/13/26");

    Bytes out(PlayerRecordSize);
    EncodePlayer(r, out.data());
    EXPECT_EQ(out, g);
}

TEST(RecordsTest, StatsRecordGoldenBytes) {
    Bytes g = NewStats("Dec");
    PutText(g, 0, "reserved one");
    PutText(g, 512, "three");
    PutText(g, 1048, "12/12/26");
    PutBytes(g, 1092, {0x81, 0, 0, 0, 0, 0});    // holder 1 score 1
    PutBytes(g, 1140, {0x80, 0, 0, 0, 0, 0xC0}); // holder 2 score -0.75
    g[1163] = 0x11;
    g[1262] = 0x22;

    StatsRecord r;
    DecodeStats(g.data(), r);
    EXPECT_EQ(r.Reserved1.Str(), "reserved one");
    EXPECT_EQ(r.Reserved3.Str(), "three");
    EXPECT_TRUE(r.BellsOn);
    EXPECT_EQ(r.SysopSecLevel, 32000);
    EXPECT_EQ(r.TurnsPerDay, 50);
    EXPECT_EQ(double(r.TodayHighScore), 0);
    EXPECT_EQ(r.TodayHighName.Str(), "No-One");
    EXPECT_EQ(r.CreatedMonth.Str(), "Dec");
    EXPECT_EQ(r.TodayHighDate.Str(), "12/12/26");
    EXPECT_EQ(r.DataVersion, 10);
    EXPECT_EQ(r.Holder1Name.Str(), "No-One");
    EXPECT_EQ(double(r.Holder1Score), 1);
    EXPECT_EQ(r.Holder2Date.Str(), "00/00/00");
    EXPECT_EQ(double(r.Holder2Score), -0.75);
    EXPECT_EQ(double(r.Jackpot), 10000);

    Bytes out(StatsRecordSize);
    EncodeStats(r, out.data());
    EXPECT_EQ(out, g);
}

TEST(RecordsTest, HighScoreTableGoldenBytes) {
    Bytes g(HighScoreTableSize, 0);
    PutText(g, 0, "Ann");
    PutBytes(g, 310, k10000);
    PutText(g, 31, "Bob");
    PutBytes(g, 316, k1000);
    // Names are 31 bytes apart (a length byte and 30 characters), so entry k starts at 31 × (k −
    // 1), and the ten names end at 310, where the 6-byte scores begin.
    for (int k = 3; k <= 10; ++k)
        PutText(g, 31 * (k - 1), "No-One");
    PutBytes(g, 310 + 6 * 9, {0x8A, 0x00, 0x00, 0x00, 0x00, 0xFA}); // entry 10: -1000
    // The tenth score spans 364 to 369, so byte 370 lies past it and must come back unchanged.
    g[370] = 7;

    HighScoreTable t;
    DecodeHighScores(g.data(), t);
    EXPECT_EQ(t.HighNames[0].Str(), "Ann");
    EXPECT_EQ(double(t.HighScores[0]), 10000);
    EXPECT_EQ(t.HighNames[1].Str(), "Bob");
    EXPECT_EQ(double(t.HighScores[1]), 1000);
    EXPECT_EQ(t.HighNames[9].Str(), "No-One");
    EXPECT_EQ(double(t.HighScores[9]), -1000);

    Bytes out(HighScoreTableSize);
    EncodeHighScores(t, out.data());
    EXPECT_EQ(out, g);
}

TEST(RecordsTest, HallOfFameGoldenBytes) {
    Bytes g(HallOfFameRecordSize, 0);
    PutText(g, 0, "Apr");
    // After the 4-byte month, the twelve 31-byte names end at 4 + 31 × 12 = 376, where the scores
    // start 6 bytes apart; month m uses index m − 1.
    for (int m = 1; m <= 12; ++m)
        PutText(g, 4 + 31 * (m - 1), "No-one");
    PutText(g, 4 + 31 * 2, "Champion of March");
    PutBytes(g, 376 + 6 * 2, k10000);
    PutBytes(g, 376 + 6 * 11, k1000); // December
    g[547] = 0x5A;

    HallOfFameRecord h;
    DecodeHallOfFame(g.data(), h);
    EXPECT_EQ(h.CurrentMonth.Str(), "Apr");
    EXPECT_EQ(h.ChampNames[0].Str(), "No-one");
    EXPECT_EQ(h.ChampNames[2].Str(), "Champion of March");
    EXPECT_EQ(double(h.ChampScores[2]), 10000);
    EXPECT_EQ(double(h.ChampScores[11]), 1000);

    Bytes out(HallOfFameRecordSize);
    EncodeHallOfFame(h, out.data());
    EXPECT_EQ(out, g);
}

namespace tiling {
// A record of two small fields, to show the layout check finding a gap, an
// overlap and a short table.
struct Pair {
    int16_t A = 0;
    int32_t B = 0;
};
// A takes bytes 0 to 1 and B bytes 2 to 5, exactly six bytes.
constexpr std::array<RecordField<Pair>, 2> Good{
    {FieldOf<&Pair::A>("A", 0, "first"), FieldOf<&Pair::B>("B", 2, "second")}};
constexpr std::array<RecordField<Pair>, 2> Gap{
    {FieldOf<&Pair::A>("A", 0, "first"), FieldOf<&Pair::B>("B", 3, "second")}};
constexpr std::array<RecordField<Pair>, 2> Overlap{
    {FieldOf<&Pair::A>("A", 0, "first"), FieldOf<&Pair::B>("B", 1, "second")}};
static_assert(FieldsTile(Good, 6));
// Gap leaves byte 2 uncovered, Overlap puts B on A's second byte, and Good measured against 7
// leaves byte 6 uncovered.
static_assert(!FieldsTile(Gap, 6) && !FieldsTile(Overlap, 6) && !FieldsTile(Good, 7));
static_assert(OffsetOf(Good, "B") == 2);
} // namespace tiling

TEST(RecordsTest, FieldTablesDriveBothDirections) {
    tiling::Pair p{-2, 0x01020304};
    uint8_t bytes[6] = {};
    EncodeFields(tiling::Good, p, bytes);
    // Fields are written low byte first: −2 as int16 gives FE FF, and 0x01020304 gives 04 03 02
    // 01.
    EXPECT_EQ(Bytes(bytes, bytes + 6), Bytes({0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01}));
    tiling::Pair q;
    DecodeFields(tiling::Good, bytes, q);
    EXPECT_EQ(q.A, -2);
    EXPECT_EQ(q.B, 0x01020304);
}

} // namespace
