#include "door/multitask.h"

int16_t MultitaskerKind = 0;

int16_t DetectMultitasker() {
    // None of the DOS hosts exist here; waiting blocks in poll instead.
    MultitaskerKind = 0;
    return MultitaskerKind;
}

void ReleaseTimeSlice() {}
