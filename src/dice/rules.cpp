// The games: dealing, the dealt-hand payouts, the bet, the alternating
// moves, the result and the question of another game, each deciding
// through decide.h and then drawing and writing; and the dice's state.
#include <string>
#include <string_view>

#include "dice/decide.h"
#include "dice/game.h"
#include "door/input.h"
#include "door/output.h"
#include "door/prompt.h"
#include "door/time_keeping.h"
#include "screens/screens.h"
#include "store/store.h"
#include "util/helpers.h"

DiceGlobals DiceState;
GameState& Game = DiceState.Game;

namespace {

constexpr double SmallestBet = 1;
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

// The game's end on the stake held for it: after a new month began on
// another node, the stake is what the new month's record could give.
void SettleStake(GameEnd end) {
    if (StakeHeld(StoreState) < Game.CurrentBet) Game.CurrentBet = StakeHeld(StoreState);
    Settle(end, Game.CurrentBet, Player, Stats);
}

int RandomFace() {
    return RandomBelow(6) + 1;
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

// Which answer Enter gives to a yes-or-no question.
enum class Default { Yes, No };

// A yes-or-no question on the message line: the question in its colour,
// then the brackets around the two answers, the default one in capitals
// ("[y/N]", "[Y/n]"), drawn between opening and closing (white, the
// letters light blue). Takes Y, N or Enter, echoes "Yes" or "No" in light
// cyan and waits a moment.
bool AskYesNo(int colour, std::string_view question, std::string_view opening, Default answer,
              std::string_view closing) {
    const bool yesFirst = answer == Default::Yes;
    Put(colour, question);
    Put(15, opening);
    Put(9, yesFirst ? "Y" : "y");
    Put(15, "/");
    Put(9, yesFirst ? "n" : "N");
    Put(15, closing);
    uint8_t key = GetHotkey("YN\n\r");
    DoorSetColor(11, 0);
    bool yes = key == 'Y' || (yesFirst && key != 'N');
    DoorPrint(yes ? "Yes" : "No");
    Wait(250);
    return yes;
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
            DrawAllDice(DiceRedraw::DiceOnly);
            Game.PlayerTotal = HandTotal(Game.PlayerDice);
            ShowPlayerTotal();
            return true;
        }
        if (key == 'Q') {
            DoorPrint("Quit game");
            Wait(250);
            ClearMessageLine();
            if (AskYesNo(3, "Quitting forfeits your bet. Quit", "? [", Default::No, "]: ")) {
                WriteSettlement(StoreState, [] { SettleStake(GameEnd::CallerLoses); });
                return false;
            }
            ClearMessageLine();
        } else if (key == 'R') {
            DoorPrint("Redraw screen");
            Wait(250);
            DrawAllDice(DiceRedraw::WholeScreen);
        } else if (key == '?') {
            DoorPrint("Help me!!!");
            Wait(250);
            ShowHelp();
            DrawAllDice(DiceRedraw::WholeScreen);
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
        if (!EnterBet()) {
            // Another node of this caller's staked the balance meanwhile.
            CheckMayContinue();
            return;
        }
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
            WritePlayer(StoreState);
            WriteStats(StoreState);
        }

        CheckMayContinue();
        if (!MayPlay) return;
        ClearMessageLine();
        if (!AskYesNo(9, "Play another game ", "[", Default::Yes, "] : ")) {
            WritePlayer(StoreState);
            WriteStats(StoreState);
            return;
        }
        Game.CurrentBet = 0;
    }
}

void DealHands() {
    ClearMessageLine();
    DoorPrint("               Rolling Computer's Dice...");
    BlankAllDice();
    DealHand(Game.ComputerDice, ComputerDiceRow);
    Game.ComputerTotal = HandTotal(Game.ComputerDice);
    ShowComputerTotal();
    ClearMessageLine();
    DoorPrint("                    Rolling Your Dice...");
    DealHand(Game.PlayerDice, PlayerDiceRow);
    Game.PlayerTotal = HandTotal(Game.PlayerDice);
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
    const DealVerdict verdict = JudgeDeal(Game);
    switch (verdict) {
    case DealVerdict::PlayOn: return false;
    case DealVerdict::SuperJackpot:
        WriteSettlement(StoreState, [verdict] { PayCaller(Player, SettleDealStats(verdict, Stats)); });
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint(" $ $ $ $ $ $   ");
        Put(9, "S U P E R   J A C K P O T   ");
        Put(15, "$ $ $ $ $ $");
        break;
    case DealVerdict::Jackpot: {
        // The jackpot as it stands in the file, other nodes' bets included.
        WriteSettlement(StoreState, [verdict] { PayCaller(Player, SettleDealStats(verdict, Stats)); });
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint("   $ $ $ $ $ $ $ $    ");
        Put(9, "J A C K P O T    ");
        Put(15, "$ $ $ $ $ $ $ $");
        break;
    }
    case DealVerdict::ComputerAt21:
        UpdateStats(StoreState, [verdict] { SettleDealStats(verdict, Stats); });
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells();
        DoorPrint("  Computer Has BlackJack, turn lost and jackpot halved!");
        break;
    }
    Wait(5000);
    return true;
}

bool EnterBet() {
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

        // Checked against the screen's balance, then against the file's
        // under the lock, where the stake is taken: when the caller's
        // other node staked or lost points meanwhile, the file's balance is
        // the maximum.
        bool tooMuch = bet > Player.TotalScore;
        if (!tooMuch && bet >= SmallestBet) {
            if (TakeStake(StoreState, bet)) {
                Game.CurrentBet = bet;
                return true;
            }
            tooMuch = true;
        }
        if (tooMuch) {
            ClearMessageLine();
            Put(14, "Too much!  Maximum is ");
            Put(9, PointsText(Player.TotalScore));
            Put(3, "!");
            Wait(2000);
            if (Player.TotalScore < SmallestBet) return false;
        } else {
            ClearMessageLine();
            Put(14, "You can't bet 0!");
            Wait(2000);
        }
    }
}

void CheckForTwentyOne() {
    const GameEnd end = JudgeGame(Game);
    if (end == GameEnd::PlayOn) return;
    WriteSettlement(StoreState, [end] { SettleStake(end); });
    ClearMessageLine();
    DoorSetColor(15, 0);
    RingBells();
    if (end == GameEnd::CallerLoses)
        DoorPrint("Computer has BlackJack!   You lost " + PointsText(Game.CurrentBet) + " points.");
    else
        DoorPrint("You have BlackJack!   You won " + PointsText(Game.CurrentBet) + " points.");
    Game.PlayerWon = end == GameEnd::CallerWins;
    Game.ComputerWon = end == GameEnd::CallerLoses;
    Wait(2500);
}

void CheckMayContinue() {
    const GameStop stop = WhyNoGame(TimeLeft(), Player, Stats);
    MayPlay = stop == GameStop::None;
    switch (stop) {
    case GameStop::None: break;
    case GameStop::OutOfTime: ShowOutOfTime(); break;
    case GameStop::OutOfPoints: ShowOutOfPoints(); break;
    case GameStop::OutOfTurns: ShowOutOfTurns(); break;
    }
}

void ShowNotice(std::string_view text) {
    ClearMessageLine();
    Put(14, text);
    Wait(2500);
}

void ResetGameState() {
    DiceState = {};
}
