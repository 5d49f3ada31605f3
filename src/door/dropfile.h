// The BBS drop files: one reader per format, filling DoorSession.
#pragma once
#include <string>

// Reads the drop file that the (upper-cased) BBS type selects from
// Session.DropPath. Returns false when the type is not known; ends the
// program with its message when the file is missing or unreadable.
bool ReadDropFileOfType(const std::string& bbsType);
