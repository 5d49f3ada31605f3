// The program-wide flags and constants of the visit.
#include "flow/flow.h"

bool MayPlay = true;
bool SysopAccess = false;
const char* const ProgramName = "Pipstack";
const char* const ProgramVersion = "v1.0";
const char* const BuildDate = "03/01/95";
const char* const DataDirectory = "data";

void ResetFlowState() {
    MayPlay = true;
    SysopAccess = false;
}
