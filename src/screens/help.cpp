// The two pages of instructions.
#include <string>

#include "door/output.h"
#include "door/prompt.h"
#include "screens/glyphs.h"
#include "screens/screens.h"

namespace {
// Clears the screen and prints the title at columns 26 to 42, pips included; the 13-cell underline
// at columns 28 to 40 sits under "Pipstack Help" alone. The function ends in colour 3, which the
// body lines use.
void HelpHeading() {
    ResetScreen();
    DoorSetColor(3, 0);
    NewLine();
    DoorPrintLn(std::string(25, ' ') + cp437::Pip + std::string(" Pipstack Help ") + cp437::Pip);
    DoorSetColor(15, 0);
    DoorPrintLn(std::string(27, ' ') + std::string(13, cp437::Horizontal));
    NewLine();
    DoorSetColor(3, 0);
}

// Adds a 5-column indent and ends the line.
void BodyLine(const char* text) {
    DoorPrintLn(std::string(5, ' ') + text);
}

// Indents 30 columns before the pause prompt.
void HelpPause() {
    PrintRepeated(" ", 30);
    PausePrompt();
}
} // namespace

// Two pages; each starts with HelpHeading, which clears the screen, and waits at HelpPause before
// going on.
void ShowHelp() {
    HelpHeading();
    BodyLine("Larkspire's Pipstack is a dice game based loosely on the");
    BodyLine("classic BlackJack card game.   The goal of the game is to reach");
    BodyLine("21 before the computer does.  To begin a game, 12 dice are rolled,");
    BodyLine("6 for the computer, and 6 for you.  You then bet an amount, the");
    BodyLine("maximum being your total point score.  Who gets the first roll is");
    BodyLine("randomly picked.   When it's your turn, press [ENTER] to roll the");
    BodyLine("die.  You then MUST switch the rolled die with one of your 6 dice.");
    BodyLine("Select the die to switch which will bring your dice total to 21, or");
    BodyLine("as near to it as possible.  If you reach 21 before the computer does,");
    BodyLine("you win the amount bet.  If the computer reaches 21 first, you lose");
    BodyLine("the amount bet, and the number of points you bet is added to the");
    BodyLine("Jackpot.  To win the Jackpot, you must roll 21 when the first 6 dice");
    BodyLine("are rolled.  If the computer rolls 21 on the initial 6 dice that are");
    BodyLine("rolled, the jackpot is halved and you lose your turn.");
    BlankLines(2);
    HelpPause();

    HelpHeading();
    BodyLine("You will be given 1,000 points to begin play.  If you lose");
    BodyLine("those 1,000 points, your game is over and will be unable to");
    BodyLine("play until the next day, when you will be given 1,000 again.");
    NewLine();
    BodyLine("The number of rolls allowed per day is dependant on what");
    BodyLine("your sysop has configured.");
    NewLine();
    // Indented 37 columns, which is set apart from the 5-column body.
    DoorPrintLn(std::string(37, ' ') + "Enjoy, and good luck!");
    NewLine();
    HelpPause();
}
