// The computer's move: put the rolled die where it brings the hand's total
// nearest to 21, the lowest position winning a tie.
#include <cstdlib>

#include "dice/game.h"
#include "door/door.h"
#include "util/helpers.h"

void ComputerExchange() {
    auto& dice = Game.ComputerDice.Dice;
    int sum = 0;
    for (uint8_t d : dice)
        sum += d;

    int chosen = 0;
    int nearest = 255;
    for (int i = 0; i < 6; ++i) {
        int distance = std::abs(sum - dice[i] + Game.RolledDie - 21);
        if (distance < nearest) {
            nearest = distance;
            chosen = i;
        }
    }

    dice[chosen] = Game.RolledDie;
    int total = 0;
    for (uint8_t d : dice)
        total += d;
    Game.ComputerTotal = static_cast<uint8_t>(total);
    ShowComputerTotal();

    ClearMessageLine();
    DoorSetColor(14, 0);
    DoorPrint("Computer exchanges Die # " + IntToText(chosen + 1));
    DrawAllDice(false);
    DoorDelay(1000);
}
