// The BBS drop files as pure parsers: the caller's name, security level,
// connect rate, port, minutes left and terminal, from the bytes the BBS
// wrote for the door.
#include "door/dropfile.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/session.h"
#include "door/textfile.h"

namespace {

// Which line failed to hold a number, and what it held instead.
std::string NumberHint(const TextReader& reader) {
    const std::string& run = reader.LastRun();
    std::size_t from = !run.empty() && (run[0] == '+' || run[0] == '-') ? 1 : 0;
    bool outOfRange =
        run.size() > from && run.find_first_not_of("0123456789", from) == std::string::npos;
    return " (line " + std::to_string(reader.LastRunLine()) + ": \"" + SafeText(run, 40) + "\" " +
           (outOfRange ? "is out of range" : "is not a number") + ")";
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

// A number line that does not hold a whole number: the parse stops, with
// the hint that names the line.
struct NotANumberStop {
    std::string Hint;
};

// A text drop file read line by line. A number line that does not hold a
// whole number stops the parse (NotANumberStop).
class DropText {
  public:
    explicit DropText(std::string_view content) : reader_(std::string(content)) {}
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
    [[noreturn]] void NotANumber() { throw NotANumberStop{NumberHint(reader_)}; }

    TextReader reader_;
};

void FillDoorSys(DropText& in, DropInfo& d) {
    d.ComPort = in.PortDigit(); // 1
    if (d.ComPort != 0) {
        d.BaudRate = in.Number(); // 2
    } else {
        in.Skip(1);
        d.BaudRate = 0;
    }
    in.Skip(1);                           // 3
    d.Node = in.Number();                 // 4 node
    in.Skip(5);                           // 5..9
    d.UserName = in.Line();               // 10
    in.Skip(4);                           // 11..14
    d.SecurityLevel = Low16(in.Number()); // 15
    in.Skip(3);                           // 16..18
    d.MinutesLeft = Low16(in.Number());   // 19
    d.AnsiEnabled = in.Line() == "GR";    // 20
}

void FillDorinfoDef(DropText& in, DropInfo& d) {
    in.Skip(3);                    // 1..3
    d.ComPort = in.PortDigit();    // 4
    d.BaudRate = in.Number();      // 5
    in.Skip(1);                    // 6
    std::string first = in.Line(); // 7
    std::string last = in.Line();  // 8
    d.UserName = (first + " " + last).substr(0, 255);
    in.Skip(1);                                         // 9
    std::string graphics = in.Line();                   // 10
    d.AnsiEnabled = graphics == "1" || graphics == "2"; // 2: colour from some hosts
    d.SecurityLevel = Low16(in.Number());               // 11
    d.MinutesLeft = Low16(in.Number());                 // 12
}

// The connect rate a CALLINFO.BBS rate code stands for; other codes leave
// the rate as it is.
void SetRateFromCode(DropInfo& d, int32_t code) {
    switch (code) {
    case 0: d.BaudRate = 2400; break;
    case 1: d.BaudRate = 300; break;
    case 2: d.BaudRate = 1200; break;
    case 3: d.BaudRate = 9600; break;
    case 4: d.BaudRate = 19200; break;
    case 5: d.BaudRate = 0; break;
    default: break;
    }
}

void FillCallinfoBbs(DropText& in, DropInfo& d) {
    d.UserName = in.Line();       // 1
    std::string code = in.Line(); // 2: the whole line, leading blanks allowed
    SetRateFromCode(d,
                    NumberOrZero(code.substr(std::min(code.find_first_not_of(' '), code.size()))));
    in.Skip(1);                           // 3
    d.SecurityLevel = Low16(in.Number()); // 4
    d.MinutesLeft = Low16(in.Number());   // 5
    d.AnsiEnabled = in.Line() == "COLOR"; // 6
    in.Skip(22);                          // 7..28
    d.ComPort = in.PortDigit();           // 29
    in.Skip(5);                           // 30..34
    d.Node = in.Number();                 // 35 node
}

void FillSfdoorsDat(DropText& in, DropInfo& d) {
    in.Skip(1);                           // 1
    d.UserName = in.Line();               // 2
    in.Skip(2);                           // 3..4
    d.BaudRate = in.Number();             // 5
    d.ComPort = Low16(in.Number());       // 6
    d.MinutesLeft = Low16(in.Number());   // 7
    in.Skip(2);                           // 8..9
    d.AnsiEnabled = in.Line() == "TRUE";  // 10
    d.SecurityLevel = Low16(in.Number()); // 11
    in.Skip(12);                          // 12..23
    d.Node = in.Number();                 // 24 node
}

void FillChainTxt(DropText& in, DropInfo& d) {
    in.Skip(2);                           // 1..2 (line 2: the alias)
    d.UserName = in.Line();               // 3
    in.Skip(7);                           // 4..10
    d.SecurityLevel = Low16(in.Number()); // 11
    in.Skip(2);                           // 12..13
    d.AnsiEnabled = in.Line() == "1";     // 14
    in.Skip(1);                           // 15
    // Seconds left, perhaps with a fraction ("2760.00"): whole minutes,
    // counted before the value is cut to 16 bits, so that more than nine
    // hours do not turn negative.
    d.MinutesLeft = Low16(in.WholePart() / 60); // 16
    in.Skip(3);                                 // 17..19
    // The connect rate, or "KB" for a caller at the keyboard.
    std::string rate = in.Word(); // 20
    d.BaudRate = UpperCaseText(rate) == "KB" ? 0 : in.WordNumber(rate);
    d.ComPort = Low16(in.Number()); // 21
}

void FillTribbsSys(DropText& in, DropInfo& d) {
    in.Skip(1);                           // 1
    d.UserName = in.Line();               // 2
    in.Skip(1);                           // 3
    d.SecurityLevel = Low16(in.Number()); // 4
    in.Skip(1);                           // 5
    d.AnsiEnabled = in.Line() == "Y";     // 6
    d.MinutesLeft = Low16(in.Number());   // 7
    in.Skip(3);                           // 8..10
    d.Node = in.Number();                 // 11 node
    d.ComPort = Low16(in.Number());       // 12
    d.BaudRate = in.Number();             // 13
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
void FillDoor32Sys(DropText& in, DropInfo& d) {
    d.CommType = in.Number();         // 1
    d.CommHandle = in.Number();       // 2
    int32_t rate = in.Number();       // 3
    std::string software = in.Line(); // 4 BBS software
    in.Number();                      // 5 user record
    std::string realName = in.Line(); // 6
    std::string alias = in.Line();    // 7
    d.UserName = realName.empty() ? alias : realName;
    d.SecurityLevel = Low16(in.Number()); // 8
    int32_t minutes = in.Number();        // 9
    // WWIV writes seconds here; other hosts that do are told by the size.
    if (software.rfind("WWIV", 0) == 0 || minutes > 1440) minutes /= 60;
    d.MinutesLeft = Low16(minutes);
    // 10 emulation: a number (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, ...) or
    // a word
    std::string emulation = in.Word();
    int word = EmulationWord(emulation);
    d.AnsiEnabled = word >= 0 ? word == 1 : in.WordNumber(emulation) >= 1;
    d.Node = in.Number(); // 11 node
    bool remote = d.CommType == 1 || d.CommType == 2;
    d.BaudRate = !remote ? 0 : rate != 0 ? rate : 38400;
    d.ComPort = 0;
}

// A text format's parse: the fields its filler read before it stopped.
DropParse ParseText(std::string_view bytes, void (*fill)(DropText&, DropInfo&)) {
    DropParse parse;
    DropText in(bytes);
    try {
        fill(in, parse.Info);
    } catch (const NotANumberStop& stop) {
        parse.Ok = false;
        parse.Hint = stop.Hint;
    }
    return parse;
}

// Where the door's fields lie in PCBOARD.SYS and in a record of the
// BBS's USERS file.
namespace PcboardSys {
static_assert(PcboardSysBytes == 128);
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
static_assert(PcboardUserBytes == 400);
constexpr int SecurityLevel = 107;
} // namespace UsersRecord

uint16_t Word16(std::string_view bytes, int offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

} // namespace

// Text as a message may show it: a control byte in caret form (ESC as
// ^[), and at most most characters.
std::string SafeText(std::string_view text, std::size_t most) {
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

DropParse ParseDoorSys(std::string_view bytes) {
    return ParseText(bytes, FillDoorSys);
}
DropParse ParseDorinfoDef(std::string_view bytes) {
    return ParseText(bytes, FillDorinfoDef);
}
DropParse ParseCallinfoBbs(std::string_view bytes) {
    return ParseText(bytes, FillCallinfoBbs);
}
DropParse ParseSfdoorsDat(std::string_view bytes) {
    return ParseText(bytes, FillSfdoorsDat);
}
DropParse ParseChainTxt(std::string_view bytes) {
    return ParseText(bytes, FillChainTxt);
}
DropParse ParseTribbsSys(std::string_view bytes) {
    return ParseText(bytes, FillTribbsSys);
}
DropParse ParseDoor32Sys(std::string_view bytes) {
    return ParseText(bytes, FillDoor32Sys);
}

DropInfo ParsePcboardSys(std::string_view rec) {
    auto text = [rec](int offset, int width) {
        return TrimBlanks(std::string(rec.substr(offset, width)));
    };
    DropInfo d;
    d.ComPort = static_cast<int16_t>(static_cast<uint8_t>(rec[PcboardSys::ComPort]) - 48);
    d.BaudRate = NumberOrZero(text(PcboardSys::Baud, PcboardSys::BaudWidth));
    d.UserName = text(PcboardSys::UserName, PcboardSys::UserNameWidth);
    d.AnsiEnabled = rec[PcboardSys::Ansi] == 'Y';
    d.MinutesLeft = static_cast<int16_t>(Word16(rec, PcboardSys::MinutesLeft));
    return d;
}

uint16_t PcboardUserRecord(std::string_view pcboardSys) {
    return Word16(pcboardSys, PcboardSys::UserRecord);
}

int16_t PcboardUserSecurity(std::string_view record) {
    return static_cast<uint8_t>(record[UsersRecord::SecurityLevel]);
}

bool IsDorinfoName(const std::string& fileName) {
    std::string name = UpperCaseText(fileName);
    const std::size_t head = 7, tail = 4; // "DORINFO", ".DEF"
    return name.size() > head + tail && name.rfind("DORINFO", 0) == 0 &&
           name.compare(name.size() - tail, tail, ".DEF") == 0 &&
           name.substr(head, name.size() - head - tail).find_first_not_of("0123456789") ==
               std::string::npos;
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
