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
#include "util/lock.h"

DiceProcess TheDice;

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

void RingBells(const StatsRecord& stats) {
    if (stats.BellsOn) DoorPrint(std::string(10, '\a'));
}

// The game's end on the stake held for it: after a new month began on
// another node, the stake is what the new month's record could give.
void SettleStake(GameState& game, StoreVisit& store, GameEnd end) {
    if (StakeHeld(store) < game.CurrentBet) game.CurrentBet = StakeHeld(store);
    Settle(end, game.CurrentBet, store.Player, store.Stats);
}

// A decision of the game written through the store, which runs it on the
// records as the files hold them, more than once when another node wrote
// meanwhile: the change its last run made (the one written) goes to the
// test trace as "game <points> <turns> <jackpot> <name>", the game's own
// account of what it changed, apart from the store's merges.
void Decide(StoreVisit& store, const std::function<void()>& decide, bool statsOnly = false) {
    double points = 0, jackpot = 0;
    int turns = 0;
    auto counted = [&] {
        const double p = store.Player.TotalScore, j = store.Stats.Jackpot;
        const int t = store.Player.TurnsUsedToday;
        decide();
        points = double(store.Player.TotalScore) - p;
        jackpot = double(store.Stats.Jackpot) - j;
        turns = store.Player.TurnsUsedToday - t;
    };
    if (statsOnly)
        UpdateStats(store, counted);
    else
        WriteSettlement(store, counted);
    TraceLine("game " + std::to_string(points) + " " + std::to_string(turns) + " " +
              std::to_string(jackpot) + " " + store.Player.PlayerName.Str());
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
bool CallerMove(GameState& game, StoreVisit& store) {
    for (;;) {
        Put(9, "Your choice ");
        Put(15, ": ");
        uint8_t key = GetHotkey("QR?\n\r");
        DoorSetColor(11, 0);
        if (key == '\n' || key == '\r') {
            DoorPrint("Roll Die");
            Wait(250);
            RollDie(game);
            ClearMessageLine();
            Put(3, "Exchange which die ");
            Put(15, ": ");
            uint8_t digit = GetHotkey("123456");
            DoorSetColor(11, 0);
            DoorPrint("Switch Die " + std::string(1, static_cast<char>(digit)));
            Wait(500);
            game.PlayerDice.Dice[digit - '1'] = game.RolledDie;
            DrawAllDice(ViewOf(game), store, DiceRedraw::DiceOnly);
            game.PlayerTotal = HandTotal(game.PlayerDice);
            ShowPlayerTotal(game.PlayerTotal);
            return true;
        }
        if (key == 'Q') {
            DoorPrint("Quit game");
            Wait(250);
            ClearMessageLine();
            if (AskYesNo(3, "Quitting forfeits your bet. Quit", "? [", Default::No, "]: ")) {
                Decide(store, [&] { SettleStake(game, store, GameEnd::CallerLoses); });
                return false;
            }
            ClearMessageLine();
        } else if (key == 'R') {
            DoorPrint("Redraw screen");
            Wait(250);
            DrawAllDice(ViewOf(game), store, DiceRedraw::WholeScreen);
        } else if (key == '?') {
            DoorPrint("Help me!!!");
            Wait(250);
            ShowHelp();
            DrawAllDice(ViewOf(game), store, DiceRedraw::WholeScreen);
        }
    }
}

} // namespace

void PlayGames(GameState& game, StoreVisit& store) {
    DrawGameScreen();
    for (;;) {
        bool computerMoves = ComputerMovesFirst();
        game.PlayerWon = false;
        game.ComputerWon = false;
        DrawStatusArea(ViewOf(game), store);
        DrawTimeBar(store.Player);
        CheckMayContinue(store);
        if (!store.MayPlay) return;
        DealHands(game);
        ++game.GamesDealt;
        if (CheckInitialRoll(game, store)) continue;
        if (!EnterBet(game, store)) {
            // Another node of this caller's staked the balance meanwhile.
            CheckMayContinue(store);
            return;
        }
        ShowNotice(computerMoves ? "Computer rolls first..." : "You roll first...");

        while (!game.PlayerWon && !game.ComputerWon) {
            DrawStatusArea(ViewOf(game), store);
            ClearMessageLine();
            DoorSetColor(9, 0);
            CheckForTwentyOne(game, store);
            if (!game.PlayerWon && !game.ComputerWon) {
                if (computerMoves) {
                    DoorPrint("Computer is rolling....");
                    RollDie(game);
                    ComputerExchange(game, store);
                } else if (!CallerMove(game, store)) {
                    return;
                }
                computerMoves = !computerMoves;
            }
            WritePlayer(store);
            WriteStats(store);
        }

        CheckMayContinue(store);
        if (!store.MayPlay) return;
        ClearMessageLine();
        if (!AskYesNo(9, "Play another game ", "[", Default::Yes, "] : ")) {
            WritePlayer(store);
            WriteStats(store);
            return;
        }
        game.CurrentBet = 0;
    }
}

void DealHands(GameState& game) {
    ClearMessageLine();
    DoorPrint("               Rolling Computer's Dice...");
    BlankAllDice();
    DealHand(game.ComputerDice, ComputerDiceRow);
    game.ComputerTotal = HandTotal(game.ComputerDice);
    ShowComputerTotal(game.ComputerTotal);
    ClearMessageLine();
    DoorPrint("                    Rolling Your Dice...");
    DealHand(game.PlayerDice, PlayerDiceRow);
    game.PlayerTotal = HandTotal(game.PlayerDice);
    ShowPlayerTotal(game.PlayerTotal);
}

void RollDie(GameState& game) {
    for (int i = 0; i < Flickers; ++i) {
        game.RolledDie = static_cast<uint8_t>(RandomFace());
        DrawDieFace(game.RolledDie, RolledDieColumn, RolledDieRow);
        Wait(100);
    }
}

bool CheckInitialRoll(GameState& game, StoreVisit& store) {
    const DealVerdict verdict = JudgeDeal(game);
    switch (verdict) {
    case DealVerdict::PlayOn: return false;
    case DealVerdict::SuperJackpot:
        Decide(store, [&store, verdict] {
            PayCaller(store.Player, SettleDealStats(verdict, store.Stats));
        });
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells(store.Stats);
        DoorPrint(" $ $ $ $ $ $   ");
        Put(9, "S U P E R   J A C K P O T   ");
        Put(15, "$ $ $ $ $ $");
        break;
    case DealVerdict::Jackpot: {
        // The jackpot as it stands in the file, other nodes' bets included.
        Decide(store, [&store, verdict] {
            PayCaller(store.Player, SettleDealStats(verdict, store.Stats));
        });
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells(store.Stats);
        DoorPrint("   $ $ $ $ $ $ $ $    ");
        Put(9, "J A C K P O T    ");
        Put(15, "$ $ $ $ $ $ $ $");
        break;
    }
    case DealVerdict::ComputerAt21:
        Decide(store, [&store, verdict] { SettleDealStats(verdict, store.Stats); }, true);
        ClearMessageLine();
        DoorSetColor(15, 0);
        RingBells(store.Stats);
        DoorPrint("  Computer Has BlackJack, turn lost and jackpot halved!");
        break;
    }
    Wait(5000);
    return true;
}

bool EnterBet(GameState& game, StoreVisit& store) {
    for (;;) {
        ClearMessageLine();
        Put(3, "Enter bet, ");
        Put(9, PointsText(store.Player.TotalScore));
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
        bool tooMuch = bet > store.Player.TotalScore;
        if (!tooMuch && bet >= SmallestBet) {
            if (TakeStake(store, bet)) {
                game.CurrentBet = bet;
                return true;
            }
            tooMuch = true;
        }
        if (tooMuch) {
            ClearMessageLine();
            Put(14, "Too much!  Maximum is ");
            Put(9, PointsText(store.Player.TotalScore));
            Put(3, "!");
            Wait(2000);
            if (store.Player.TotalScore < SmallestBet) return false;
        } else {
            ClearMessageLine();
            Put(14, "You can't bet 0!");
            Wait(2000);
        }
    }
}

void CheckForTwentyOne(GameState& game, StoreVisit& store) {
    const GameEnd end = JudgeGame(game);
    if (end == GameEnd::PlayOn) return;
    Decide(store, [&, end] { SettleStake(game, store, end); });
    ClearMessageLine();
    DoorSetColor(15, 0);
    RingBells(store.Stats);
    if (end == GameEnd::CallerLoses)
        DoorPrint("Computer has BlackJack!   You lost " + PointsText(game.CurrentBet) + " points.");
    else
        DoorPrint("You have BlackJack!   You won " + PointsText(game.CurrentBet) + " points.");
    game.PlayerWon = end == GameEnd::CallerWins;
    game.ComputerWon = end == GameEnd::CallerLoses;
    Wait(2500);
}

void CheckMayContinue(StoreVisit& store) {
    const GameStop stop = WhyNoGame(TimeLeft(), store.Player, store.Stats);
    store.MayPlay = stop == GameStop::None;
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

GameView ViewOf(const GameState& game) {
    return {game.ComputerDice.Dice, game.PlayerDice.Dice, game.ComputerTotal, game.PlayerTotal,
            double(game.CurrentBet)};
}

void ResetGameState() {
    TheDice = {};
}
