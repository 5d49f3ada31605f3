// The BBS drop files: the caller's name, security level, connect rate,
// port, minutes left and terminal, as the BBS wrote them for the door.
#include "door/dropfile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "door/session.h"
#include "door/textfile.h"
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

// Text as a message may show it: a control byte in caret form (ESC as
// ^[), and at most most characters.
std::string SafeText(std::string_view text, std::size_t most = std::string_view::npos) {
    std::string s;
    for (char c : text.substr(0, most)) {
        auto b = static_cast<uint8_t>(c);
        if (b < 32) {
            s += '^';
            s += static_cast<char>(b + 64);
        } else if (b == 127) {
            s += "^?";
        } else {
            s += c;
        }
    }
    if (text.size() > most) s += "...";
    return s;
}

// Which line failed to hold a number, and what it held instead.
std::string NumberHint(const TextReader& reader) {
    const std::string& run = reader.LastRun();
    std::size_t from = !run.empty() && (run[0] == '+' || run[0] == '-') ? 1 : 0;
    bool outOfRange =
        run.size() > from && run.find_first_not_of("0123456789", from) == std::string::npos;
    return " (line " + std::to_string(reader.LastRunLine()) + ": \"" + SafeText(run, 40) + "\" " +
           (outOfRange ? "is out of range" : "is not a number") + ")";
}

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

// The host path of a file of the drop directory: the name as spelled when
// such an entry exists, else the entry whose name matches it in another
// letter case (the first in name order when there are several). Empty
// when the directory holds no such name.
std::string FindInDropPath(const std::string& name) {
    std::string dir = DropDirectory();
    std::error_code ec;
    // A drop file named for the visit stands for the type's drop file (not
    // for PCBoard's user file, which stays the BBS's USERS).
    if (!Session.DropFileName.empty() && name != "users") {
        if (std::filesystem::exists(dir + Session.DropFileName, ec))
            return dir + Session.DropFileName;
        return {};
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(dir + name, ec))) return dir + name;
    std::vector<std::string> matches;
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameNameIgnoringCase(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    return dir + *std::min_element(matches.begin(), matches.end());
}

// The path a missing file of the drop directory is named by in its
// message: where it was looked for.
std::string MissingPath(const DropFileName& file) {
    std::string dir = DropDirectory();
    if (!Session.DropFileName.empty() && std::string_view(file.Lookup) != "users")
        return dir + Session.DropFileName;
    return dir + file.Shown;
}

int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Removes leading and trailing blanks (character 32 only).
std::string TrimBlanks(std::string text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A whole number with an optional sign, or 0 for any other text.
int32_t NumberOrZero(const std::string& text) {
    int32_t value = 0;
    return ParseWholeNumber(text, value) ? value : 0;
}

// A text drop file read line by line. A number line that does not hold a
// whole number ends the program with the file's read failure.
class DropText {
  public:
    DropText(const DropFileName& file, std::string path, std::string content)
        : file_(file), path_(std::move(path)), reader_(std::move(content)) {}
    std::string Line() { return reader_.ReadLine(); }
    void Skip(int lines) {
        for (int i = 0; i < lines; ++i)
            reader_.SkipLine();
    }
    int32_t Number() {
        int32_t value = 0;
        if (!reader_.ReadNumber(value)) NotANumber();
        return value;
    }
    // A number that may carry a decimal fraction ("2760.00"): the whole
    // part, the fraction ignored.
    int32_t WholePart() {
        std::string word = reader_.ReadWord();
        if (word.empty()) return 0; // the end of the file
        std::size_t point = word.find('.');
        if (point != std::string::npos &&
            word.find_first_not_of("0123456789", point + 1) != std::string::npos)
            NotANumber();
        int32_t value = 0;
        if (!ParseWholeNumber(word.substr(0, point), value)) NotANumber();
        return value;
    }
    // The first word of a number line: for the formats whose number lines
    // may also hold a word.
    std::string Word() { return reader_.ReadWord(); }
    // A word of such a line that is not one of the words expected must be
    // a whole number; empty (the end of the file) is 0.
    int32_t WordNumber(const std::string& word) {
        int32_t value = 0;
        if (!word.empty() && !ParseWholeNumber(word, value)) NotANumber();
        return value;
    }
    // The fourth character of the line (COM1, COM2: ...) as a digit; any
    // other character, or a line too short to have one, gives 0.
    int16_t PortDigit() {
        std::string line = Line();
        if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
        return static_cast<int16_t>(line[3] - '0');
    }

  private:
    // The read failure, naming the line that held no number.
    [[noreturn]] void NotANumber() { ReadFailed(file_, path_, NumberHint(reader_)); }

    const DropFileName& file_;
    std::string path_;
    TextReader reader_;
};

// DORINFOn.DEF in any letter case, n a node number.
bool IsDorinfoName(const std::string& fileName) {
    std::string name = UpperCaseText(fileName);
    const std::size_t head = 7, tail = 4; // "DORINFO", ".DEF"
    return name.size() > head + tail && name.rfind("DORINFO", 0) == 0 &&
           name.compare(name.size() - tail, tail, ".DEF") == 0 &&
           name.substr(head, name.size() - head - tail).find_first_not_of("0123456789") ==
               std::string::npos;
}

// The only entry of the drop directory named DORINFOn.DEF in any letter
// case, n a node number; empty when there is none or more than one.
std::string FindOnlyDorinfoN() {
    std::string dir = DropDirectory();
    std::error_code ec;
    std::vector<std::string> found;
    std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (IsDorinfoName(it->path().filename().string()))
            found.push_back(it->path().filename().string());
    }
    return found.size() == 1 ? found.front() : std::string();
}

// A drop file is read whole, and only when it is a regular file of at most
// kMostDropFileBytes: a FIFO or a device is refused at once, without
// waiting for a writer or reading without end.
DropText OpenDropText(const DropFileName& file, std::string path) {
    if (path.empty()) NotFound(MissingPath(file));
    platform::OpenedFile opened(path);
    if (opened.OpenError() != 0 || opened.IsDirectory()) CannotOpen(path);
    std::string content;
    if (opened.ReadAll(kMostDropFileBytes, content) != 0) ReadFailed(file, path);
    return DropText(file, path, std::move(content));
}

DropText OpenDropText(const DropFileName& file) {
    return OpenDropText(file, FindInDropPath(file.Lookup));
}

void ReadDoorSys() {
    DropText in = OpenDropText(DoorSysFile);
    Session.ComPort = in.PortDigit(); // 1
    if (Session.ComPort != 0) {
        Session.BaudRate = in.Number(); // 2
    } else {
        in.Skip(1);
        Session.BaudRate = 0;
    }
    in.Skip(1);                                 // 3
    Session.Node = in.Number();                 // 4 node
    in.Skip(5);                                 // 5..9
    Session.UserName = in.Line();               // 10
    in.Skip(4);                                 // 11..14
    Session.SecurityLevel = Low16(in.Number()); // 15
    in.Skip(3);                                 // 16..18
    Session.MinutesLeft = Low16(in.Number());   // 19
    Session.AnsiEnabled = in.Line() == "GR";    // 20
}

// DORINFO1.DEF, or else the one DORINFOn.DEF of the drop directory.
void ReadDorinfo1Def() {
    std::string path = FindInDropPath(DorinfoFile.Lookup);
    if (path.empty()) {
        std::string other = FindOnlyDorinfoN();
        if (!other.empty()) path = DropDirectory() + other;
    }
    DropText in = OpenDropText(DorinfoFile, path);
    in.Skip(3);                       // 1..3
    Session.ComPort = in.PortDigit(); // 4
    Session.BaudRate = in.Number();   // 5
    in.Skip(1);                       // 6
    std::string first = in.Line();    // 7
    std::string last = in.Line();     // 8
    Session.UserName = (first + " " + last).substr(0, 255);
    in.Skip(1);                                               // 9
    std::string graphics = in.Line();                         // 10
    Session.AnsiEnabled = graphics == "1" || graphics == "2"; // 2: colour from some hosts
    Session.SecurityLevel = Low16(in.Number());               // 11
    Session.MinutesLeft = Low16(in.Number());                 // 12
}

// The connect rate a CALLINFO.BBS rate code stands for; other codes leave
// the rate as it is.
void SetRateFromCode(int32_t code) {
    switch (code) {
    case 0: Session.BaudRate = 2400; break;
    case 1: Session.BaudRate = 300; break;
    case 2: Session.BaudRate = 1200; break;
    case 3: Session.BaudRate = 9600; break;
    case 4: Session.BaudRate = 19200; break;
    case 5: Session.BaudRate = 0; break;
    default: break;
    }
}

void ReadCallinfoBbs() {
    DropText in = OpenDropText(CallinfoFile);
    Session.UserName = in.Line(); // 1
    std::string code = in.Line(); // 2: the whole line, leading blanks allowed
    SetRateFromCode(NumberOrZero(code.substr(std::min(code.find_first_not_of(' '), code.size()))));
    in.Skip(1);                                 // 3
    Session.SecurityLevel = Low16(in.Number()); // 4
    Session.MinutesLeft = Low16(in.Number());   // 5
    Session.AnsiEnabled = in.Line() == "COLOR"; // 6
    in.Skip(22);                                // 7..28
    Session.ComPort = in.PortDigit();           // 29
    in.Skip(5);                                 // 30..34
    Session.Node = in.Number();                 // 35 node
}

void ReadSfdoorsDat() {
    DropText in = OpenDropText(SfdoorsFile);
    in.Skip(1);                                 // 1
    Session.UserName = in.Line();               // 2
    in.Skip(2);                                 // 3..4
    Session.BaudRate = in.Number();             // 5
    Session.ComPort = Low16(in.Number());       // 6
    Session.MinutesLeft = Low16(in.Number());   // 7
    in.Skip(2);                                 // 8..9
    Session.AnsiEnabled = in.Line() == "TRUE";  // 10
    Session.SecurityLevel = Low16(in.Number()); // 11
    in.Skip(12);                                // 12..23
    Session.Node = in.Number();                 // 24 node
}

void ReadChainTxt() {
    DropText in = OpenDropText(ChainFile);
    in.Skip(2);                                 // 1..2 (line 2: the alias)
    Session.UserName = in.Line();               // 3
    in.Skip(7);                                 // 4..10
    Session.SecurityLevel = Low16(in.Number()); // 11
    in.Skip(2);                                 // 12..13
    Session.AnsiEnabled = in.Line() == "1";     // 14
    in.Skip(1);                                 // 15
    // Seconds left, perhaps with a fraction ("2760.00"): whole minutes,
    // counted before the value is cut to 16 bits, so that more than nine
    // hours do not turn negative.
    Session.MinutesLeft = Low16(in.WholePart() / 60); // 16
    in.Skip(3);                                       // 17..19
    // The connect rate, or "KB" for a caller at the keyboard.
    std::string rate = in.Word(); // 20
    Session.BaudRate = UpperCaseText(rate) == "KB" ? 0 : in.WordNumber(rate);
    Session.ComPort = Low16(in.Number()); // 21
}

void ReadTribbsSys() {
    DropText in = OpenDropText(TribbsFile);
    in.Skip(1);                                 // 1
    Session.UserName = in.Line();               // 2
    in.Skip(1);                                 // 3
    Session.SecurityLevel = Low16(in.Number()); // 4
    in.Skip(1);                                 // 5
    Session.AnsiEnabled = in.Line() == "Y";     // 6
    Session.MinutesLeft = Low16(in.Number());   // 7
    in.Skip(3);                                 // 8..10
    Session.Node = in.Number();                 // 11 node
    Session.ComPort = Low16(in.Number());       // 12
    Session.BaudRate = in.Number();             // 13
}

// A DOOR32.SYS emulation given as a word: ANSI, AVATAR and RIP
// terminals show colour ANSI, ASCII does not. -1 for any other word.
int EmulationWord(const std::string& word) {
    std::string w = UpperCaseText(word);
    if (w == "ANSI" || w == "AVATAR" || w == "RIP") return 1;
    if (w == "ASCII") return 0;
    return -1;
}

// DOOR32.SYS: comm type 0 is a local caller; 1 (serial) and 2 (telnet)
// are remote, and their comm type and handle are kept for the caller's
// line. The port number stays 0: the line comes from the handle.
void ReadDoor32Sys() {
    DropText in = OpenDropText(Door32File);
    Session.CommType = in.Number();   // 1
    Session.CommHandle = in.Number(); // 2
    int32_t rate = in.Number();       // 3
    std::string software = in.Line(); // 4 BBS software
    in.Number();                      // 5 user record
    std::string realName = in.Line(); // 6
    std::string alias = in.Line();    // 7
    Session.UserName = realName.empty() ? alias : realName;
    Session.SecurityLevel = Low16(in.Number()); // 8
    int32_t minutes = in.Number();              // 9
    // WWIV writes seconds here; other hosts that do are told by the size.
    if (software.rfind("WWIV", 0) == 0 || minutes > 1440) minutes /= 60;
    Session.MinutesLeft = Low16(minutes);
    // 10 emulation: a number (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, ...) or
    // a word
    std::string emulation = in.Word();
    int word = EmulationWord(emulation);
    Session.AnsiEnabled = word >= 0 ? word == 1 : in.WordNumber(emulation) >= 1;
    Session.Node = in.Number(); // 11 node
    bool remote = Session.CommType == 1 || Session.CommType == 2;
    Session.BaudRate = !remote ? 0 : rate != 0 ? rate : 38400;
    Session.ComPort = 0;
}

// Where the door's fields lie in PCBOARD.SYS and in a record of the
// BBS's USERS file.
namespace PcboardSys {
constexpr int Size = 128;
constexpr int Ansi = 11; // 'Y' when the caller has ANSI
constexpr int Baud = 18; // the connect rate as text
constexpr int BaudWidth = 5;
constexpr int UserRecord = 23; // 16-bit: the caller's USERS record, from 1
constexpr int UserName = 84;   // the caller's name, blank-padded
constexpr int UserNameWidth = 25;
constexpr int MinutesLeft = 109; // 16-bit
constexpr int ComPort = 125;     // the port's digit
} // namespace PcboardSys
namespace UsersRecord {
constexpr int Size = 400;
constexpr int SecurityLevel = 107;
} // namespace UsersRecord

void ReadPcboardSys() {
    std::string pcboard = FindInDropPath(PcboardFile.Lookup);
    if (pcboard.empty()) NotFound(MissingPath(PcboardFile));
    std::string users = FindInDropPath(UsersFile.Lookup);
    if (users.empty()) NotFound(MissingPath(UsersFile));

    // Both are read only as regular files: a FIFO or a device is refused
    // before any read could wait.
    uint8_t rec[PcboardSys::Size];
    {
        platform::OpenedFile file(pcboard);
        if (file.OpenError() != 0 || file.IsDirectory()) CannotOpen(pcboard);
        std::string content;
        if (file.ReadAll(kMostDropFileBytes, content) != 0 || content.size() < sizeof rec)
            ReadFailed(PcboardFile, pcboard);
        std::copy_n(content.begin(), sizeof rec, rec);
    }

    // The caller's record of the user file, counted from 1.
    uint16_t recordNumber =
        static_cast<uint16_t>(rec[PcboardSys::UserRecord] | rec[PcboardSys::UserRecord + 1] << 8);
    // The BBS's user file may be large; only the caller's record is read.
    uint8_t user[UsersRecord::Size];
    platform::OpenedFile usersFile(users);
    if (usersFile.OpenError() != 0 || usersFile.IsDirectory()) CannotOpen(users);
    if (recordNumber == 0 || !usersFile.IsRegular() ||
        usersFile.ReadExact((recordNumber - 1) * uint64_t{sizeof user}, user, sizeof user) != 0)
        ReadFailed(UsersFile, users);

    auto text = [&rec](int offset, int width) {
        return TrimBlanks(std::string(reinterpret_cast<const char*>(rec) + offset, width));
    };
    Session.ComPort = static_cast<int16_t>(rec[PcboardSys::ComPort] - 48);
    Session.BaudRate = NumberOrZero(text(PcboardSys::Baud, PcboardSys::BaudWidth));
    Session.UserName = text(PcboardSys::UserName, PcboardSys::UserNameWidth);
    Session.AnsiEnabled = rec[PcboardSys::Ansi] == 'Y';
    Session.SecurityLevel = user[UsersRecord::SecurityLevel];
    Session.MinutesLeft =
        static_cast<int16_t>(rec[PcboardSys::MinutesLeft] | rec[PcboardSys::MinutesLeft + 1] << 8);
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

std::string BbsTypeOfDropFile(const std::string& fileName) {
    static const struct {
        const char* Name;
        const char* Type;
    } kNames[] = {{"DOOR.SYS", "GAP"},    {"DOOR32.SYS", "DOOR32"}, {"CHAIN.TXT", "WWIV"},
                  {"CALLINFO.BBS", "WC"}, {"SFDOORS.DAT", "SF"},    {"TRIBBS.SYS", "TRIBBS"},
                  {"PCBOARD.SYS", "PCB"}};
    std::string name = UpperCaseText(fileName);
    for (const auto& n : kNames)
        if (name == n.Name) return n.Type;
    if (IsDorinfoName(name)) return "RBBS";
    return {};
}
