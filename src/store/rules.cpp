#include "store/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/dates.h"
#include "util/helpers.h"

namespace {

template <int N> ShortString<N> Text(std::string_view s) {
    return ShortString<N>(s);
}

} // namespace

bool PossiblePoints(double v) {
    return std::isfinite(v) && v >= 0 && v <= kMostPoints;
}

// A number as the notes show it: whole numbers in full, others short.
std::string NumberText(double v) {
    char text[40];
    if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v))
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void StatsDefaults(StatsRecord& s) {
    s.Reserved1 = Text<255>("");
    s.Reserved2 = Text<255>("");
    s.Reserved3 = Text<255>("");
    s.BellsOn = true;
    // No remote caller reaches the sysop menu until the sysop, logged on
    // at the console, sets a level.
    s.SysopSecLevel = 32000;
    s.TurnsPerDay = 50;
    s.TodayHighScore = 0;
    s.TodayHighName = Text<255>(EmptyEntryName);
    s.CreatedMonth = Text<10>(MonthName());
    s.DataVersion = 10;
    s.Holder1Name = Text<30>(EmptyEntryName);
    s.Holder1Score = 0;
    s.Holder1Date = Text<10>("00/00/00");
    s.Holder2Name = Text<30>(EmptyEntryName);
    s.Holder2Score = 0;
    s.Holder2Date = Text<10>("00/00/00");
    s.Jackpot = 10000;
    s.Reserved.fill(0);
}

// The settings, today's high and the jackpot within what the game
// produces; the reserved holder entries are never read and stay as read.
void CorrectStats(StatsRecord& s, Corrections& c) {
    StatsRecord d;
    StatsDefaults(d);
    c.Points("jackpot", s.Jackpot, d.Jackpot);
    c.Points("today's high score", s.TodayHighScore, d.TodayHighScore);
    c.Whole("turns per day", s.TurnsPerDay, kLeastTurnsPerDay, kMostTurnsPerDay, d.TurnsPerDay);
    c.Whole("sysop level", s.SysopSecLevel, kLeastSysopLevel, kMostSysopLevel, d.SysopSecLevel);
}

void HighScoreDefaults(HighScoreTable& table) {
    for (int k = 0; k < 10; ++k) {
        table.HighNames[k] = Text<30>(EmptyEntryName);
        table.HighScores[k] = 0;
    }
    table.Reserved.fill(0);
}

// Names within their capacity, and scores the game can produce, from the
// best down (the table only ever repeats the player file).
bool PlausibleHighScores(const uint8_t* in) {
    double above = kMostPoints;
    for (int k = 0; k < 10; ++k) {
        if (in[HighScoreField::Names + 31 * k] > kNameCapacity) return false;
        double score = DecodeReal48(in + HighScoreField::Scores + 6 * k);
        if (!PossiblePoints(score) || score > above) return false;
        above = score;
    }
    return true;
}

double RankedBalance(double total) {
    return PossiblePoints(total) ? total : 1000;
}

// Puts a player into the table at the first place whose score it reaches;
// the entries below move down one and the last falls out.
void EnterHighScore(HighScoreTable& table, const PlayerRecord& p) {
    double s = p.TotalScore;
    for (int k = 0; k < 10; ++k) {
        if (s >= table.HighScores[k]) {
            for (int j = 9; j > k; --j) {
                table.HighNames[j] = table.HighNames[j - 1];
                table.HighScores[j] = table.HighScores[j - 1];
            }
            table.HighNames[k] = p.PlayerName;
            table.HighScores[k] = p.TotalScore;
            return;
        }
    }
}

// One of the twelve month names, in any letter case.
bool IsMonthName(std::string_view text) {
    for (int m = 1; m <= 12; ++m)
        if (UpperCase(std::string(text)) == UpperCase(MonthNameOf(m))) return true;
    return false;
}

bool PlausibleHallOfFame(const uint8_t* in) {
    const uint8_t* month = in + HallOfFameField::CurrentMonth;
    if (month[0] > 3) return false;
    return IsMonthName(std::string_view(reinterpret_cast<const char*>(month + 1), month[0]));
}

void HallOfFameDefaults(HallOfFameRecord& fame) {
    fame.CurrentMonth = Text<3>(MonthName());
    for (int m = 0; m < 12; ++m) {
        fame.ChampNames[m] = Text<30>(EmptyChampName);
        fame.ChampScores[m] = 0;
    }
    fame.Reserved.fill(0);
}

// The champions' scores within what the game produces (their names
// stay).
void CorrectHallOfFame(HallOfFameRecord& h, Corrections& c) {
    for (int m = 0; m < 12; ++m) {
        std::string field = MonthNameOf(m + 1) + "'s champion's score";
        c.Points(field.c_str(), h.ChampScores[m], 0);
    }
}

// Only a stored month that is a month name and not this month starts a
// new month.
bool MonthHasEnded(const HallOfFameRecord& h) {
    std::string stored = UpperCase(h.CurrentMonth.Str());
    return IsMonthName(stored) && stored != UpperCase(MonthName());
}

// This node's changes of a player's numbers, applied to the record as the
// file holds it now: balance, today's score, turns used and minutes move
// by what this session changed; the day's date and allowance as set.
void MergePlayer(const PlayerRecord& disk, PlayerRecord& mine, const PlayerRecord& base) {
    auto moved = [](int16_t now, int16_t mineV, int16_t baseV) {
        int32_t v = int32_t{now} + (int32_t{mineV} - int32_t{baseV});
        return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
    };
    PlayerRecord merged = disk;
    merged.RecordNo = mine.RecordNo;
    merged.TotalScore =
        double(disk.TotalScore) + (double(mine.TotalScore) - double(base.TotalScore));
    merged.TodayScore =
        double(disk.TodayScore) + (double(mine.TodayScore) - double(base.TodayScore));
    if (merged.TodayScore < 0) merged.TodayScore = 0;
    merged.TurnsUsedToday = moved(disk.TurnsUsedToday, mine.TurnsUsedToday, base.TurnsUsedToday);
    merged.MinutesLeftToday =
        moved(disk.MinutesLeftToday, mine.MinutesLeftToday, base.MinutesLeftToday);
    if (mine.TurnsAllowedToday != base.TurnsAllowedToday)
        merged.TurnsAllowedToday = mine.TurnsAllowedToday;
    if (!(mine.LastPlayed == base.LastPlayed)) merged.LastPlayed = mine.LastPlayed;
    mine = merged;
}

// A player's numbers within what the game produces. The minutes left
// are not checked: the sysop's keys can take a caller's time below 0 and
// add to it without end, and the daily check copes with any number.
void CorrectPlayer(PlayerRecord& p, Corrections& c) {
    c.Points("balance", p.TotalScore, 1000);
    c.Points("today's score", p.TodayScore, 0);
    c.Whole("turns used today", p.TurnsUsedToday, 0, INT16_MAX, int16_t{0});
    c.Whole("turns allowed today", p.TurnsAllowedToday, 0, kMostTurnsPerDay, int16_t{0});
}

// The statistics as the file holds them (disk) with this node's own
// changes on top (mine against base, the record as this node last read or
// wrote it). The jackpot moves by what this node changed it by; the
// settings, today's high and the other fields this node set are taken as
// set; everything else is the file's.
StatsRecord MergedStats(const StatsRecord& disk, const StatsRecord& mine, const StatsRecord& base) {
    StatsRecord merged = disk;
    merged.Jackpot = double(disk.Jackpot) + (double(mine.Jackpot) - double(base.Jackpot));
    if (mine.BellsOn != base.BellsOn) merged.BellsOn = mine.BellsOn;
    if (mine.SysopSecLevel != base.SysopSecLevel) merged.SysopSecLevel = mine.SysopSecLevel;
    if (mine.TurnsPerDay != base.TurnsPerDay) merged.TurnsPerDay = mine.TurnsPerDay;
    if (mine.DataVersion != base.DataVersion) merged.DataVersion = mine.DataVersion;
    if (!(mine.TodayHighDate == base.TodayHighDate)) merged.TodayHighDate = mine.TodayHighDate;
    if (!(mine.TodayHighName == base.TodayHighName) ||
        double(mine.TodayHighScore) != double(base.TodayHighScore)) {
        merged.TodayHighName = mine.TodayHighName;
        merged.TodayHighScore = mine.TodayHighScore;
    }
    return merged;
}

void StartNewDay(PlayerRecord& p, std::string_view today, int16_t turnsPerDay) {
    p.TurnsUsedToday = 0;
    p.LastPlayed = today;
    p.MinutesLeftToday = 30;
    p.TodayScore = 0;
    if (p.TotalScore < 1) p.TotalScore = 1000;
    p.TurnsAllowedToday = turnsPerDay;
}

void OpenStatsDay(StatsRecord& s, std::string_view today) {
    s.TodayHighName = EmptyEntryName;
    s.TodayHighDate = today;
    s.TodayHighScore = 0;
}
