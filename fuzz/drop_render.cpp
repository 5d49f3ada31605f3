/*
 * Builds drop files from fuzzer input and records what a correct reader must take from each one.
 * DescribeDropFile picks a per-format renderer, which takes fields from the InputReader and writes
 * them through Lines while filling DropInfo. Lines chooses each line end, the blanks and words
 * around numbers, the near-miss flag spellings and the trailing junk. PCB instead places bytes at
 * fixed offsets in a 128-byte record and a USERS file. ParseDropBytes runs the format's pure
 * parser, SessionDropInfo reads the global Session, and CheckDropInfo compares the results field
 * by field after AsSession normalises them.
 */
#include "drop_render.h"

#include <algorithm>

#include "door/session.h"

namespace fuzz {

namespace {

// Indexed by the DropFormat value: Gap, Pcb, Sf, Rbbs, Wc, Tribbs, Wwiv, Door32.
constexpr DropFormatNames kNames[8] = {
    {"GAP", "DOOR.SYS"},      {"PCB", "PCBOARD.SYS"},   {"SF", "SFDOORS.DAT"},
    {"RBBS", "DORINFO1.DEF"}, {"WC", "CALLINFO.BBS"},   {"TRIBBS", "TRIBBS.SYS"},
    {"WWIV", "CHAIN.TXT"},    {"DOOR32", "DOOR32.SYS"},
};

// Keeps the low 16 bits as a signed value, the width the session's fields hold; 70000 gives 4464
// and 40000 gives -25536.
int16_t Low16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// Lowers ASCII letters only; all other bytes pass unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Letters of a word in the case the input chooses, one bit a letter.
std::string AnyCase(const std::string& word, uint8_t bits) {
    std::string s = word;
    // Letters past the eighth reuse the bits from the start; "KB" with bits 2 gives "Kb".
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((bits >> (i % 8)) & 1) s[i] = Lower(std::string(1, s[i]))[0];
    return s;
}

// The oracle's own reading of a whole number with an optional sign that
// fits 32 bits; false for any other text.
bool WholeNumber(const std::string& t, int32_t& v) {
    // Skips one leading sign; a second sign fails the digit test below.
    std::size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // An empty text or a lone sign is not a number.
    if (i == t.size()) return false;
    int64_t n = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') return false;
        n = n * 10 + (t[k] - '0');
        // The limit is 2147483648 so that "-2147483648" still fits after negation; "2147483648"
        // passes here and fails the check below.
        if (n > 2147483648LL) return false;
    }
    if (t[0] == '-') n = -n;
    if (n > 2147483647LL) return false;
    v = static_cast<int32_t>(n);
    return true;
}

// Writes a text drop file line by line, each line end as the input
// chooses.
class Lines {
  public:
    // Holds the reader by reference; out_ gathers the file and lastEnd_ holds the end of the last
    // line written.
    explicit Lines(InputReader& in) : in_(in) {}

    // Text with no line end and no Ctrl-Z (which ends a DOS text file).
    std::string Text() {
        std::string t = in_.Field8();
        for (char& c : t)
            if (c == '\r' || c == '\n' || c == '\x1a') c = '?';
        return t;
    }
    void Line(const std::string& text) {
        static const char* const kEnds[3] = {"\r\n", "\n", "\r"};
        // The byte chooses CR LF, LF or a lone CR.
        std::string end = kEnds[in_.Byte() % 3];
        // A lone CR, an empty line and a LF would read as one CR LF.
        if (lastEnd_ == "\r" && text.empty() && end == "\n") end = "\r\n";
        out_ += text + end;
        lastEnd_ = end;
    }
    void Junk(int lines) {
        for (int i = 0; i < lines; ++i)
            Line(Text());
    }
    // A number line: blanks or tabs before it, a plus sign, words after it.
    void Number(int32_t v) {
        uint8_t c = in_.Byte();
        static const char* const kLead[4] = {"", " ", "\t", "  \t"};
        std::string t = kLead[c & 3];
        // A plus sign only before non-negative values, so "+-5" never appears.
        if ((c & 4) && v >= 0) t += '+';
        t += std::to_string(v);
        // Bits 3-4 add words after a blank, words after a tab, or one trailing blank. For v=42 and
        // c=0x0D: lead " ", plus sign, then " words", giving " +42 words".
        switch ((c >> 3) & 3) {
        case 1: t += " " + Text(); break;
        case 2: t += "\t" + Text(); break;
        case 3: t += " "; break;
        default: break;
        }
        Line(t);
    }
    // A flag line: the word that means yes, or one of its near misses.
    bool Flag(const std::string& yes) {
        bool on = in_.Byte() & 1;
        if (on) {
            Line(yes);
            return true;
        }
        std::string t;
        switch (in_.Byte() % 5) {
        case 0: t = ""; break;
        // Lower case where it differs; for a word with no capitals, such as "1", a trailing "0"
        // makes "10" instead.
        case 1: t = Lower(yes) != yes ? Lower(yes) : yes + "0"; break;
        case 2: t = yes + " "; break;
        case 3: t = " " + yes; break;
        default: t = Text(); break;
        }
        // Keeps the "no" line from spelling the yes word, e.g. when Text() returns it.
        if (t == yes) t += "x";
        Line(t);
        return false;
    }
    // A port line (COM1, com2:, LOCAL): the digit it gives.
    int16_t Port() {
        uint8_t c = in_.Byte();
        // d is 0 to 9 for a digit, 10 for LOCAL, 11 for "CO"; the last two and "COM0" all give
        // port 0. For c=0x45: d=9, head "COM", bit 0x40 set, so "COM9:" gives 9.
        int d = c % 12;
        static const char* const kHead[4] = {"COM", "com", "Com", "ser"};
        std::string t = kHead[(c >> 4) & 3];
        if (d < 10) {
            t += static_cast<char>('0' + d);
            if (c & 0x40) t += ':';
        } else {
            t = d == 10 ? "LOCAL" : "CO"; // no digit where the port stands
        }
        Line(t);
        return static_cast<int16_t>(d < 10 ? d : 0);
    }
    // After the fields: junk lines, junk bytes, or no final line end.
    std::string Finish() {
        uint8_t c = in_.Byte();
        // c%8 junk lines follow the fields.
        Junk(c % 8);
        // With the top bit set, raw bytes follow the last line end.
        if (c & 0x80) {
            out_ += in_.Field8();
        } else if (c % 8 == 0 && (c & 0x40)) {
            out_.resize(out_.size() - lastEnd_.size());
        }
        return out_;
    }

  private:
    InputReader& in_;
    std::string out_;
    std::string lastEnd_;
};

int32_t Int32(InputReader& in) {
    uint32_t v = 0;
    // Four bytes, least significant first.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(in.Byte()) << (8 * i);
    // Mostly values of the size drop files hold, sometimes any.
    if ((v & 0xc0000000u) != 0xc0000000u) v %= 100000;
    return static_cast<int32_t>(v);
}

void Gap(Lines& l, InputReader& in, DropInfo& w) {
    // Trailing numbers give the line of the drop file the field fills.
    w.ComPort = l.Port(); // 1
    if (w.ComPort != 0) {
        w.BaudRate = Int32(in);
        l.Number(w.BaudRate); // 2
    } else {
        // At port 0 the rate line is only filler, and the expected rate is 0.
        l.Junk(1); // 2: not read for COM0
        w.BaudRate = 0;
    }
    l.Junk(1);
    w.Node = Int32(in);
    l.Number(w.Node); // 4
    l.Junk(5);
    w.UserName = l.Text();
    l.Line(w.UserName); // 10
    l.Junk(4);
    int32_t level = Int32(in);
    l.Number(level); // 15
    w.SecurityLevel = Low16(level);
    l.Junk(3);
    int32_t minutes = Int32(in);
    l.Number(minutes); // 19
    w.MinutesLeft = Low16(minutes);
    w.AnsiEnabled = l.Flag("GR"); // 20
}

void Rbbs(Lines& l, InputReader& in, DropInfo& w) {
    l.Junk(3);
    w.ComPort = l.Port(); // 4
    w.BaudRate = Int32(in);
    l.Number(w.BaudRate); // 5 ("9600 BAUD,N,8,1")
    l.Junk(1);
    std::string first = l.Text(), last = l.Text();
    l.Line(first); // 7
    l.Line(last);  // 8
    // The name is first, a blank and last, cut to 255 bytes.
    w.UserName = (first + " " + last).substr(0, 255);
    l.Junk(1);
    uint8_t g = in.Byte();
    // Only "1" and "2" (indexes 0 and 1) are expected to mean ANSI; the blank-padded, empty and
    // other codes do not.
    static const char* const kGraphics[8] = {"1", "2", "0", "3", " 1", "1 ", "", "RIP"};
    l.Line(kGraphics[g % 8]); // 10
    w.AnsiEnabled = g % 8 < 2;
    int32_t level = Int32(in), minutes = Int32(in);
    l.Number(level);   // 11
    l.Number(minutes); // 12
    w.SecurityLevel = Low16(level);
    w.MinutesLeft = Low16(minutes);
}

void Wc(Lines& l, InputReader& in, DropInfo& w) {
    w.UserName = l.Text();
    l.Line(w.UserName); // 1
    // 2: the rate code, the whole line a number (leading blanks allowed).
    uint8_t c = in.Byte();
    std::string code;
    if (c & 0x80) {
        code = l.Text();
    } else {
        // Without the top bit: 0-3 blanks, an optional plus and a digit 0-8. For c=0x1E: two
        // blanks, "+", 30>>3=3, so "  +3", which reads as 9600.
        code = std::string(c & 3, ' ') + ((c & 4) ? "+" : "") + std::to_string((c >> 3) % 9);
    }
    l.Line(code);
    // When the line is all blanks, npos is clamped so the number text is empty and parses as
    // nothing.
    std::size_t first = std::min(code.find_first_not_of(' '), code.size());
    int32_t n = 0;
    if (!WholeNumber(code.substr(first), n)) n = 0;
    static const int32_t kRates[6] = {2400, 300, 1200, 9600, 19200, 0};
    // Codes outside 0 to 5, or text that is not a whole number, expect rate 0.
    w.BaudRate = n >= 0 && n <= 5 ? kRates[n] : 0;
    l.Junk(1);
    int32_t level = Int32(in), minutes = Int32(in);
    l.Number(level);   // 4
    l.Number(minutes); // 5
    w.SecurityLevel = Low16(level);
    w.MinutesLeft = Low16(minutes);
    w.AnsiEnabled = l.Flag("COLOR"); // 6
    l.Junk(22);
    w.ComPort = l.Port(); // 29
    l.Junk(5);
    w.Node = Int32(in);
    l.Number(w.Node); // 35
}

void Sf(Lines& l, InputReader& in, DropInfo& w) {
    l.Junk(1);
    w.UserName = l.Text();
    l.Line(w.UserName); // 2
    l.Junk(2);
    w.BaudRate = Int32(in);
    l.Number(w.BaudRate); // 5
    // The remainder lies from -11 to 11 and takes the sign of the drawn value.
    int32_t port = Int32(in) % 12, minutes = Int32(in);
    l.Number(port);    // 6
    l.Number(minutes); // 7
    w.ComPort = Low16(port);
    w.MinutesLeft = Low16(minutes);
    l.Junk(2);
    w.AnsiEnabled = l.Flag("TRUE"); // 10
    int32_t level = Int32(in);
    l.Number(level); // 11
    w.SecurityLevel = Low16(level);
    l.Junk(12);
    w.Node = Int32(in);
    l.Number(w.Node); // 24
}

void Wwiv(Lines& l, InputReader& in, DropInfo& w) {
    l.Junk(2);
    w.UserName = l.Text();
    l.Line(w.UserName); // 3
    l.Junk(7);
    int32_t level = Int32(in);
    l.Number(level); // 11
    w.SecurityLevel = Low16(level);
    l.Junk(2);
    w.AnsiEnabled = l.Flag("1"); // 14
    l.Junk(1);
    // 16: seconds left, perhaps with a fraction.
    int32_t seconds = Int32(in);
    uint8_t f = in.Byte();
    std::string s = std::string(f & 1, ' ') + std::to_string(seconds);
    // Bit 1 adds "." and (f>>2)&3 copies of one digit, so it can be just "."; bit 6 adds " left".
    if (f & 2) s += "." + std::string((f >> 2) & 3, static_cast<char>('0' + (f >> 4) % 10));
    if (f & 0x40) s += " left";
    l.Line(s);
    // Division truncates toward zero: 125 seconds is 2 minutes, -125 is -2.
    w.MinutesLeft = Low16(seconds / 60);
    l.Junk(3);
    // 20: the rate, or KB for a caller at the keyboard.
    uint8_t r = in.Byte();
    // Bit 0 writes KB (bit 1 a leading blank, the rest the letter case) and expects rate 0.
    if (r & 1) {
        l.Line(std::string((r >> 1) & 1, ' ') + AnyCase("KB", r >> 2));
        w.BaudRate = 0;
    } else {
        w.BaudRate = Int32(in);
        l.Number(w.BaudRate);
    }
    int32_t port = Int32(in) % 12;
    l.Number(port); // 21
    w.ComPort = Low16(port);
}

void Tribbs(Lines& l, InputReader& in, DropInfo& w) {
    l.Junk(1);
    w.UserName = l.Text();
    l.Line(w.UserName); // 2
    l.Junk(1);
    int32_t level = Int32(in);
    l.Number(level); // 4
    w.SecurityLevel = Low16(level);
    l.Junk(1);
    w.AnsiEnabled = l.Flag("Y"); // 6
    int32_t minutes = Int32(in);
    l.Number(minutes); // 7
    w.MinutesLeft = Low16(minutes);
    l.Junk(3);
    w.Node = Int32(in);
    l.Number(w.Node); // 11
    int32_t port = Int32(in) % 12;
    l.Number(port); // 12
    w.ComPort = Low16(port);
    w.BaudRate = Int32(in);
    l.Number(w.BaudRate); // 13
}

void Door32(Lines& l, InputReader& in, DropInfo& w) {
    // Comm type 0 to 3; only 1 and 2 count as remote below.
    w.CommType = in.Byte() % 4;
    l.Number(w.CommType); // 1
    w.CommHandle = Int32(in);
    l.Number(w.CommHandle); // 2
    int32_t rate = Int32(in);
    l.Number(rate); // 3
    std::string software = (in.Byte() & 1 ? "WWIV " : "") + l.Text();
    l.Line(software);     // 4
    l.Number(Int32(in)); // 5: the user's record
    // Half the time the real name is empty, and the alias becomes the name.
    std::string real = in.Byte() & 1 ? l.Text() : "";
    std::string alias = l.Text();
    l.Line(real);  // 6
    l.Line(alias); // 7
    w.UserName = real.empty() ? alias : real.substr(0, 255);
    int32_t level = Int32(in), minutes = Int32(in);
    l.Number(level);   // 8
    l.Number(minutes); // 9
    w.SecurityLevel = Low16(level);
    bool seconds = software.rfind("WWIV", 0) == 0 || minutes > 1440;
    w.MinutesLeft = Low16(seconds ? minutes / 60 : minutes);
    // 10: the emulation, a number or a word.
    uint8_t e = in.Byte();
    static const char* const kWords[4] = {"ANSI", "AVATAR", "RIP", "ASCII"};
    if (e & 1) {
        l.Line(AnyCase(kWords[(e >> 1) & 3], in.Byte()) + ((e & 0x80) ? " colour" : ""));
        // Index 3 is ASCII, the only word that expects no ANSI.
        w.AnsiEnabled = ((e >> 1) & 3) != 3;
    } else {
        // For an even e, the signed byte's arithmetic shift gives -64 to 63; ANSI only from 1 up.
        int32_t n = static_cast<int8_t>(e) >> 1;
        l.Number(n);
        w.AnsiEnabled = n >= 1;
    }
    w.Node = Int32(in);
    l.Number(w.Node); // 11
    bool remote = w.CommType == 1 || w.CommType == 2;
    // A remote link takes the file's rate, or 38400 when that is 0; other types expect 0.
    w.BaudRate = !remote ? 0 : rate != 0 ? rate : 38400;
    w.ComPort = 0;
}

// PCBOARD.SYS and the caller's USERS record, at their byte offsets.
void Pcb(InputReader& in, DropDescription& d) {
    DropInfo& w = d.Want;
    std::string rec = in.Field8();
    // Pads with blanks or cuts to exactly the 128 record bytes.
    rec.resize(128, ' ');
    bool ansi = in.Byte() & 1;
    // Offset 11 is 'Y' only when ANSI is chosen; a random 'Y' there becomes 'y'.
    rec[11] = ansi ? 'Y' : (rec[11] == 'Y' ? 'y' : rec[11]);
    w.AnsiEnabled = ansi;
    uint8_t r = in.Byte();
    std::string baud = r & 1 ? in.Field8() : std::to_string(static_cast<uint32_t>(Int32(in)) % 100000);
    baud.resize(std::min<std::size_t>(baud.size(), 5));
    // Right-aligned when bit 1 is set, else left-aligned and blank-padded to five; "9600" becomes
    // " 9600" or "9600 ".
    if (r & 2) baud.insert(0, 5 - baud.size(), ' ');
    baud.resize(5, ' ');
    rec.replace(18, 5, baud);
    std::string trimmed = baud;
    trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    // The expected rate is the trimmed field as a whole number, else 0.
    if (!WholeNumber(trimmed, w.BaudRate)) w.BaudRate = 0;
    // The caller's record, 1 to 4, little-endian at offsets 23-24.
    uint16_t record = static_cast<uint16_t>(1 + in.Byte() % 4);
    rec[23] = static_cast<char>(record & 0xff);
    rec[24] = static_cast<char>(record >> 8);
    std::string name = in.Field8();
    name.resize(std::min<std::size_t>(name.size(), 25));
    name.resize(25, ' ');
    rec.replace(84, 25, name);
    w.UserName = name;
    // Minutes are a 16-bit little-endian value at offsets 109-110.
    uint16_t minutes = static_cast<uint16_t>(in.Byte() | in.Byte() << 8);
    rec[109] = static_cast<char>(minutes & 0xff);
    rec[110] = static_cast<char>(minutes >> 8);
    w.MinutesLeft = static_cast<int16_t>(minutes);
    uint8_t port = in.Byte();
    // With the top bit set the raw byte stays, else a digit; the expected port is the byte minus
    // '0', so '7' gives 7 and 0x85 gives 85.
    rec[125] = static_cast<char>(port & 0x80 ? port : '0' + port % 10);
    w.ComPort = static_cast<int16_t>(static_cast<uint8_t>(rec[125]) - 48);
    d.File = rec;
    // The user file: the caller's record and perhaps others around it.
    d.Users = in.Field8();
    // 400 bytes a record, through the caller's record and perhaps one more; longer input is cut.
    d.Users.resize(400 * (record + in.Byte() % 2), '\0');
    uint8_t level = in.Byte();
    // Offset 107 of the caller's record holds the security level.
    d.Users[(record - 1) * 400 + 107] = static_cast<char>(level);
    w.SecurityLevel = level;
}

} // namespace

const DropFormatNames& NamesOf(DropFormat format) {
    // Masking keeps any value inside the eight-entry table.
    return kNames[static_cast<int>(format) & 7];
}

std::string CleanedName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (static_cast<uint8_t>(c) < 32 || c == 127) c = ' ';
    std::size_t first = s.find_first_not_of(' ');
    // A name of nothing but blanks cleans to empty; "\tBob \x7f" cleans to "Bob".
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

DropDescription DescribeDropFile(InputReader& in, DropFormat format) {
    DropDescription d;
    d.Format = format;
    DropInfo& w = d.Want;
    if (format == DropFormat::Pcb) {
        // PCB writes its bytes directly and never goes through Lines.
        Pcb(in, d);
    } else {
        Lines l(in);
        switch (format) {
        case DropFormat::Gap: Gap(l, in, w); break;
        case DropFormat::Sf: Sf(l, in, w); break;
        case DropFormat::Rbbs: Rbbs(l, in, w); break;
        case DropFormat::Wc: Wc(l, in, w); break;
        case DropFormat::Tribbs: Tribbs(l, in, w); break;
        case DropFormat::Wwiv: Wwiv(l, in, w); break;
        case DropFormat::Door32: Door32(l, in, w); break;
        case DropFormat::Pcb: break;
        }
        // Finish comes after the format's fields, so junk and the final-end choice come last.
        d.File = l.Finish();
    }
    // As the session holds it; a port of 0 is the keyboard, whatever the
    // rate (DOOR32.SYS has none).
    d.Want = AsSession(w, format);
    return d;
}

PureParse ParseDropBytes(DropFormat format, std::string_view file, std::string_view users) {
    PureParse p;
    if (format == DropFormat::Pcb) {
        // A PCBOARD.SYS shorter than its fixed size is refused.
        if (file.size() < PcboardSysBytes) return p;
        uint16_t record = PcboardUserRecord(file);
        std::size_t at = (record - std::size_t{1}) * PcboardUserBytes;
        // Record 0, or a USERS file that ends before the caller's record, is refused.
        if (record == 0 || users.size() < at + PcboardUserBytes) return p;
        p.Info = ParsePcboardSys(file);
        p.Info.SecurityLevel = PcboardUserSecurity(users.substr(at, PcboardUserBytes));
        p.Ok = true;
        return p;
    }
    // Indexed by DropFormat; the Pcb slot is null because PCB returns above.
    static DropParse (*const kParsers[8])(std::string_view) = {
        ParseDoorSys,     nullptr,        ParseSfdoorsDat, ParseDorinfoDef,
        ParseCallinfoBbs, ParseTribbsSys, ParseChainTxt,   ParseDoor32Sys};
    DropParse parse = kParsers[static_cast<int>(format)](file);
    p.Ok = parse.Ok;
    p.Info = parse.Info;
    return p;
}

DropInfo AsSession(DropInfo d, DropFormat format) {
    d.UserName = CleanedName(d.UserName);
    // Except for DOOR32.SYS, port 0 is the keyboard, so the rate counts as 0.
    if (format != DropFormat::Door32 && d.ComPort == 0) d.BaudRate = 0;
    return d;
}

DropInfo SessionDropInfo() {
    DropInfo d;
    d.UserName = Session.UserName;
    d.AnsiEnabled = Session.AnsiEnabled;
    d.SecurityLevel = Session.SecurityLevel;
    d.BaudRate = Session.BaudRate;
    d.MinutesLeft = Session.MinutesLeft;
    d.ComPort = Session.ComPort;
    d.CommType = Session.CommType;
    d.CommHandle = Session.CommHandle;
    d.Node = Session.Node;
    return d;
}

void CheckDropInfo(const DropInfo& got, const DropInfo& want, const std::string& what) {
    // Compares as text, so the message shows both values as read.
    auto both = [&](const std::string& field, auto g, auto w) {
        FUZZ_CHECK(g == w, what + ": " + field + " read " + Show(std::string(g)) + ", the file says " +
                               Show(std::string(w)));
    };
    auto num = [&](const std::string& field, long long g, long long w) {
        both(field, std::to_string(g), std::to_string(w));
    };
    both("name", got.UserName, want.UserName);
    num("security level", got.SecurityLevel, want.SecurityLevel);
    num("minutes", got.MinutesLeft, want.MinutesLeft);
    // The flag compares as 0 or 1.
    num("ANSI", got.AnsiEnabled, want.AnsiEnabled);
    num("port", got.ComPort, want.ComPort);
    num("rate", got.BaudRate, want.BaudRate);
    num("node", got.Node, want.Node);
    num("comm type", got.CommType, want.CommType);
    num("comm handle", got.CommHandle, want.CommHandle);
}

} // namespace fuzz
