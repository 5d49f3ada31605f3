// The store's rules, as functions on records (no files): what a record
// may hold and the corrections of what it may not, the records of a new
// installation, how this node's changes merge with a record other nodes
// wrote meanwhile, the high-score table's order, a new day, the month's
// end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/records.h"

// Names are stored with 30 characters.
inline constexpr std::size_t kNameCapacity = 30;

// ---- What the game can produce ----
//
// A value a file holds outside these ranges was not written by the game
// (a damaged or edited file): it loads as the field's value on a new
// installation, the record's other fields are kept, and the sysop is told.
// The maintenance program sets nothing outside them.

// Points (balances, today's scores, the jackpot, high scores, champions'
// scores) are never below 0, and at most the largest whole number the
// six-byte real holds exactly; beyond it the game could no longer count
// single points.
inline constexpr double kMostPoints = 1099511627776.0; // 2^40
// The sysop menu sets the turns per day up to 500; below 1 nobody could
// play at all. Its sysop level takes five characters, so it is never
// below -9999; a higher level than the menu's 32000 is kept (a sysop may
// write one to close the menu to every caller, and setting it back would
// open the menu to callers above 32000).
inline constexpr int32_t kLeastTurnsPerDay = 1;
inline constexpr int32_t kMostTurnsPerDay = 500;
inline constexpr int32_t kLeastSysopLevel = -9999;
inline constexpr int32_t kMostSysopLevel = INT32_MAX;

// Points the game can produce: finite, at least 0, and whole numbers the
// six-byte real still counts one by one.
bool PossiblePoints(double v);
// A number as the notes show it: whole numbers in full, others short.
std::string NumberText(double v);

// The fields a load set back to their new-installation values, told in
// one note per file.
class Corrections {
  public:
    void Points(const char* field, Real48& value, double fallback) {
        if (PossiblePoints(value)) return;
        Add(field, NumberText(value), NumberText(fallback));
        value = fallback;
    }
    template <class T> void Whole(const char* field, T& value, int32_t least, int32_t most, T fallback) {
        if (value >= least && value <= most) return;
        Add(field, std::to_string(value), std::to_string(fallback));
        value = fallback;
    }
    bool Any() const { return !text_.empty(); }
    const std::string& Text() const { return text_; }

  private:
    void Add(const char* field, const std::string& was, const std::string& now) {
        if (!text_.empty()) text_ += "; ";
        text_ += std::string(field) + " " + was + " is impossible, loaded as " + now;
    }
    std::string text_;
};

// ---- Statistics ----
void StatsDefaults(StatsRecord& s);
// The settings, today's high and the jackpot within what the game
// produces; the reserved holder entries are never read and stay as read.
void CorrectStats(StatsRecord& s, Corrections& c);
// The statistics as the file holds them (disk) with this node's own
// changes (mine against base) on top.
StatsRecord MergedStats(const StatsRecord& disk, const StatsRecord& mine, const StatsRecord& base);
// The statistics' new day after the daily winner is paid: no high yet.
void OpenStatsDay(StatsRecord& s, std::string_view today);

// ---- High scores ----
void HighScoreDefaults(HighScoreTable& table);
// Names within their capacity, and scores the game can produce, from the
// best down.
bool PlausibleHighScores(const uint8_t* in);
// The balance a player is ranked with: its own, or 1000 (what the record
// loads with) when the game cannot have produced it.
double RankedBalance(double total);
// Puts a player into the table at the first place whose score it reaches;
// the entries below move down one and the last falls out.
void EnterHighScore(HighScoreTable& table, const PlayerRecord& p);

// ---- Hall of fame ----
// One of the twelve month names, in any letter case.
bool IsMonthName(std::string_view text);
bool PlausibleHallOfFame(const uint8_t* in);
void HallOfFameDefaults(HallOfFameRecord& fame);
// The champions' scores within what the game produces (their names stay).
void CorrectHallOfFame(HallOfFameRecord& h, Corrections& c);
// Only a stored month that is a month name and not this month starts a
// new month.
bool MonthHasEnded(const HallOfFameRecord& h);

// ---- Players ----
// This node's changes of a player's numbers (mine against base), applied
// to the record as the file holds it now (disk); the result in mine.
void MergePlayer(const PlayerRecord& disk, PlayerRecord& mine, const PlayerRecord& base);
// A player's numbers within what the game produces.
void CorrectPlayer(PlayerRecord& p, Corrections& c);
// A player's new day: no turns used, the day's allowance and minutes, no
// points today, and 1,000 points for an empty balance.
void StartNewDay(PlayerRecord& p, std::string_view today, int16_t turnsPerDay);
