// The games: dealing, the dealt-hand payouts, the bet, the alternating
// moves, the result and the question of another game.
#include <string>
#include <string_view>

#include "dice/game.h"
#include "door/door.h"
#include "screens/screens.h"
#include "store/store.h"
#include "util/helpers.h"

GameState Game;

namespace {

constexpr int WinningTotal = 21;
constexpr double SmallestBet = 1;
constexpr double SuperJackpotAward = 1000000;
constexpr double JackpotAfterWin = 10000;
constexpr double JackpotDivisor = 2;
constexpr int MinutesToPlay = 2;
constexpr int BetEntryLength = 10;
constexpr int Flickers = 5;

void Wait(uint32_t ms) {
    DoorDelay(ms);
}

void Put(int foreground, std::string_view text) {
    DoorSetColor(foreground, 0);
    DoorPrint(text);
}

void RingBells() {
    if (Stats.BellsOn) DoorPrint(std::string(10, '\a'));
}

int RandomFace() {
    return RandomBelow(6) + 1;
}

uint8_t SumOf(const DiceHand& hand) {
    int sum = 0;
    for (uint8_t d : hand.Dice)
        sum += d;
    return static_cast<uint8_t>(sum);
}

void DealHand(DiceHand& hand, int row) {
    for (int p = 1; p <= 6; ++p) {
        for (int i = 0; i < Flickers; ++i) {
            hand.Dice[p - 1] = static_cast<uint8_t>(RandomFace());
            DrawDieFace(hand.Dice[p - 1], DieColumn(p), row);
            Wait(100);
        }
    }
}

// The caller loses the bet: it goes to the jackpot, today's score does not
// fall below 0, and the game counts as a turn.
void LoseBet() {
    Stats.Jackpot = Stats.Jackpot + Game.CurrentBet;
    Player.TotalScore = Player.TotalScore - Game.CurrentBet;
    Player.TodayScore = Player.TodayScore - Game.CurrentBet;
    if (Player.TodayScore < 1) Player.TodayScore = 0;
    ++Player.TurnsUsedToday;
}

// Odd: the computer moves first.
bool ComputerMovesFirst() {
    int draw = 0;
    for (int i = 0; i < 5; ++i)
        draw = RandomBelow(100) + 1;
    return draw % 2 == 1;
}

// The caller's move; false when the caller forfeited.
bool CallerMove() {
    for (;;) {
        Put(9, "Your choice ");
        Put(15, ": ");
        uint8_t key = GetHotkey("QR?\n\r");
        DoorSetColor(11, 0);
        if (key == '\n' || key == '\r') {
            DoorPrint("Roll Die");
            Wait(250);
            RollDie();
            ClearMessageLine();
            Put(3, "Exchange which die ");
            Put(15, ": ");
            uint8_t digit = GetHotkey("123456");
            DoorSetColor(11, 0);
            DoorPrint("Switch Die " + std::string(1, static_cast<char>(digit)));
            Wait(500);
            Game.PlayerDice.Dice[digit - '1'] = Game.RolledDie;
            DrawAllDice(false);
            Game.PlayerTotal = SumOf(Game.PlayerDice);
            ShowPlayerTotal();
            return true;
        }
        if (key == 'Q') {
            DoorPrint("Quit game");
            Wait(250);
            ClearMessageLine();
            Put(3, "Quitting forfeits your bet. Quit");
            Put(15, "? [");
            Put(9, "y");
            Put(15, "/");
            Put(9, "N");
            Put(15, "]: ");
            uint8_t answer = GetHotkey("YN\n\r");
            DoorSetColor(11, 0);
            if (answer == 'Y') {
                DoorPrint("Yes");
                Wait(250);
                LoseBet();
                WriteStats();
                WritePlayer(Player);
                return false;
            }
            DoorPrint("No");
            Wait(250);
            ClearMessageLine();
        } else if (key == 'R') {
            DoorPrint("Redraw screen");
            Wait(250);
            DrawAllDice(true);
        } else if (key == '?') {
            DoorPrint("Help me!!!");
            Wait(250);
            ShowHelp();
            DrawAllDice(true);
        }
    }
}

} // namespace

void PlayGames() {
    DrawGameScreen();
    for (;;) {
        bool computerMoves = ComputerMovesFirst();
        Game.PlayerWon = false;
        Game.ComputerWon = false;
        DrawStatusArea();
        DrawTimeBar();
        CheckMayContinue();
        if (!MayPlay) return;
        DealHands();
        if (CheckInitialRoll()) continue;
        EnterBet();
        ShowNotice(computerMoves ? "Computer rolls first..." : "You roll first...");

        while (!Game.PlayerWon && !Game.ComputerWon) {
            DrawStatusArea();
            ClearMessageLine();
            DoorSetColor(9, 0);
            CheckForTwentyOne();
            if (!Game.PlayerWon && !Game.ComputerWon) {
                if (computerMoves) {
                    DoorPrint("Computer is rolling....");
                    RollDie();
                    ComputerExchange();
                } else if (!CallerMove()) {
                    return;
                }
                computerMoves = !computerMoves;
            }
            WritePlayer(Player);
            WriteStats();
        }

        CheckMayContinue();
        if (!MayPlay) return;
        ClearMessageLine();
        Put(9, "Play another game ");
        Put(15, "[");
        Put(9, "Y");
        Put(15, "/");
        Put(9, "n");
        Put(15, "] : ");
        uint8_t key = GetHotkey("YN\n\r");
        DoorSetColor(11, 0);
        if (key == 'N') {
            DoorPrint("No");
            Wait(250);
            WritePlayer(Player);
            WriteStats();
            return;
        }
        DoorPrint("Yes");
        Wait(250);
        Game.CurrentBet = 0;
    }
}

void DealHands() {
    ClearMessageLine();
    DoorPrint("               Rolling Computer's Dice...");
    BlankAllDice();
    DealHand(Game.ComputerDice, ComputerDiceRow);
    Game.ComputerTotal = SumOf(Game.ComputerDice);
    ShowComputerTotal();
    ClearMessageLine();
    DoorPrint("                    Rolling Your Dice...");
    DealHand(Game.PlayerDice, PlayerDiceRow);
    Game.PlayerTotal = SumOf(Game.PlayerDice);
    ShowPlayerTotal();
}

void RollDie() {
    for (int i = 0; i < Flickers; ++i) {
        Game.RolledDie = static_cast<uint8_t>(RandomFace());
        DrawDieFace(Game.RolledDie, RolledDieColumn, RolledDieRow);
        Wait(100);
    }
}

bool CheckInitialRoll() {
    const auto& dice = Game.PlayerDice.Dice;
    bool allEqual = true;
    for (uint8_t d : dice)
        allEqual = allEqual && d == dice[0];

    if (allEqual) {
        Player.TodayScore = Player.TodayScore + SuperJackpotAward;
        Player.TotalScore = Player.TotalScore + SuperJackpotAward;
        Stats.Jackpot = Stats.Jackpot + SuperJackpotAward;
        WritePlayer(Player);
        WriteStats();
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint(" $ $ $ $ $ $   ");
        Put(9, "S U P E R   J A C K P O T   ");
        Put(15, "$ $ $ $ $ $");
        Wait(5000);
        return true;
    }
    if (Game.PlayerTotal == WinningTotal) {
        // The jackpot as it stands in the file, other nodes' bets included.
        double won = 0;
        UpdateStats([&won] {
            won = Stats.Jackpot;
            Stats.Jackpot = JackpotAfterWin;
        });
        Player.TodayScore = Player.TodayScore + won;
        Player.TotalScore = Player.TotalScore + won;
        WritePlayer(Player);
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint("   $ $ $ $ $ $ $ $    ");
        Put(9, "J A C K P O T    ");
        Put(15, "$ $ $ $ $ $ $ $");
        Wait(5000);
        return true;
    }
    if (Game.ComputerTotal == WinningTotal) {
        UpdateStats([] { Stats.Jackpot = Stats.Jackpot / JackpotDivisor; });
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint("  Computer Has BlackJack, turn lost and jackpot halved!");
        Wait(5000);
        return true;
    }
    return false;
}

void EnterBet() {
    for (;;) {
        ClearMessageLine();
        Put(3, "Enter bet, ");
        Put(9, PointsText(Player.TotalScore));
        Put(3, " max ");
        Put(15, ": ");
        DoorSetColor(11, 0);
        std::string entry;
        InputLine(entry, BetEntryLength);
        double bet = TextToReal(entry);

        if (bet > Player.TotalScore) {
            ClearMessageLine();
            Put(14, "Too much!  Maximum is ");
            Put(9, PointsText(Player.TotalScore));
            Put(3, "!");
            Wait(2000);
        } else if (bet < SmallestBet) {
            ClearMessageLine();
            Put(14, "You can't bet 0!");
            Wait(2000);
        } else {
            Game.CurrentBet = bet;
            return;
        }
    }
}

void CheckForTwentyOne() {
    if (Game.ComputerTotal == WinningTotal) {
        LoseBet();
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint("Computer has BlackJack!   You lost " + PointsText(Game.CurrentBet) + " points.");
        Game.PlayerWon = false;
        Game.ComputerWon = true;
    } else if (Game.PlayerTotal == WinningTotal) {
        Player.TotalScore = Player.TotalScore + Game.CurrentBet;
        Player.TodayScore = Player.TodayScore + Game.CurrentBet;
        ++Player.TurnsUsedToday;
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint("You have BlackJack!   You won " + PointsText(Game.CurrentBet) + " points.");
        Game.PlayerWon = true;
        Game.ComputerWon = false;
    } else {
        return;
    }
    WriteStats();
    WritePlayer(Player);
    Wait(2500);
}

void CheckMayContinue() {
    MayPlay = true;
    if (TimeLeft() < MinutesToPlay) {
        MayPlay = false;
        ShowOutOfTime();
    } else if (Player.TotalScore < 1) {
        MayPlay = false;
        ShowOutOfPoints();
    } else if (Player.TurnsUsedToday >= Stats.TurnsPerDay) {
        MayPlay = false;
        ShowOutOfTurns();
    }
}

void ShowNotice(std::string_view text) {
    ClearMessageLine();
    Put(14, text);
    Wait(2500);
}

void ResetGameState() {
    Game = GameState{};
    SetRandomSource(nullptr);
}
