// Chat between the sysop at the local keyboard and the caller (F10):
// a split screen for ANSI callers, running text otherwise. Also the
// screen restore that chat and the sysop's shell share.
#include "door/chat.h"

#include <array>
#include <string>

#include "door/com.h"
#include "door/input.h"
#include "door/key_wait.h"
#include "door/output.h"
#include "door/session.h"
#include "door/state.h"
#include "door/status.h"
#include "door/time_keeping.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

bool& ChatActive = DoorState.ChatActive;

namespace {
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCr = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDel = 127; // the Backspace key of most terminals
constexpr uint8_t kFormFeed = 12;
constexpr char kDoubleLine = '\xCD';

// Who typed a key of the chat.
enum class Side { Nobody, Sysop, Caller };

// One half of the split screen: its rows, where typing goes on after a
// scroll, its colour, and where its writer stands.
struct Half {
    int FirstRow;
    int LastRow;
    int ScrollTarget;
    int Colour;
    int Column;
    int Row;
};

bool CallerByteWaiting() {
    return Session.BaudRate != 0 && ComByteReady();
}

// Sleeps until either side may have typed something, or ms have passed
// (ms < 0: no time limit). A remote caller who hangs up ends the program
// as in any key wait, at once.
void WaitForEitherSide(int ms) {
    EndOnStopRequest();
    WatchCarrier();
    WaitForInput(ms);
    EndOnStopRequest();
    WatchCarrier();
}

// Characters of columns 1 to 79 of a screen row.
std::string RowText(int row) {
    std::string text;
    for (int c = 1; c <= 79; ++c)
        text += static_cast<char>(platform::TheScreen().CharAt(c, row));
    return text;
}

std::string Erasures(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "\b \b";
    return s;
}

// Moves the rows that were at the bottom of a half to its top and blanks
// the rest, so typing can go on below them.
void ChatScrollHalf(const Half& half) {
    auto& scratch = DoorState.ChatScratch;
    platform::SaveScreenArea(1, half.FirstRow + 6, 80, half.FirstRow + 9, scratch.data());
    DoorGotoXY(1, half.FirstRow);
    for (int i = 0; i < 10; ++i)
        DoorPrintLn("\x1b[K");
    DoorGotoXY(1, half.FirstRow);
    DoorSetColor(half.Colour, 0);
    std::string chars;
    for (std::size_t i = 0; i < scratch.size(); i += 2)
        chars += static_cast<char>(scratch[i]);
    DoorPrint(chars);
}

// At the right edge: erases the word being typed from the row and gives
// it back with k added, to go on the next row.
std::string ChatWrapWord(const std::string& text, uint8_t k) {
    if (k == ' ') return {};
    auto space = text.rfind(' ');
    if (space == std::string::npos) {
        DoorPrintLn("");
        return std::string(1, static_cast<char>(k));
    }
    DoorPrint(Erasures(static_cast<int>(text.size() - space)));
    return text.substr(space + 1) + static_cast<char>(k);
}

void NewChatLine(Half& half) {
    ++half.Row;
    half.Column = 1;
    if (half.Row > half.LastRow) {
        ChatScrollHalf(half);
        half.Row = half.ScrollTarget;
    }
    DoorGotoXY(half.Column, half.Row);
}

void TypeInHalf(Half& half, uint8_t k) {
    if (k == kDel) k = kBackspace;
    if (k == kCr || (k == ' ' && half.Column == 79)) {
        NewChatLine(half);
    } else if (k == kBackspace) {
        if (half.Column != 1) {
            DoorPrint("\b \b");
            --half.Column;
        }
    } else if (half.Column < 80) {
        DoorPrint(std::string(1, static_cast<char>(k)));
        ++half.Column;
    } else {
        std::string carried = ChatWrapWord(RowText(half.Row), k);
        NewChatLine(half);
        DoorPrint(carried);
        half.Column = static_cast<int>(carried.size()) + 1;
    }
}

void SplitScreenChat() {
    DoorPrint("\f");
    DoorGotoXY(1, 11);
    DoorSetColor(14, 0);
    DoorPrint(std::string(80, kDoubleLine));
    DoorGotoXY(33, 11);
    DoorPrint("[");
    DoorSetColor(10, 0);
    DoorPrint(" Chat Mode ");
    DoorSetColor(14, 0);
    DoorPrint("]");
    DoorGotoXY(1, 1);
    DoorSetColor(15, 0);

    Half sysop{1, 10, 5, 15, 1, 1};
    Half caller{12, 21, 16, 11, 1, 12};
    Side last = Side::Nobody;
    auto takeOver = [&last](Side side, const Half& half) {
        if (last == side) return;
        DoorSetColor(half.Colour, 0);
        DoorGotoXY(half.Column, half.Row);
        last = side;
    };

    for (;;) {
        if (LocalKeyWaiting()) {
            // After a sysop command DoorReadKey waits for the next key from
            // either side; that key counts as the sysop's.
            uint8_t k = DoorReadKey();
            if (k == kFormFeed || k == 0) continue;
            takeOver(Side::Sysop, sysop);
            if (k == kEsc) return;
            TypeInHalf(sysop, k);
        } else if (CallerByteWaiting()) {
            int k = CallerKey();
            if (k < 0 || k == kFormFeed) continue;
            takeOver(Side::Caller, caller);
            TypeInHalf(caller, static_cast<uint8_t>(k)); // the caller's ESC is only shown
        } else {
            // Nothing is due in this chat but the two sides' keys.
            WaitForEitherSide(-1);
        }
    }
}

// Line mode: a character at the right edge carries the word being typed
// over to the next line.
void LineChatPut(uint8_t k) {
    auto& scr = platform::TheScreen();
    std::string key(1, static_cast<char>(k));
    if (scr.WhereX() != 80) {
        DoorPrint(key);
        return;
    }
    std::string text = RowText(scr.CursorScreenRow());
    int space = 0;
    for (int c = 79; c >= 2 && space == 0; --c)
        if (text[c - 1] == ' ') space = c;
    if (space == 0) {
        DoorPrint(key); // the terminal wraps by itself
        return;
    }
    DoorPrint(Erasures(79 - space));
    DoorPrintLn(" ");
    DoorPrint(text.substr(space) + key);
}

// One key of line mode from either side; true when it ends the chat.
bool LineChatKey(uint8_t k, Side from) {
    if (k == 0) return false;
    if (k == kDel) k = kBackspace;
    if (k == kCr) {
        DoorPrintLn("");
        DoorPrintLn("");
    } else if (k == kEsc && from == Side::Sysop) {
        return true;
    } else if (k == ' ' || k == kBackspace) {
        DoorPrint(std::string(1, static_cast<char>(k)));
    } else {
        LineChatPut(k);
    }
    return false;
}

void LineModeChat() {
    DoorPrintLn("");
    DoorPrintLn("Chat mode entered..........");
    DoorPrintLn("");
    for (;;) {
        WatchCarrier();
        if (SecondsSince(DoorState.ChatMark) > 60) {
            DrawStatusLine(StatusRows::Keep);
            DoorState.ChatMark = SecondsOfDay();
        }
        bool typed = false;
        if (LocalKeyWaiting()) {
            typed = true;
            if (LineChatKey(ReadLocalKey(), Side::Sysop)) break;
        }
        if (CallerByteWaiting()) {
            typed = true;
            if (int k = TakeCallerKey(); k >= 0) LineChatKey(static_cast<uint8_t>(k), Side::Caller);
        }
        // The status line's next minute is all that is due.
        if (!typed) WaitForEitherSide(MsUntilSecondsSince(DoorState.ChatMark, 61));
    }
    DoorPrintLn("");
    DoorPrintLn("Chat mode ended..........");
    DoorDelay(1000);
}
} // namespace

ScreenPlace RememberScreenPlace() {
    auto& scr = platform::TheScreen();
    return {scr.WhereX(), scr.WhereY(), DoorForeground(), DoorBackground()};
}

void RepaintSavedScreen(const uint8_t* buffer) {
    uint8_t lastAttr = 0;
    for (int row = 1; row <= 23; ++row) {
        std::string out;
        int lastColumn = row == 23 ? 78 : 80;
        for (int col = 1; col <= lastColumn; ++col) {
            const uint8_t* cell = buffer + (row - 1) * platform::ScreenCols * 2 + (col - 1) * 2;
            if (Session.AnsiEnabled && cell[1] != lastAttr) {
                out += AnsiColorSequence(cell[1]);
                lastAttr = cell[1];
            }
            out += static_cast<char>(cell[0]);
        }
        DoorPrint(out);
    }
}

void RestoreScreens(const ScreenPlace& place, const uint8_t* buffer) {
    DoorSetColor(place.Foreground, place.Background);
    DoorClearScreen();
    RepaintSavedScreen(buffer);
    DoorSetColor(place.Foreground, place.Background);
    DoorPrint(" \b");
    DoorGotoXY(place.Column, place.Row);
}

void ChatMode() {
    ChatActive = true;
    DoorState.ChatMark = SecondsOfDay();
    ScreenPlace place = RememberScreenPlace();
    platform::SaveScreenArea(1, 1, 80, 25, DoorState.ChatScreen.data());
    if (Session.AnsiEnabled || DetectAnsi())
        SplitScreenChat();
    else
        LineModeChat();
    ChatActive = false;
    RestoreScreens(place, DoorState.ChatScreen.data());
}
