// The visit from start to exit.
#include "flow/flow.h"

#include "door/door.h"

bool MayPlay = true;
bool SysopAccess = false;
const char* const ProgramName = "Pipstack";
const char* const ProgramVersion = "v1.0";
const char* const BuildDate = "03/01/95";

// A minimal visit until the program flow lands.
int RunProgram() {
    Session.DoorTitle = "Pipstack  v1.0";
    DoorClearScreen();
    DoorPrintLn("Welcome to Pipstack, " + Session.UserName + ".  Press a key.");
    DoorReadKey();
    return 0;
}

void ResetFlowState() {
    MayPlay = true;
    SysopAccess = false;
}
