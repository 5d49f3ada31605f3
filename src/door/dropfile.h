// The BBS drop files: one pure parser per format, from the file's bytes
// to what it tells of the caller (dropfile.cpp); finding and reading the
// file of a BBS type in the drop directory (drop_read.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// What a drop file tells of the caller. The defaults are a session's
// before any drop file is read.
struct DropInfo {
    std::string UserName; // as the file spells it (CallerName cleans it)
    bool AnsiEnabled = true;
    int16_t SecurityLevel = 0;
    int32_t BaudRate = 0; // 0: local caller
    int16_t MinutesLeft = 60;
    int16_t ComPort = 0;
    int CommType = -1; // DOOR32.SYS: 0 local, 1 serial, 2 telnet
    int CommHandle = -1;
    int32_t Node = -1; // -1: unknown
};

// A parse: the fields read, in the file's order, up to the end or up to
// a number line that held no number; then Ok is false and Hint names the
// line and what it held (" (line 15: \"x\" is not a number)").
struct DropParse {
    DropInfo Info;
    bool Ok = true;
    std::string Hint;
};

// The text formats, each from its bytes.
DropParse ParseDoorSys(std::string_view bytes);
DropParse ParseDorinfoDef(std::string_view bytes);
DropParse ParseCallinfoBbs(std::string_view bytes);
DropParse ParseSfdoorsDat(std::string_view bytes);
DropParse ParseChainTxt(std::string_view bytes);
DropParse ParseTribbsSys(std::string_view bytes);
DropParse ParseDoor32Sys(std::string_view bytes);

// PCBOARD.SYS is binary: the caller's fields come from its first
// PcboardSysBytes bytes (shorter is no PCBOARD.SYS), the security level
// from the caller's record of the BBS's USERS file.
constexpr std::size_t PcboardSysBytes = 128;
constexpr std::size_t PcboardUserBytes = 400;
// The fields of PCBOARD.SYS but the security level, from at least
// PcboardSysBytes bytes.
DropInfo ParsePcboardSys(std::string_view bytes);
// The caller's record number in USERS, counted from 1 (0: none).
uint16_t PcboardUserRecord(std::string_view pcboardSys);
// The security level of a USERS record of PcboardUserBytes bytes.
int16_t PcboardUserSecurity(std::string_view record);

// Reads the drop file that the (upper-cased) BBS type selects from the
// directory Session.DropPath, which ends in "\", and fills the session:
//   GAP DOOR.SYS, PCB PCBOARD.SYS with USERS, SF SFDOORS.DAT,
//   RBBS DORINFO1.DEF, WC CALLINFO.BBS, TRIBBS TRIBBS.SYS, WWIV CHAIN.TXT,
//   DOOR32 DOOR32.SYS.
// A "\" in the directory separates directories, and the file is found
// whatever the letter case of its name. Returns false when the type is
// not known; ends the program with its message when the file is missing,
// cannot be opened or cannot be read (what was read before a bad line is
// in the session: the visit log names the caller).
bool ReadDropFileOfType(const std::string& bbsType);

// The BBS type a drop file's name stands for (any letter case): DOOR.SYS
// GAP, DOOR32.SYS DOOR32, DORINFOn.DEF RBBS, CHAIN.TXT WWIV, CALLINFO.BBS
// WC, SFDOORS.DAT SF, TRIBBS.SYS TRIBBS, PCBOARD.SYS PCB; empty for any
// other name.
std::string BbsTypeOfDropFile(const std::string& fileName);
// DORINFOn.DEF in any letter case, n a node number.
bool IsDorinfoName(const std::string& fileName);

// Text from a drop file or its path as a message may show it: a control
// byte in caret form (ESC as ^[), and at most most characters ("..."
// after a longer text).
std::string SafeText(std::string_view text, std::size_t most = std::string_view::npos);
