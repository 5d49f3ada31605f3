// The program's name, version and build date.
#include "screens/screens.h"

const char* const ProgramName = "Pipstack";
const char* const ProgramVersion = "v1.0";
const char* const BuildDate = "03/01/95";
