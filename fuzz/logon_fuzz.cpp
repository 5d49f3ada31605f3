// The local logon's name: the sysop types a name at "/L" on the real
// keyboard of a terminal (a pseudo-terminal of the target's own, read by
// platform::TerminalKeyboard), through the real start-up, and the visit
// adds the caller to the player file under that name.
//
// The first two input bytes count the keys (low byte first); each key is
// a byte, its operands following: a printable character, a code page 437
// character typed as UTF-8, a character code page 437 lacks, a stray byte
// of a broken UTF-8 sequence, Backspace or DEL, a control key, a cursor
// or function key, Alt with a letter, a keypad key, a run of up to 301 of
// one character, Enter (CR, LF or the keypad's). After the input's keys
// the sysop types Enter, "Zed Sentinel" and Enter, so every logon ends.
//
// The oracle edits the keys as a line editor does (a character added
// while the line holds fewer than 255, Backspace takes the last one back,
// other keys do nothing, Enter ends the line; an empty name is asked for
// again), blanks control bytes and trims the name. The session's name
// must be the oracle's, the player record's its first 30 characters, and
// neither may hold a control byte; what was echoed, its erasures
// applied, must be the line typed.
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "door/session.h"
#include "drop_render.h"
#include "fuzz_support.h"
#include "platform/file_writes.h"
#include "platform/keyboard.h"
#include "platform/terminal_keyboard.h"
#include "startup_support.h"
#include "store/store.h"
#include "values/cp437.h"

namespace {

int gMaster = -1, gSlave = -1;

// The system's writes without the flush to the disk: the player file is
// read back at once and thrown away.
class UnflushedWrites : public platform::SystemFileWrites {
  public:
    int Flush(int) override { return 0; }
};

void OpenTerminal() {
    if (gMaster >= 0) return;
    gMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (gMaster < 0 || ::grantpt(gMaster) != 0 || ::unlockpt(gMaster) != 0)
        fuzz::Fail(__FILE__, __LINE__, "posix_openpt", "");
    gSlave = ::open(::ptsname(gMaster), O_RDWR | O_NOCTTY);
    if (gSlave < 0) fuzz::Fail(__FILE__, __LINE__, "open the terminal", "");
    ::fcntl(gMaster, F_SETFL, ::fcntl(gMaster, F_GETFL) | O_NONBLOCK);
}

// The line editor of the oracle.
struct Editor {
    std::string line;
    std::string name;   // the first non-empty name, cleaned
    std::string typed;  // the line that gave it, as typed
    bool done = false;
    void Add(uint8_t c) {
        if (!done && line.size() < 255) line += static_cast<char>(c);
    }
    void Back() {
        if (!done && !line.empty()) line.pop_back();
    }
    void Enter() {
        if (done) return;
        std::string cleaned = fuzz::CleanedName(line);
        if (!cleaned.empty()) {
            name = cleaned;
            typed = line;
            done = true;
        }
        line.clear();
    }
};

// The keys of the input as bytes for the terminal, and the oracle's edit.
std::string Keys(fuzz::InputReader& in, Editor& ed) {
    std::string keys;
    for (int n = in.Byte() | in.Byte() << 8; n > 0 && keys.size() < 2000; --n) {
        uint8_t k = in.Byte();
        switch (k % 13) {
        case 0:
        case 1:
        case 2: { // a printable character
            uint8_t c = static_cast<uint8_t>(32 + in.Byte() % 95);
            keys += static_cast<char>(c);
            ed.Add(c);
            break;
        }
        case 3: { // a code page 437 character, as UTF-8
            uint8_t c = static_cast<uint8_t>(128 + in.Byte() % 128);
            AppendUtf8(keys, Cp437Glyph(c));
            ed.Add(c);
            break;
        }
        case 4: // a character code page 437 has not, and a stray byte
            if (k & 0x10) {
                keys += (k & 0x20) ? "\xe2\x82\xac" : "\xf0\x9f\x98\x80"; // euro sign, emoji
            } else {
                uint8_t b = static_cast<uint8_t>(0x80 + in.Byte() % 0x40);
                keys += static_cast<char>(b);
                ed.Add(b);
            }
            break;
        case 5: // Backspace or DEL
            keys += (k & 0x10) ? '\x7f' : '\b';
            ed.Back();
            break;
        case 6: { // a control key (not Backspace, Enter or ESC): nothing
            static const char kControls[] = "\x01\x02\x03\x04\x05\x06\x07\x09\x0b\x0c\x0e\x0f\x10"
                                            "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1c\x1d\x1e"
                                            "\x1f";
            keys += kControls[in.Byte() % (sizeof kControls - 1)];
            if (k & 0x10) keys += std::string(1, '\0'); // Ctrl-@
            break;
        }
        case 7: { // a cursor or function key: nothing
            static const char* const kSeq[8] = {"\x1b[A",   "\x1b[D",  "\x1b[3~",  "\x1bOP",
                                                "\x1b[1;5C", "\x1b[15~", "\x1b[Z", "\x1b[[B"};
            keys += kSeq[in.Byte() % 8];
            break;
        }
        case 8: // Alt with a letter or digit: nothing
            keys += std::string("\x1b") + static_cast<char>("abcxyz019"[in.Byte() % 9]);
            break;
        case 9: { // a keypad key in application mode: its character
            uint8_t f = static_cast<uint8_t>('j' + in.Byte() % 16);
            keys += std::string("\x1bO") + static_cast<char>(f);
            ed.Add(static_cast<uint8_t>("*+,-./0123456789"[f - 'j']));
            break;
        }
        case 12: { // a run of one printable character (a key held down)
            uint8_t c = static_cast<uint8_t>(32 + in.Byte() % 95);
            for (int r = 1 + in.Byte() % 4 * 100; r > 0; --r) {
                keys += static_cast<char>(c);
                ed.Add(c);
            }
            break;
        }
        default: // Enter: CR, LF or the keypad's
            keys += (k & 0x10) ? "\r" : (k & 0x20) ? "\n" : "\x1bOM";
            ed.Enter();
            break;
        }
    }
    const std::string sentinel = "Zed Sentinel";
    keys += "\r" + sentinel + "\r";
    ed.Enter();
    for (char c : sentinel)
        ed.Add(static_cast<uint8_t>(c));
    ed.Enter();
    return keys;
}

std::string gEcho;

// The echo with its erasures ("\b \b") applied: the lines shown.
std::string LastEchoedLine(const std::string& echo) {
    std::string line, last;
    for (std::size_t i = 0; i < echo.size(); ++i) {
        if (echo.compare(i, 3, "\b \b") == 0) {
            if (!line.empty()) line.pop_back();
            i += 2;
        } else if (echo.compare(i, 2, "\r\n") == 0) {
            last = line;
            line.clear();
            ++i;
        } else {
            line += echo[i];
        }
    }
    return last;
}

bool HasControlByte(const std::string& s) {
    for (char c : s)
        if (static_cast<uint8_t>(c) < 32 || c == 127) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::PrepareStartUp();
    OpenTerminal();
    fuzz::EmptyScratchDirectory();
    fuzz::FakePlatform fakes;
    fuzz::InputReader in(data, size);

    Editor ed;
    const std::string keys = Keys(in, ed);
    ::tcflush(gSlave, TCIFLUSH);
    gEcho.clear();
    platform::TerminalKeyboard kb(gSlave, [](std::string_view s) { gEcho += s; });
    FUZZ_CHECK(kb.Open(), "the terminal is not one");
    platform::SetKeyboard(&kb);
    FUZZ_CHECK(::write(gMaster, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()),
               "the terminal takes not all the keys");

    fuzz::WriteFile("door.cfg", "GAP\r\n.\r\n");
    fuzz::StartUpOutcome out = fuzz::StartUp({"door.cfg", "/L"}, {});
    const std::string what = "keys " + fuzz::Show(keys);
    FUZZ_CHECK(!out.Ended, what + ": the logon ended with " + fuzz::Show(out.Console));
    FUZZ_CHECK(Session.UserName == ed.name,
               what + ": the name is " + fuzz::Show(Session.UserName) + ", typed " + fuzz::Show(ed.name));
    FUZZ_CHECK(!HasControlByte(Session.UserName) && Session.UserName.size() <= 255, what);
    FUZZ_CHECK(LastEchoedLine(gEcho) == ed.typed,
               what + ": echoed " + fuzz::Show(gEcho) + ", typed " + fuzz::Show(ed.typed));

    // The visit adds the caller under that name.
    std::filesystem::create_directory("data");
    static UnflushedWrites writes;
    platform::SetFileWrites(&writes);
    StoreVisit& store = TestVisit.Store;
    store.Caller = {Session.UserName, Session.SecurityLevel, Session.LocalLogon};
    try {
        LoadStats(store);
        FindOrAddPlayer(store);
    } catch (const ProgramEnd& end) {
        FUZZ_CHECK(false, what + ": the visit ended with " + std::to_string(end.ExitCode));
    }
    PlayerRecord stored;
    ReadPlayer(1, stored);
    const std::string want = ed.name.substr(0, 30);
    FUZZ_CHECK(stored.PlayerName.Str() == want && store.Player.PlayerName.Str() == want,
               what + ": the player is " + fuzz::Show(stored.PlayerName.Str()) + ", wanted " +
                   fuzz::Show(want));
    FUZZ_CHECK(!HasControlByte(stored.PlayerName.Str()), what);

    platform::SetFileWrites(nullptr);
    fuzz::FinishStartUp();
    platform::SetKeyboard(nullptr);
    return 0;
}
