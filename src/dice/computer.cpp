// The computer's move: the rolled die goes where ComputerChoice puts it,
// then the new total and the exchange are shown.
#include "dice/decide.h"
#include "dice/game.h"
#include "door/input.h"
#include "door/output.h"
#include "util/helpers.h"

void ComputerExchange() {
    const int chosen = ComputerChoice(Game.ComputerDice, Game.RolledDie);
    Game.ComputerDice.Dice[chosen - 1] = Game.RolledDie;
    Game.ComputerTotal = HandTotal(Game.ComputerDice);
    ShowComputerTotal();

    ClearMessageLine();
    DoorSetColor(14, 0);
    DoorPrint("Computer exchanges Die # " + IntToText(chosen));
    DrawAllDice(DiceRedraw::DiceOnly);
    DoorDelay(1000);
}
