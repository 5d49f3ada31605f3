// Time-slice release under a multitasker. On Linux there is none to
// detect (kind 0); the key wait blocks in the kernel instead.
#pragma once
#include <cstdint>

extern int16_t& MultitaskerKind;
int16_t DetectMultitasker();
void ReleaseTimeSlice();
