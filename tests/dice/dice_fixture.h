// A fixture for the game's tests: a caller with a balance, the score
// files on disk, a scripted random sequence, and readers for the files
// written and for the text the caller was sent.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dice/game.h"
#include "door/session.h"
#include "platform/files.h"
#include "store/records.h"
#include "store/store.h"
#include "support/fakes.h"

namespace dicetest {

using Hand = std::array<int, 6>;

class DiceTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        StartRemote("Test Caller");
        ASSERT_EQ(platform::MakeDirectory("data"), 0);
        Player = PlayerRecord{};
        Stats = StatsRecord{};
        Player.RecordNo = 1;
        Player.PlayerName = "Test Caller";
        Player.TotalScore = 1000;
        Player.TodayScore = 0;
        Player.TurnsUsedToday = 0;
        Player.TurnsAllowedToday = 50;
        Stats.TurnsPerDay = 50;
        Stats.Jackpot = 10000;
        Stats.BellsOn = false;
        // Another caller's record in front of ours, and the statistics as
        // loaded at start-up.
        PlayerRecord other;
        other.RecordNo = 0;
        other.PlayerName = "Someone Else";
        other.TotalScore = 77;
        uint8_t bytes[2 * PlayerRecordSize];
        EncodePlayer(other, bytes);
        EncodePlayer(Player, bytes + PlayerRecordSize);
        ASSERT_EQ(platform::WriteWhole(PlayerFileName, bytes, sizeof bytes), 0);
        SaveStatsFile();
        // As start-up leaves them: the records as read from the files.
        FindOrAddPlayer(fake::CallerVisit());
        SetRandomSource([this](int bound) { return NextRandom(bound); });
    }

    void SaveStatsFile() {
        uint8_t bytes[StatsRecordSize];
        EncodeStats(Stats, bytes);
        ASSERT_EQ(platform::WriteWhole(StatsFileName, bytes, sizeof bytes), 0);
        LoadStats(StoreState);
    }

    // The scripted generator: values as the game uses them (1..6 for a
    // die, 1..100 for the first-mover draw).
    int NextRandom(int bound) {
        if (auto at = BeforeDraws.find(Draws); at != BeforeDraws.end()) at->second();
        ++Draws;
        if (Script.empty()) {
            ADD_FAILURE() << "the game drew more random numbers than scripted";
            throw ProgramEnd{-98};
        }
        int v = Script.front();
        Script.pop_front();
        EXPECT_GE(v, 1);
        EXPECT_LE(v, bound);
        return v - 1;
    }

    // Who moves first (odd last draw: the computer).
    void ScriptFirstMover(bool computerFirst) {
        for (int v : {7, 8, 9, 10})
            Push(v);
        Push(computerFirst ? 41 : 42);
    }
    // One deal: who moves first, then the computer's hand and the
    // caller's, die by die.
    void ScriptDeal(bool computerFirst, const Hand& computer, const Hand& player) {
        Moment deal;
        deal.First = Scripted;
        ScriptFirstMover(computerFirst);
        deal.Dice = Scripted;
        for (const Hand* hand : {&computer, &player})
            for (int d : *hand)
                ScriptDie(d);
        deal.Last = Scripted - 1;
        Deals.push_back(deal);
    }
    // The die a move rolls.
    void ScriptRoll(int value) {
        Moment roll;
        roll.First = roll.Dice = Scripted;
        ScriptDie(value);
        roll.Last = Scripted - 1;
        Rolls.push_back(roll);
    }

    // The deals and the moves' rolls as scripted, in the order the game
    // comes to them: the first number drawn for each, the first of its
    // dice and the last (the value that stays of its last die).
    struct Moment {
        int First = 0, Dice = 0, Last = 0;
    };
    std::vector<Moment> Deals, Rolls;
    // Runs check as the game is about to draw that number (a Moment's).
    void Before(int draw, std::function<void()> check) { BeforeDraws[draw] = std::move(check); }
    // Deal k and roll k, counted from 1.
    const Moment& Deal(int k) const { return Deals.at(k - 1); }
    const Moment& Roll(int k) const { return Rolls.at(k - 1); }

    // Runs the games; true when they returned normally.
    bool Play() {
        int code = RunUntilEnd([] { PlayGames(Game, StoreState); });
        EXPECT_TRUE(Script.empty()) << Script.size() << " scripted numbers left";
        return code == -1;
    }

    PlayerRecord PlayerOnDisk(int recordNo = 1) const {
        PlayerRecord r;
        uint8_t bytes[PlayerRecordSize];
        EXPECT_EQ(platform::ReadExact(PlayerFileName, uint64_t(recordNo) * PlayerRecordSize, bytes,
                                      sizeof bytes),
                  0);
        DecodePlayer(bytes, r);
        return r;
    }
    StatsRecord StatsOnDisk() const {
        StatsRecord r;
        uint8_t bytes[StatsRecordSize];
        EXPECT_EQ(platform::ReadExact(StatsFileName, 0, bytes, sizeof bytes), 0);
        DecodeStats(bytes, r);
        return r;
    }
    // The files hold exactly the records in memory (the balance without
    // the stake of a game in progress).
    void ExpectFilesMatchMemory() const {
        std::string file;
        ASSERT_EQ(platform::ReadWhole(PlayerFileName, file), 0);
        ASSERT_EQ(file.size(), 2u * PlayerRecordSize);
        uint8_t bytes[StatsRecordSize];
        PlayerRecord onFile = Player;
        onFile.TotalScore = double(Player.TotalScore) - StakeHeld(StoreState);
        EncodePlayer(onFile, bytes);
        EXPECT_EQ(file.substr(PlayerRecordSize),
                  std::string(reinterpret_cast<char*>(bytes), PlayerRecordSize));
        ASSERT_EQ(platform::ReadWhole(StatsFileName, file), 0);
        EncodeStats(Stats, bytes);
        EXPECT_EQ(file, std::string(reinterpret_cast<char*>(bytes), StatsRecordSize));
    }

    // What the caller was sent, without the escape sequences.
    std::string Sent() const {
        std::string plain;
        const std::string& s = line.output;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
                i += 2;
                while (i < s.size() &&
                       !((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')))
                    ++i;
                continue;
            }
            plain += s[i];
        }
        return plain;
    }

    std::deque<int> Script;

  private:
    void Push(int v) {
        Script.push_back(v);
        ++Scripted;
    }
    // One die rolling: four flickers, then the value that stays.
    void ScriptDie(int value) {
        for (int i = 1; i <= 4; ++i)
            Push((value + i - 1) % 6 + 1);
        Push(value);
    }
    int Scripted = 0; // numbers scripted so far
    int Draws = 0;    // numbers drawn so far
    std::map<int, std::function<void()>> BeforeDraws;
};

} // namespace dicetest
