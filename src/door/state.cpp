/*
 * Defines DoorState, the one object every door state reference aliases.
 */
#include "door/state.h"

DoorGlobals DoorState;
