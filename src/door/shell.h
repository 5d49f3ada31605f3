// The sysop's shell (Alt-D).
#pragma once

void DropToDos();
