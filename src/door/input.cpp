// Key input with the time, inactivity and carrier limits; the timed wait
// for a caller's byte; the terminal probes; the exit procedure.
#include "door/input.h"

#include <algorithm>
#include <array>
#include <string>

#include "door/com.h"
#include "door/key_wait.h"
#include "door/local.h"
#include "door/multitask.h"
#include "door/output.h"
#include "door/session.h"
#include "door/state.h"
#include "door/status.h"
#include "door/time_keeping.h"
#include "door/visit_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {
// The longest DoorDelay sleeps between two looks at the carrier.
constexpr uint32_t kDelaySliceMs = 250;
// How long the next byte of a key's escape sequence may take: a terminal
// sends the sequence in one piece, so a byte that comes later was typed
// on its own.
constexpr int kSequenceGapMs = 50;
constexpr uint8_t kEsc = 27;

// Whether a limit's message stays a second on the screens before the end.
enum class MessageStay { Second, None };

[[noreturn]] void LimitEnd(const char* message, MessageStay stay, const char* how) {
    NoteVisitEnd(how);
    DoorGotoXY(1, 23);
    DoorSetColor(14, 0);
    DoorPrintLn("");
    DoorPrintLn(message);
    if (stay == MessageStay::Second) platform::TheClock().Delay(1000);
    EndProgram(0);
}

// The idle pass sleeps until the next thing it has to do: the next idle
// minute (which also redraws the status line's minutes) or the end of the
// caller's time, whichever comes first; a key, the caller's byte, a
// hang-up or a termination signal wakes it sooner.
void IdlePass(int32_t& idleMark, int& idleMinutes) {
    EndOnStopRequest();
    if (SecondsSince(idleMark) > 60) {
        DrawStatusLine(StatusRows::Keep);
        idleMark = SecondsOfDay();
        if (++idleMinutes >= 3)
            LimitEnd("Keyboard input time has expired!", MessageStay::Second, "inactivity");
    }
    if (TimeLeft() < 1) LimitEnd("Sorry, your time has expired!", MessageStay::Second, "time");
    if (MultitaskerKind != 0) ReleaseTimeSlice();
    int nextIdleMinute = MsUntilSecondsSince(idleMark, 61);
    int timeUp = MsUntilSecondsSince(StartOfVisit(), int32_t{Session.MinutesLeft} * 60);
    WaitForInput(std::min(nextIdleMinute, timeUp));
}

// Blocks until the caller's line may have a byte, the caller hangs up, or
// ms have passed.
void WaitForCaller(int ms) {
    int watch = ComCarrierWatchMs();
    if (watch >= 0 && (ms < 0 || watch < ms)) ms = watch;
    int fd = ComWaitFd();
    platform::TheClock().WaitReadable({&fd, 1}, ms);
}

// Waits up to ms for a byte from the caller in the ring, watching carrier;
// true when one is there.
bool CallerByteWithin(int ms) {
    auto& clock = platform::TheClock();
    const uint64_t end = clock.Millis() + static_cast<uint64_t>(ms);
    for (;;) {
        if (!ComCarrier()) CarrierLost();
        if (ComByteReady()) return true;
        uint64_t now = clock.Millis();
        if (now >= end) return false;
        WaitForCaller(static_cast<int>(end - now));
    }
}

bool IsParameter(int b) {
    return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(int b) {
    return b >= 0x20 && b <= 0x2F;
}
bool IsFinal(int b) {
    return b >= 0x40 && b <= 0x7E;
}

// Takes the rest of an escape sequence whose ESC and introducer are taken:
// parameters, intermediates (after ESC [ only) and the final byte. A byte
// that cannot belong to it breaks it off and stays for the next key; a
// byte that does not come in time ends it.
void TakeSequenceRest(bool csi) {
    // The Linux console's F1 to F5 are ESC [ [ and a letter.
    if (csi && CallerByteWithin(kSequenceGapMs) && ComPeekByte() == '[') {
        ComReadByte();
        if (CallerByteWithin(kSequenceGapMs) && IsFinal(ComPeekByte())) ComReadByte();
        return;
    }
    while (CallerByteWithin(kSequenceGapMs)) {
        int b = ComPeekByte();
        if (IsFinal(b)) {
            ComReadByte();
            return;
        }
        if (!IsParameter(b) && !(csi && IsIntermediate(b))) return;
        ComReadByte();
    }
}
} // namespace

bool LocalKeyWaiting() {
    auto& kb = platform::TheKeyboard();
    return kb.Present() && kb.KeyPressed();
}

void EndOnStopRequest() {
    if (platform::StopRequested()) {
        NoteVisitEnd("signal");
        EndProgram(0);
    }
}

void CarrierLost() {
    LimitEnd("Loss of Carrier Detected!  Returning to BBS!", MessageStay::None, "carrier");
}

void WatchCarrier() {
    if (Session.BaudRate != 0 && !ComCarrier()) CarrierLost();
}

void WaitForInput(int ms) {
    platform::FlushView();
    bool remote = Session.BaudRate != 0;
    int watch = remote ? ComCarrierWatchMs() : -1;
    if (watch >= 0 && (ms < 0 || watch < ms)) ms = watch;
    std::array<int, 2> fds = {platform::TheKeyboard().Present() ? platform::TheKeyboard().Fd() : -1,
                              remote ? ComWaitFd() : -1};
    platform::TheClock().WaitReadable(fds, ms);
}

int TakeCallerKey() {
    int b = ComReadByte();
    if (b != kEsc) return b;
    if (!CallerByteWithin(kSequenceGapMs)) return kEsc;
    int intro = ComPeekByte();
    if (intro != '[' && intro != 'O') return kEsc; // the byte after it is a key of its own
    ComReadByte();
    TakeSequenceRest(intro == '[');
    return -1;
}

int CallerKey() {
    DrawStatusLine(StatusRows::Keep);
    if (!ComCarrier()) CarrierLost();
    return TakeCallerKey();
}

void InstallSysopKeys(SysopKeyAction action) {
    DoorState.SysopKeys = action;
}

uint8_t ReadLocalKey() {
    auto& kb = platform::TheKeyboard();
    uint8_t k = kb.ReadKey();
    if (k != 0) return k;
    // An extended key is a sysop command only on the sysop's console;
    // elsewhere it is discarded.
    uint8_t code = kb.ReadKey();
    if (Session.SysopConsole && DoorState.SysopKeys != nullptr) DoorState.SysopKeys(code);
    return 0;
}

void DoorBusyWait(uint32_t ms) {
    if (DoorState.ExitDone) {
        // After the exit procedure (the visit log's line): a plain wait.
        platform::TheClock().Delay(ms);
        return;
    }
    auto watch = [] {
        EndOnStopRequest();
        if (Session.BaudRate != 0 && !ComCarrier()) CarrierLost();
        // Local keys are read at once (a sysop key acts); the others wait
        // for the next key read.
        while (LocalKeyWaiting())
            if (uint8_t k = ReadLocalKey(); k != 0) DoorState.TypedAhead += static_cast<char>(k);
    };
    watch();
    WaitForInput(static_cast<int>(ms));
    watch();
}

uint8_t DoorReadKey() {
    if (!DoorState.TypedAhead.empty()) {
        auto k = static_cast<uint8_t>(DoorState.TypedAhead.front());
        DoorState.TypedAhead.erase(0, 1);
        return k;
    }
    for (;;) {
        int32_t idleMark = SecondsOfDay();
        DrawStatusLine(StatusRows::Keep);
        int idleMinutes = 0;
        if (Session.BaudRate == 0) {
            while (!LocalKeyWaiting())
                IdlePass(idleMark, idleMinutes);
            uint8_t k = ReadLocalKey();
            if (k != 0) return k;
            continue;
        }
        if (!ComCarrier()) CarrierLost();
        while (!LocalKeyWaiting() && !ComByteReady()) {
            IdlePass(idleMark, idleMinutes);
            // A caller who hangs up at a prompt ends the visit at once.
            if (!ComCarrier()) CarrierLost();
        }
        if (LocalKeyWaiting()) {
            uint8_t k = ReadLocalKey();
            if (k != 0) return k;
            continue;
        }
        // A key's escape sequence gives no key: the wait starts afresh.
        int k = TakeCallerKey();
        if (k >= 0) return static_cast<uint8_t>(k);
    }
}

namespace {
// Waits for the caller's next byte while a budget of PC timer ticks lasts,
// spending from it; -1 when it ran out. Sleeps until the tick that uses
// the budget up, unless a byte or a hang-up comes first.
int WaitRemoteByteWithin(int32_t& remaining) {
    auto& clock = platform::TheClock();
    // The ticks as TickCount counts them, without its 16-bit wrap.
    auto ticks = [&clock] { return clock.Millis() * 182 / 10000; };
    uint64_t last = ticks();
    for (;;) {
        if (!ComCarrier()) {
            NoteVisitEnd("carrier");
            EndProgram(0);
        }
        if (ComByteReady()) return ComReadByte();
        uint64_t now = ticks();
        remaining -= static_cast<int32_t>(now - last);
        last = now;
        if (remaining <= 0) return -1;
        uint64_t dueMs = ((now + static_cast<uint64_t>(remaining)) * 10000 + 181) / 182;
        uint64_t nowMs = clock.Millis();
        platform::FlushView();
        WaitForCaller(dueMs > nowMs ? static_cast<int>(dueMs - nowMs) : 0);
    }
}
} // namespace

int WaitRemoteByte(int seconds) {
    int32_t remaining = 18 * seconds;
    return WaitRemoteByteWithin(remaining);
}

void DoorDelay(uint32_t ms) {
    auto& clock = platform::TheClock();
    if (Session.BaudRate == 0) {
        clock.Delay(ms);
        return;
    }
    const uint64_t end = clock.Millis() + ms;
    for (;;) {
        if (!ComCarrier() || platform::StopRequested()) return;
        uint64_t now = clock.Millis();
        if (now >= end) return;
        clock.Delay(static_cast<uint32_t>(std::min<uint64_t>(end - now, kDelaySliceMs)));
    }
}

bool DetectAnsi() {
    if (Session.BaudRate == 0) return true;
    while (ComCarrier() && ComByteReady())
        ComReadByte();
    DoorPrint("\x1b[6n\b \b\b \b\b \b\b \b");
    int b = WaitRemoteByte(Session.BaudRate < 2400 ? 6 : 3);
    if (b != 27) return false;
    while (WaitRemoteByte(1) != -1) {
    }
    return true;
}

bool ParseCharsetSetting(std::string_view text, CharsetSetting& setting) {
    std::string name = UpperCaseText(text);
    if (name.empty() || name == "CP437")
        setting = CharsetSetting::Cp437;
    else if (name == "UTF8" || name == "UTF-8")
        setting = CharsetSetting::Utf8;
    else if (name == "AUTO")
        setting = CharsetSetting::Auto;
    else
        return false;
    return true;
}

namespace {
// Reads a cursor position report, ESC [ row ; column R, from the caller
// within the budget, passing over anything else; false when none came.
bool ReadCursorReport(int32_t& remaining, int& row, int& column) {
    enum { Idle, Bracket, Row, Column } state = Idle;
    int values[2] = {0, 0};
    for (;;) {
        int b = WaitRemoteByteWithin(remaining);
        if (b < 0) return false;
        bool digit = b >= '0' && b <= '9';
        if (b == 27) {
            state = Bracket;
        } else if (state == Bracket) {
            state = b == '[' ? Row : Idle;
            values[0] = values[1] = 0;
        } else if ((state == Row || state == Column) && digit) {
            int& v = values[state == Row ? 0 : 1];
            v = std::min(v * 10 + (b - '0'), 999);
        } else if (state == Row && b == ';') {
            state = Column;
        } else if (state == Column && b == 'R') {
            row = values[0];
            column = values[1];
            return true;
        } else {
            state = Idle;
        }
    }
}

std::string CursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}
} // namespace

bool DetectUtf8Terminal() {
    if (Session.BaudRate == 0) return false;
    // The probe goes out byte for byte.
    ComSetCharset(CallerCharset::Cp437);
    while (ComCarrier() && ComByteReady())
        ComReadByte();
    // "é" in UTF-8 between two position requests; a single-byte terminal
    // shows it as two characters.
    ComSendText("\x1b[6n\xc3\xa9\x1b[6n");
    int32_t remaining = 18 * (Session.BaudRate < 2400 ? 6 : 3);
    int row = 0, column = 0, row2 = 0, column2 = 0;
    if (!ReadCursorReport(remaining, row, column)) {
        // No answer: an ANSI terminal printed the two characters.
        ComSendText("\b\b  \b\b");
        return false;
    }
    bool second = ReadCursorReport(remaining, row2, column2);
    int advance = second && row2 == row ? column2 - column : 0;
    // Near the right edge a single-byte terminal's advance may be cut short
    // by the margin, so one column there tells nothing.
    bool clear = advance == 2 || (advance == 1 && column <= 78);
    // What was printed is blanked where it stood (when unclear, the two
    // columns it may have taken, as far as the row goes), and the cursor
    // goes back.
    int printed = clear ? advance : std::clamp(81 - column, 1, 2);
    ComSendText(CursorTo(row, column) + std::string(static_cast<std::size_t>(printed), ' ') +
                CursorTo(row, column));
    return clear && advance == 1;
}

void DoorExit() {
    if (DoorState.ExitDone) return;
    DoorState.ExitDone = true;
    DoorSetColor(7, 0);
    ComClose();
    SetCurrentAttr(7);
    auto& scr = platform::TheScreen();
    for (int r = 24; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            scr.SetCell(c, r, ' ', 7);
}
