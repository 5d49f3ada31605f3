#include "door/dropfile.h"

// Placeholder until the drop-file readers land: no type is known yet.
bool ReadDropFileOfType(const std::string&) { return false; }
