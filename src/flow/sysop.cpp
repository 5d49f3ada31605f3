// The sysop menu (bells, the sysop security level, the turns per day) and
// the door information block shown on the local screen at start.
#include <cstdint>
#include <string>

#include "door/local.h"
#include "door/output.h"
#include "door/prompt.h"
#include "door/session.h"
#include "flow/flow.h"
#include "screens/screens.h"
#include "store/store.h"
#include "util/helpers.h"
#include "values/numbers.h"

namespace {
constexpr int32_t kMaxSecLevel = 32000;
constexpr int32_t kMaxTurns = 500;

// Shows the current value on row 20 and reads a new one. An empty line
// keeps the value; a number above the maximum stores the maximum; text
// that is not a number stores 0. Returns whether a line was typed.
bool AskNumber(const std::string& current, const std::string& prompt, int maxLength,
               int32_t maximum, int32_t& value) {
    DoorGotoXY(1, 20);
    DoorSetColor(9, 0);
    DoorPrintLn(CentreText(current + IntToText(value)));
    PrintRepeated(" ", 20);
    DoorSetColor(3, 0);
    DoorPrint(prompt);
    DoorSetColor(15, 0);
    DoorPrint(": ");
    DoorSetColor(11, 0);
    std::string line;
    InputLine(line, maxLength);
    if (line.empty()) return false;
    int32_t typed = TextToInt(line);
    value = typed > maximum ? maximum : typed;
    return true;
}
} // namespace

void SysopMenu(StoreVisit& store) {
    for (bool done = false; !done;) {
        switch (MenuKey(DrawSysopMenu, "BTSQ?")) {
        case 'B':
            ChosenEntry(store.Stats.BellsOn ? "Bells Off" : "Bells On");
            store.Stats.BellsOn = !store.Stats.BellsOn;
            break;
        case 'S': {
            ChosenEntry("SecLevel");
            int32_t level = store.Stats.SysopSecLevel;
            if (AskNumber("Current Seclevel is ", "Enter new SecLevel, max. is 32000 ", 5,
                          kMaxSecLevel, level))
                store.Stats.SysopSecLevel = level;
            break;
        }
        case 'T': {
            ChosenEntry("Turns");
            int32_t turns = store.Stats.TurnsPerDay;
            // Fewer than one turn a day would lock every caller out: such
            // an entry leaves the amount as it was, like an empty line.
            if (AskNumber("Current Turns amount is ", "Enter new Turns amount, max. is 500 ", 3,
                          kMaxTurns, turns) &&
                turns >= 1)
                store.Stats.TurnsPerDay = static_cast<int16_t>(turns);
            break;
        }
        case 'Q':
            ChosenEntry("Quit");
            done = true;
            break;
        default: ChosenEntry("Menu"); break;
        }
        WriteStats(store);
    }
}

void ShowDoorInfo(int32_t playerCount) {
    DoorSetColor(7, 0);
    LocalWriteLn("Comport                   : " + IntToText(Session.ComPort));
    LocalWriteLn("Locked Port Rate          : " + IntToText(Session.LockedRate));
    LocalWriteLn("Total Players in DataBase : " + IntToText(playerCount));
}
