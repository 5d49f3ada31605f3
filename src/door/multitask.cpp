#include "door/multitask.h"

#include "door/state.h"

int16_t& MultitaskerKind = DoorState.MultitaskerKind;

int16_t DetectMultitasker() {
    // None of the DOS hosts exist here; waiting blocks in poll instead.
    MultitaskerKind = 0;
    return MultitaskerKind;
}

void ReleaseTimeSlice() {}
