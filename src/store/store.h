// The player file and the score files: the program-wide records, their
// loads and locked writes, and the daily and monthly bookkeeping.
#pragma once
#include <cstdint>
#include <functional>

#include "store/records.h"

// The current caller's record, the scratch record of the scans and the
// single records of the score files.
extern PlayerRecord Player;
extern PlayerRecord ScratchPlayer;
extern int32_t PlayerCount;
extern StatsRecord Stats;
extern HighScoreTable HighScores;
extern HallOfFameRecord HallOfFame;
extern bool RolloverFlag;
extern bool QuietWrite;

// File names as the system spells them.
extern const char* const PlayerFileName;    // "data\PIPSTACK.Dat"
extern const char* const StatsFileName;     // "data\Stats.Dat"
extern const char* const HighScoreFileName; // "data\HighScor.Dat"
extern const char* const HallFameFileName;  // "data\HallFame.Dat"

// Player database.
void CountPlayers();
void ReadPlayer(int32_t index, PlayerRecord& record);
void NewPlayer(int16_t recordNo);
void WritePlayer(const PlayerRecord& record);
void FindOrAddPlayer();
void DailyPlayerCheck();
// The caller's record brought up to the file: what other nodes changed
// of it, with this node's own changes on top.
void RefreshPlayer();
// The door's minutes left at the end of the visit, counted against the
// minutes the caller had when the door took them over.
void StoreMinutesLeft(int16_t timeLeft);

// Score files.
void LoadStats();
void WriteStats();
// Writes the statistics as the file holds them at that moment with this
// node's changes on top, after decide has made its change to them (decide
// may run more than once, each time on the latest record).
void UpdateStats(const std::function<void()>& decide);
void LoadHighScores();
void WriteHighScores();
void RebuildHighScores();
void LoadHallOfFame();
void WriteHallOfFame();
void MonthlyRollover();
void PayDailyWinner();
void RecordTodayHigh();

void ResetStoreState();
