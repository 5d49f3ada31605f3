// The BBS drop files: one reader per format, filling DoorSession.
#pragma once
#include <string>

// Reads the drop file that the (upper-cased) BBS type selects from the
// directory Session.DropPath, which ends in "\":
//   GAP DOOR.SYS, PCB PCBOARD.SYS with USERS, SF SFDOORS.DAT,
//   RBBS DORINFO1.DEF, WC CALLINFO.BBS, TRIBBS TRIBBS.SYS, WWIV CHAIN.TXT,
//   DOOR32 DOOR32.SYS.
// A "\" in the directory separates directories, and the file is found
// whatever the letter case of its name. Returns false when the type is
// not known; ends the program with its message when the file is missing,
// cannot be opened or cannot be read.
bool ReadDropFileOfType(const std::string& bbsType);

// The BBS type a drop file's name stands for (any letter case): DOOR.SYS
// GAP, DOOR32.SYS DOOR32, DORINFOn.DEF RBBS, CHAIN.TXT WWIV, CALLINFO.BBS
// WC, SFDOORS.DAT SF, TRIBBS.SYS TRIBBS, PCBOARD.SYS PCB; empty for any
// other name.
std::string BbsTypeOfDropFile(const std::string& fileName);
