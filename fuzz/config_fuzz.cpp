// The configuration file and the command line through the real start-up,
// in two modes that the top bit of the first input byte chooses.
//
// Described (top bit set): bits 0 to 2 pick the BBS type, bits 3 to 5
// parameter 2; the rest describes the configuration file (the type in
// any letter case or misspelt, the drop directory in its spellings, the
// locked rate with blanks and words around it or no number at all, each
// line's end, lines missing at the end, junk after line 5) and a valid
// drop file of the type (drop_render.h). The start-up must end exactly
// when the description says the configuration is wrong, with that
// failure's message; otherwise the session holds the drop file's fields,
// the locked rate and the drop directory the description gives.
//
// Raw (top bit clear): bits 0 to 2 pick parameter 2, the rest is the
// configuration file; the test fixtures of every format are in the
// current directory. The start-up must end exactly when it writes a
// start-up failure, and an accepted start-up holds line 5's number as the
// locked rate, read by the oracle below.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/session.h"
#include "drop_render.h"
#include "fuzz_support.h"
#include "startup_support.h"

namespace {

using fuzz::DropFormat;

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void PlaceDropFiles() {
    namespace fs = std::filesystem;
    // The test fixtures of the seven text formats, and a PCBoard record
    // (user 1, 19200 on COM1, ANSI) with its user file.
    for (const auto& e : fs::directory_iterator(PIPSTACK_SOURCE_DIR "/tests/fixtures/drop"))
        fuzz::WriteFile(e.path().filename().string(), ReadFile(e.path().string()));
    std::string rec(128, ' ');
    rec.replace(11, 1, "Y");
    rec.replace(18, 5, "19200");
    rec[23] = 1;
    rec[24] = 0;
    rec.replace(84, 11, "ZELDA QUILL");
    rec[109] = 44;
    rec[110] = 1;
    rec[125] = '1';
    fuzz::WriteFile("PCBOARD.SYS", rec);
    std::string user(400, ' ');
    user[107] = 20;
    fuzz::WriteFile("USERS", user);
}

const char* const kSecond[8] = {nullptr, "/L", "/l", "3", "15", "16", "-1", "x"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The oracle's reading of line 5: after four lines (CR LF, LF or a lone
// CR ends one; a Ctrl-Z ends the text), blanks, tabs and line ends are
// skipped and the run up to the next blank, tab or line end must be a
// whole number (0 at the end of the text). False when it is none.
bool LockedRateOf(std::string text, int32_t& rate) {
    text = text.substr(0, text.find('\x1a'));
    std::size_t at = 0;
    for (int line = 0; line < 4 && at < text.size(); ++line) {
        while (at < text.size() && text[at] != '\r' && text[at] != '\n')
            ++at;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    std::string run = text.substr(at, end - at);
    if (run.empty()) {
        rate = 0;
        return true;
    }
    std::size_t i = run[0] == '+' || run[0] == '-' ? 1 : 0;
    if (i == run.size()) return false;
    int64_t v = 0;
    for (; i < run.size(); ++i) {
        if (run[i] < '0' || run[i] > '9') return false;
        v = std::min<int64_t>(v * 10 + (run[i] - '0'), int64_t{1} << 40);
    }
    if (run[0] == '-') v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    rate = static_cast<int32_t>(v);
    return true;
}

using fuzz::Upper;

struct Described {
    std::string Config;
    std::string Drop, DropPath; // where the drop file is, and line 2 as the session keeps it
    std::string Failure;        // the message of the failure due; empty: accepted
    int32_t Locked = 0;
};

// The configuration file of the description; the drop file is written
// by the caller.
Described DescribeConfig(fuzz::InputReader& in, DropFormat format, const char* second) {
    Described d;
    const std::string type = fuzz::NamesOf(format).Type;
    static const char* const kEnds[3] = {"\r\n", "\n", "\r"};
    std::string lastEnd;
    auto line = [&](const std::string& text) {
        std::string end = kEnds[in.Byte() % 3];
        // A lone CR, an empty line and a LF would read as one CR LF.
        if (lastEnd == "\r" && text.empty() && end == "\n") end = "\r\n";
        d.Config += text + end;
        lastEnd = end;
    };
    auto junk = [&] {
        std::string t = in.Field8();
        for (char& c : t)
            if (c == '\r' || c == '\n' || c == '\x1a') c = '?';
        return t;
    };

    // 1: the type in any case, or a near miss.
    uint8_t t = in.Byte();
    std::string line1 = type;
    for (std::size_t i = 0; i < line1.size(); ++i)
        if (((t >> i) & 1) && line1[i] >= 'A' && line1[i] <= 'Z')
            line1[i] = static_cast<char>(line1[i] - 'A' + 'a');
    bool typeOk = (t & 0xc0) == 0;
    if (!typeOk) line1 = (t & 0x40) ? line1 + " " : "X" + line1;
    line(line1);
    // 2: the drop directory; the drop file lies in "." or "sub".
    static const char* const kDirs[8] = {".", "./", ".\\", "sub", "sub/", "SUB\\", "Sub", "nowhere"};
    std::string dir = kDirs[in.Byte() % 8];
    line(dir);
    d.Drop = dir[0] == '.' ? "" : dir == "nowhere" ? "elsewhere/" : "sub/";
    d.DropPath = dir.back() == '\\' ? dir : dir + "\\";
    // 3, 4 and 5, or the file ends before.
    uint8_t shape = in.Byte();
    int lines = 2 + shape % 4; // the last line written
    bool rateOk = true;
    if (lines >= 3) line(junk());
    if (lines >= 4) line(junk());
    if (lines >= 5) {
        if (shape & 4) {
            line(std::string((shape >> 3) & 1, ' ') + "19x" + junk()); // no number
            rateOk = false;
        } else {
            uint32_t v = static_cast<uint32_t>(in.Byte() | in.Byte() << 8 | in.Byte() << 16);
            d.Locked = (shape & 8) ? -static_cast<int32_t>(v % 1000) : static_cast<int32_t>(v);
            std::string text = std::string((shape >> 4) & 1, '\t') + std::to_string(d.Locked);
            if (shape & 0x20) text += " bps " + junk();
            line(text);
        }
        for (int i = 0; i < (shape >> 6); ++i) // never read
            line(junk());
    }
    // No final line end (only after a number, which the end of the file
    // ends as well as a line end does).
    if ((in.Byte() & 1) && lines == 5 && rateOk)
        while (!d.Config.empty() && (d.Config.back() == '\r' || d.Config.back() == '\n'))
            d.Config.pop_back();

    const bool logon = second != nullptr && Upper(second) == "/L";
    const std::string irq = second != nullptr ? second : "0";
    if (!rateOk) {
        d.Failure = "\xfe Error in configuration file 'door.cfg'!";
    } else if (logon) {
    } else if (!typeOk) {
        d.Failure = "\xfe Error in configuration--invalid BBS type '" + Upper(line1) + "'!";
    } else if (d.Drop == "elsewhere/") {
        d.Failure = " not found!";
    } else if (irq == "16" || irq == "-1") {
        d.Failure = "\xfe ERROR: Invalid Nonstandard IRQ!";
    }
    return d;
}

void RunDescribed(const uint8_t* data, std::size_t size, fuzz::FakePlatform& fakes) {
    fuzz::EmptyScratchDirectory();
    const auto format = static_cast<DropFormat>(data[0] & 7);
    const char* second = kSecond[(data[0] >> 3) & 7];
    fuzz::InputReader in(data + 1, size - 1);
    Described d = DescribeConfig(in, format, second);
    fuzz::DropDescription drop = fuzz::DescribeDropFile(in, format);
    fuzz::WriteFile("door.cfg", d.Config);
    if (d.Drop == "sub/") std::filesystem::create_directory("sub");
    fuzz::WriteFile(d.Drop + fuzz::NamesOf(format).File, drop.File);
    if (format == DropFormat::Pcb) fuzz::WriteFile(d.Drop + "USERS", drop.Users);

    std::vector<std::string> args{"door.cfg"};
    if (second) args.push_back(second);
    const bool logon = second != nullptr && Upper(second) == "/L";
    (void)fakes;
    fuzz::StartUpOutcome out = fuzz::StartUp(args, fuzz::LineEnvironment());
    const std::string shown = fuzz::Show(d.Config);
    FUZZ_CHECK(!out.Ended || out.Code == 0, "start-up ended with " + std::to_string(out.Code));
    FUZZ_CHECK(out.Ended == !d.Failure.empty(),
               (out.Ended ? "refused: " + fuzz::Show(out.Console) : "accepted") + " for " + shown);
    if (out.Ended) {
        FUZZ_CHECK(out.Console.find(d.Failure) != std::string::npos,
                   "wrong failure: " + fuzz::Show(out.Console) + " for " + shown);
    } else {
        FUZZ_CHECK(Session.LockedRate == d.Locked,
                   "locked rate " + std::to_string(Session.LockedRate) + " for " + shown);
        DropInfo want = drop.Want;
        if (logon) {
            want = DropInfo{};
            want.UserName = "Fuzz Caller";
        } else {
            FUZZ_CHECK(Session.DropPath == d.DropPath, "drop path " + fuzz::Show(Session.DropPath));
            if (want.BaudRate == 0) want.BaudRate = d.Locked != 0 ? d.Locked : 38400;
        }
        FUZZ_CHECK(Session.LocalLogon == logon, "local logon for " + shown);
        fuzz::CheckDropInfo(fuzz::SessionDropInfo(), want, "session from " + shown);
    }
    fuzz::FinishStartUp();
}

void RunRaw(const uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"door.cfg"};
    if (const char* second = kSecond[data[0] & 7]) args.push_back(second);
    const std::string config(fuzz::Bytes(data + 1, size - 1));
    fuzz::WriteFile("door.cfg", config);
    fuzz::StartUpOutcome out = fuzz::StartUp(args, fuzz::LineEnvironment());
    FUZZ_CHECK(!out.Ended || out.Code == 0, "start-up ended with " + std::to_string(out.Code));
    // A failure is written as two bells and its message.
    FUZZ_CHECK(out.Ended == (out.Console.find("\a\a\xfe ") != std::string::npos),
               "ended " + std::to_string(out.Ended) + " with " + fuzz::Show(out.Console));
    int32_t rate = 0;
    const bool rateOk = LockedRateOf(config, rate);
    if (!rateOk)
        FUZZ_CHECK(out.Ended && out.Console.find("Error in configuration file") != std::string::npos,
                   "line 5 holds no number: " + fuzz::Show(config));
    if (!out.Ended)
        FUZZ_CHECK(rateOk && Session.LockedRate == rate,
                   "locked rate " + std::to_string(Session.LockedRate) + " for " + fuzz::Show(config));
    fuzz::FinishStartUp();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool placed = false;
    fuzz::PrepareStartUp();
    if (size == 0) return 0;
    fuzz::FakePlatform fakes;
    fakes.keys.Type("Fuzz Caller\r"); // the name at a local logon
    if (data[0] & 0x80) {
        RunDescribed(data, size, fakes);
        placed = false;
    } else {
        if (!placed) {
            fuzz::EmptyScratchDirectory();
            PlaceDropFiles();
            placed = true;
        }
        RunRaw(data, size);
    }
    return 0;
}
