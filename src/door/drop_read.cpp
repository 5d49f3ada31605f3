// Finding and reading the drop file of a BBS type in the drop directory;
// the bytes go to the format's parser (dropfile.cpp) and what it tells
// fills the session.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/session.h"
#include "door/dropfile.h"
#include "platform/files.h"

namespace {

// A drop file as the messages name it, with the wording of its read
// failure (two formats word it differently and end without "!").
struct DropFileName {
    const char* Shown;  // the name a missing file is named by
    const char* Lookup; // the name looked for in the drop directory
    const char* ReadFailedHead;
    const char* ReadFailedTail;
};

const DropFileName DoorSysFile{"DOOR.SYS", "door.sys",
                               "\xfe ERROR: Could not read from file: ", ""};
const DropFileName DorinfoFile{"DORINFO1.DEF", "dorinfo1.def",
                               "\xfe ERROR reading from file: ", ""};
const DropFileName CallinfoFile{"CALLINFO.BBS", "callinfo.bbs",
                                "\xfe ERROR reading from file: ", "!"};
const DropFileName SfdoorsFile{"SFDOORS.DAT", "sfdoors.dat", "\xfe ERROR reading from file: ", "!"};
const DropFileName PcboardFile{"PCBOARD.SYS", "pcboard.sys", "\xfe ERROR reading from file: ", "!"};
const DropFileName UsersFile{"USERS", "users", "\xfe ERROR reading from file: ", "!"};
const DropFileName ChainFile{"CHAIN.TXT", "CHAIN.TXT", "\xfe ERROR reading from file: ", "!"};
const DropFileName TribbsFile{"TRIBBS.SYS", "tribbs.sys", "\xfe ERROR reading from file: ", "!"};
const DropFileName Door32File{"DOOR32.SYS", "door32.sys", "\xfe ERROR reading from file: ", "!"};

// The largest drop file the door reads. Every format fits in it many
// times over; anything larger (a device that never ends) is no drop file.
constexpr std::size_t kMostDropFileBytes = 64 * 1024;

[[noreturn]] void NotFound(const std::string& path) {
    StartUpFailure("\xfe ERROR: " + SafeText(path) + " not found!");
}

[[noreturn]] void CannotOpen(const std::string& path) {
    StartUpFailure("\xfe ERROR opening file:  " + SafeText(path) + "!");
}

[[noreturn]] void ReadFailed(const DropFileName& file, const std::string& path,
                             const std::string& hint = {}) {
    StartUpFailure(file.ReadFailedHead + SafeText(path) + file.ReadFailedTail + hint);
}

// The drop directory as the host's file system spells it, ending in one
// "/" (a directory given as "node2/" has had a backslash put after it).
std::string DropDirectory() {
    std::string dir = platform::HostPath(Session.DropPath);
    while (dir.size() >= 2 && dir.back() == '/' && dir[dir.size() - 2] == '/')
        dir.pop_back();
    return dir;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && UpperCaseText(a) == UpperCaseText(b);
}

// The entry of the directory named name: as spelled when such an entry
// exists, else the one whose name matches it in another letter case (the
// first in name order when there are several). Empty when there is none.
std::string FindAnyCase(const std::string& dir, const std::string& name, platform::Links links) {
    if (platform::HostEntryExists(dir + name, links)) return dir + name;
    std::vector<std::string> matches;
    for (const std::string& entry : platform::HostDirectoryEntries(dir.empty() ? "." : dir))
        if (SameNameIgnoringCase(entry, name)) matches.push_back(entry);
    if (matches.empty()) return {};
    return dir + *std::min_element(matches.begin(), matches.end());
}

// The host path of a file of the drop directory, found whatever the letter
// case of its name. Empty when the directory holds no such name.
std::string FindInDropPath(const std::string& name) {
    std::string dir = DropDirectory();
    // A drop file named for the visit stands for the type's drop file (not
    // for PCBoard's user file, which stays the BBS's USERS).
    if (!Session.DropFileName.empty() && name != "users")
        return FindAnyCase(dir, Session.DropFileName, platform::Links::Follow);
    return FindAnyCase(dir, name, platform::Links::AsThemselves);
}

// The path a missing file of the drop directory is named by in its
// message: where it was looked for.
std::string MissingPath(const DropFileName& file) {
    std::string dir = DropDirectory();
    if (!Session.DropFileName.empty() && std::string_view(file.Lookup) != "users")
        return dir + Session.DropFileName;
    return dir + file.Shown;
}

// The only entry of the drop directory named DORINFOn.DEF in any letter
// case, n a node number; empty when there is none or more than one.
std::string FindOnlyDorinfoN() {
    std::string dir = DropDirectory();
    std::vector<std::string> found;
    for (const std::string& entry : platform::HostDirectoryEntries(dir.empty() ? "." : dir))
        if (IsDorinfoName(entry)) found.push_back(entry);
    return found.size() == 1 ? found.front() : std::string();
}

// A drop file is read whole, and only when it is a regular file of at most
// kMostDropFileBytes: a FIFO or a device is refused at once, without
// waiting for a writer or reading without end.
std::string ReadDropBytes(const DropFileName& file, const std::string& path) {
    if (path.empty()) NotFound(MissingPath(file));
    platform::OpenedFile opened(path);
    if (opened.OpenError() != 0 || opened.IsDirectory()) CannotOpen(path);
    std::string content;
    if (opened.ReadAll(kMostDropFileBytes, content) != 0) ReadFailed(file, path);
    return content;
}

void FillSession(const DropInfo& d) {
    Session.UserName = d.UserName;
    Session.AnsiEnabled = d.AnsiEnabled;
    Session.SecurityLevel = d.SecurityLevel;
    Session.BaudRate = d.BaudRate;
    Session.MinutesLeft = d.MinutesLeft;
    Session.ComPort = d.ComPort;
    Session.CommType = d.CommType;
    Session.CommHandle = d.CommHandle;
    Session.Node = d.Node;
}

// A text format: its file read, parsed, and the session filled with what
// was read, also when a line held no number (the failure then ends the
// program).
void ReadText(const DropFileName& file, const std::string& path,
              DropParse (*parse)(std::string_view)) {
    DropParse p = parse(ReadDropBytes(file, path));
    FillSession(p.Info);
    if (!p.Ok) ReadFailed(file, path, p.Hint);
}

void ReadText(const DropFileName& file, DropParse (*parse)(std::string_view)) {
    ReadText(file, FindInDropPath(file.Lookup), parse);
}

void ReadDoorSys() {
    ReadText(DoorSysFile, ParseDoorSys);
}

// DORINFO1.DEF, or else the one DORINFOn.DEF of the drop directory; a
// drop file named for the visit and missing is not replaced by another
// node's.
void ReadDorinfo1Def() {
    std::string path = FindInDropPath(DorinfoFile.Lookup);
    if (path.empty() && Session.DropFileName.empty()) {
        std::string other = FindOnlyDorinfoN();
        if (!other.empty()) path = DropDirectory() + other;
    }
    ReadText(DorinfoFile, path, ParseDorinfoDef);
}

void ReadCallinfoBbs() {
    ReadText(CallinfoFile, ParseCallinfoBbs);
}
void ReadSfdoorsDat() {
    ReadText(SfdoorsFile, ParseSfdoorsDat);
}
void ReadChainTxt() {
    ReadText(ChainFile, ParseChainTxt);
}
void ReadTribbsSys() {
    ReadText(TribbsFile, ParseTribbsSys);
}
void ReadDoor32Sys() {
    ReadText(Door32File, ParseDoor32Sys);
}

void ReadPcboardSys() {
    std::string pcboard = FindInDropPath(PcboardFile.Lookup);
    if (pcboard.empty()) NotFound(MissingPath(PcboardFile));
    std::string users = FindInDropPath(UsersFile.Lookup);
    if (users.empty()) NotFound(MissingPath(UsersFile));

    // Both are read only as regular files: a FIFO or a device is refused
    // before any read could wait.
    std::string rec;
    {
        platform::OpenedFile file(pcboard);
        if (file.OpenError() != 0 || file.IsDirectory()) CannotOpen(pcboard);
        if (file.ReadAll(kMostDropFileBytes, rec) != 0 || rec.size() < PcboardSysBytes)
            ReadFailed(PcboardFile, pcboard);
    }

    // The caller's record of the user file, counted from 1. The BBS's user
    // file may be large; only the caller's record is read.
    uint16_t recordNumber = PcboardUserRecord(rec);
    char user[PcboardUserBytes];
    platform::OpenedFile usersFile(users);
    if (usersFile.OpenError() != 0 || usersFile.IsDirectory()) CannotOpen(users);
    if (recordNumber == 0 || !usersFile.IsRegular() ||
        usersFile.ReadExact((recordNumber - 1) * uint64_t{sizeof user}, user, sizeof user) != 0)
        ReadFailed(UsersFile, users);

    DropInfo d = ParsePcboardSys(rec);
    d.SecurityLevel = PcboardUserSecurity(std::string_view(user, sizeof user));
    FillSession(d);
}

struct DropFileType {
    const char* BbsType;
    void (*Read)();
    bool PortGivesLine; // the file names a COM port; port 0 is a local caller
};

const DropFileType DropFileTypes[] = {
    {"GAP", ReadDoorSys, true},    {"PCB", ReadPcboardSys, true},
    {"SF", ReadSfdoorsDat, true},  {"RBBS", ReadDorinfo1Def, true},
    {"WC", ReadCallinfoBbs, true}, {"TRIBBS", ReadTribbsSys, true},
    {"WWIV", ReadChainTxt, true},  {"DOOR32", ReadDoor32Sys, false},
};

} // namespace

bool ReadDropFileOfType(const std::string& bbsType) {
    for (const DropFileType& type : DropFileTypes) {
        if (bbsType == type.BbsType) {
            type.Read();
            Session.UserName = CallerName(Session.UserName);
            // Port 0 (COM0) is the keyboard, whatever rate the file gives.
            if (type.PortGivesLine && Session.ComPort == 0) Session.BaudRate = 0;
            return true;
        }
    }
    return false;
}
