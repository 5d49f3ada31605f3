// The computer's move: the rolled die goes where ComputerChoice puts it,
// then the new total and the exchange are shown.
#include "dice/decide.h"
#include "dice/game.h"
#include "door/input.h"
#include "door/output.h"
#include "util/helpers.h"

void ComputerExchange(GameState& game, const StoreVisit& store) {
    const int chosen = ComputerChoice(game.ComputerDice, game.RolledDie);
    game.ComputerDice.Dice[chosen - 1] = game.RolledDie;
    game.ComputerTotal = HandTotal(game.ComputerDice);
    ShowComputerTotal(game.ComputerTotal);

    ClearMessageLine();
    DoorSetColor(14, 0);
    DoorPrint("Computer exchanges Die # " + IntToText(chosen));
    DrawAllDice(ViewOf(game), store, DiceRedraw::DiceOnly);
    DoorDelay(1000);
}
