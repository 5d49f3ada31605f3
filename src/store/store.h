// The player file and the score files: the program-wide records, their
// loads and locked writes, and the daily and monthly bookkeeping.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

// Who is calling, as the store needs it: the name the player file is
// searched by, and what the sysop menu is opened on. The visit fills it
// from the door's session before the first load.
struct StoreCaller {
    std::string Name;
    int32_t SecurityLevel = 0;
    bool LocalLogon = false;
};

// The store's part of one visit: the caller's record, the records of the
// score files as this node holds them, and the visit's flags. Every
// procedure of the store takes it (or the records it needs) by reference.
struct StoreVisit {
    StoreCaller Caller;
    // The caller's record and the single records of the score files.
    PlayerRecord Player;
    int32_t PlayerCount = 0;
    StatsRecord Stats;
    HighScoreTable HighScores;
    HallOfFameRecord HallOfFame;
    // A new month was started on this visit (the daily winner is then not
    // paid).
    bool RolloverFlag = false;
    // May the caller play; may the caller open the sysop menu. The daily
    // check sets them from the records; the menus and the games read them.
    bool MayPlay = true;
    bool SysopAccess = false;

    // The store's own bookkeeping (only store.cpp uses these).
    // The records as this node last read or wrote them. What the node has
    // changed since is the difference to these; a write applies that
    // difference to the record as it is in the file at that moment, so
    // changes other nodes made meanwhile are kept.
    StatsRecord StatsBase;
    PlayerRecord PlayerBase;
    // The statistics were read from a damaged file: the defaults are used,
    // and the sysop menu is not opened to a remote caller on their strength.
    bool StatsDamaged = false;
    // The caller's minutes left for the day when the door took them over.
    int16_t MinutesAtStart = 0;
    // The points staked on the game in progress: taken from the caller's
    // balance in the file when the bet was accepted, so that no other node
    // can stake them again. Player.TotalScore still counts them (as the
    // screens show the balance); the file holds TotalScore - Stake.
    double Stake = 0;
    // The stake's record in data/ (its path) while it is held: a node
    // that dies leaves it, and the next start gives the stake back
    // (ReturnLeftStakes). Empty when none.
    std::string StakeFile;
};

// Who the visit log's lines name: the node and the caller.
struct LogCaller {
    int Node = 0;
    std::string Name;
};

// What the store has the layers above it do in the middle of its work:
// the rollover notice, the daily check's three out-of notices, the
// caller's notice of a full player file, and who the sysop's notes are
// about. The program's start-up installs them once; a hook not installed
// does nothing (no caller: node "-", no name).
struct StoreHooks {
    void (*RolloverNotice)() = nullptr;
    void (*OutOfTime)() = nullptr;
    void (*OutOfTurns)() = nullptr;
    void (*OutOfPoints)() = nullptr;
    void (*PlayerFileFull)(std::string_view text) = nullptr;
    LogCaller (*Caller)() = nullptr;
};
void InstallStoreHooks(const StoreHooks& hooks);

// What the store keeps for the whole run, beside the visit: the installed
// hooks and what the sysop has been told already (visit_log.cpp), so that
// a file read again does not say it twice.
struct StoreProcess {
    StoreHooks Hooks;
    std::vector<std::string> Noted;
};
extern StoreProcess TheStore;

// File names as the system spells them.
extern const char* const PlayerFileName;    // "data\PIPSTACK.Dat"
extern const char* const StatsFileName;     // "data\Stats.Dat"
extern const char* const HighScoreFileName; // "data\HighScor.Dat"
extern const char* const HallFameFileName;  // "data\HallFame.Dat"

// Player database.
void CountPlayers(StoreVisit& v);
// Record index (counted from 1) of the player file into record.
void ReadPlayer(int32_t index, PlayerRecord& record);
// The same into the caller's record, which this node then holds as read.
void LoadPlayer(StoreVisit& v, int32_t index);
// The current record made a new player's, for the caller.
void NewPlayer(StoreVisit& v, int16_t recordNo);
// The caller's record (v.Player) written: this node's changes applied
// to the record as the file holds it.
void WritePlayer(StoreVisit& v);
// Another player's record (one read by ReadPlayer) written as it stands.
void WriteOtherPlayer(StoreVisit& v, const PlayerRecord& record);
void FindOrAddPlayer(StoreVisit& v);
void DailyPlayerCheck(StoreVisit& v);
// The caller's record brought up to the file: what other nodes changed
// of it, with this node's own changes on top.
void RefreshPlayer(StoreVisit& v);
// The door's minutes left at the end of the visit, counted against the
// minutes the caller had when the door took them over.
void StoreMinutesLeft(StoreVisit& v, int16_t timeLeft);

// The bet of the game in progress, checked under the node lock against
// the balance as the file holds it and taken from it there. False: the
// file has fewer points than the bet (Player.TotalScore is then the
// balance in the file, to tell the caller).
bool TakeStake(StoreVisit& v, double bet);
// The points staked on the game in progress (0 when none).
double StakeHeld(const StoreVisit& v);
// A game that ends undecided (the visit ends in the middle of it): the
// stake goes back to the balance in the file.
void ReturnStake(StoreVisit& v);
// At start, under the node lock, after a journal left behind was
// finished: the stake of each game whose node died (its stake record's
// writer is gone) goes back to that player's balance in the file, in the
// same change that removes the record; a record of another month or of a
// player no longer in the file is only removed.
void ReturnLeftStakes();
// The stake records' file name (data\Stake.$$$; each record is a
// temporary file of that name).
extern const char* const StakeFileName;
// The end of a game, or a payout of dealt hands: decide (the rules'
// settlement) runs on the caller's record and the statistics as the
// files hold them, with this node's changes on top (it may run more than
// once, each time on the latest records); the stake is let go; then both
// records are written as one change, which lands whole or not at all
// (Journal). The new files are written and flushed before the node lock
// is taken; under the lock they are put in place when the files are
// still what was merged with, else merged again.
void WriteSettlement(StoreVisit& v, const std::function<void()>& decide,
                     std::string_view tag = "settle");

// Score files.
void LoadStats(StoreVisit& v);
void WriteStats(StoreVisit& v);
// Writes the statistics as the file holds them at that moment with this
// node's changes on top, after decide has made its change to them (decide
// may run more than once, each time on the latest record).
void UpdateStats(StoreVisit& v, const std::function<void()>& decide);
void LoadHighScores(StoreVisit& v);
void WriteHighScores(StoreVisit& v);
void RebuildHighScores(StoreVisit& v);
// The table built again from the player file, written only when it came
// out other than the one in memory (the month's scores changed since it
// was loaded or last built); true when it did.
bool RefreshHighScores(StoreVisit& v);
void LoadHallOfFame(StoreVisit& v);
void WriteHallOfFame(StoreVisit& v);
void MonthlyRollover(StoreVisit& v);
void PayDailyWinner(StoreVisit& v);
void RecordTodayHigh(StoreVisit& v);

// ---- The sysop's changes (the maintenance program) ----
// Each runs under the node lock on the files as they are at that moment;
// names are code page 437 and match in any letter case, as the door
// matches a caller.
enum class PlayerChange { Done, NoSuchPlayer, NameTaken };
// Every record of the player file, in file order (none without a file).
std::vector<PlayerRecord> ReadAllPlayers();
// The record of the player of that name: false when there is none.
bool FindPlayerNamed(std::string_view name, PlayerRecord& record);
// change runs on the player's record as the file holds it; what it changed
// is written as the door writes a caller's record (MergePlayer: numbers
// move by the change, the allowance and the day as set).
PlayerChange ChangePlayer(StoreVisit& v, std::string_view name,
                          const std::function<void(PlayerRecord&)>& change);
// The player's name changed in place (same record number); today's high
// follows when it names the player. NameTaken: another record has the
// new name.
PlayerChange RenamePlayer(StoreVisit& v, std::string_view name, std::string_view newName);
// The player's record removed: the records after it move up one and are
// numbered by their new places, and today's high is cleared when it names
// the player, as one change (Journal). The high-score table is then built
// again. A node whose caller's record moved finds it again by name at its
// next write (StoredPlayer).
PlayerChange DeletePlayer(StoreVisit& v, std::string_view name);

// Back to the state at program start: nothing noted (the hooks stay).
void ResetStoreState();
