// Chat mode and the sysop's shell.
#include "door/door.h"

// Placeholders until chat and the shell land.
void ChatMode() {}
void DropToDos() {}
