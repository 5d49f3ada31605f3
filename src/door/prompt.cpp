/*
 * Builds the caller's prompts and small output helpers on top of DoorPrint, DoorPrintLn and
 * DoorReadKey, so every character reaches both screens through the output layer. The pause prompt
 * notes the local cursor first, draws its mark, goes back there and erases the mark with blanks
 * after a key. Line input and hot keys loop on DoorReadKey until an accepted key comes.
 */
#include "door/prompt.h"

#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/screen.h"

namespace {
// The longest text one output helper writes.
constexpr std::size_t kMaxText = 255;

// Whole copies are appended until count is reached or the cap is passed, then the result is
// trimmed: "ab" 200 times stops after 128 copies at 256 bytes and is cut to 255; a count of zero
// or less gives an empty text.
std::string Repeated(std::string_view text, int count) {
    std::string s;
    for (int i = 0; i < count && s.size() < kMaxText; ++i)
        s += text;
    if (s.size() > kMaxText) s.resize(kMaxText);
    return s;
}
} // namespace

void NewLine() {
    DoorPrintLn("");
}

void BlankLines(int count) {
    for (int i = 0; i < count; ++i)
        NewLine();
}

void PrintRepeated(std::string_view text, int count) {
    DoorPrint(Repeated(text, count));
}

void PrintLnRepeated(std::string_view text, int count) {
    DoorPrintLn(Repeated(text, count));
}

void ResetScreen() {
    DoorSetColor(15, 0);
    DoorClearScreen();
}

void PausePrompt() {
    auto& scr = platform::TheScreen();
    // Taken from the local screen before the prompt is drawn, so DoorGotoXY can put the cursor
    // back at the prompt's start (only with ANSI on).
    int col = scr.WhereX(), row = scr.WhereY();
    if (Session.AnsiEnabled) {
        DoorSetColor(4, 0);
        DoorPrint("[");
        DoorSetColor(15, 0);
        DoorPrint("\xfe");
        DoorSetColor(4, 0);
        DoorPrint("] ");
        DoorSetColor(1, 0);
        DoorPrint("PAUSE");
        DoorSetColor(4, 0);
        DoorPrint(" [");
        DoorSetColor(15, 0);
        DoorPrint("\xfe");
        DoorSetColor(4, 0);
        DoorPrint("]");
    } else {
        DoorPrint("[\xfe] PAUSE [\xfe]");
    }
    // Black on black, so the 13 blanks that erase the 13-character prompt leave nothing visible.
    DoorSetColor(0, 0);
    DoorGotoXY(col, row);
    DoorReadKey();
    PrintLnRepeated(" ", 13);
    DoorSetColor(15, 0);
}

void InputLine(std::string& text, int maximum) {
    text.clear();
    for (;;) {
        uint8_t k = DoorReadKey();
        // Enter (13) or Ctrl-N (14) ends the line; control keys not handled below are ignored.
        if (k == 13 || k == 14) break;
        if (k >= 32 && k <= 126) {
            // Characters beyond maximum are dropped without echo; a maximum of zero or less
            // accepts none.
            if (static_cast<int>(text.size()) < maximum) {
                text += static_cast<char>(k);
                DoorPrint(std::string(1, static_cast<char>(k)));
            }
        } else if (k == 8 || k == 127) { // DEL: the Backspace of most terminals
            if (!text.empty()) {
                // Backspace, blank, backspace erases the last echoed character on both screens.
                DoorPrint("\b \b");
                text.pop_back();
            }
        } else if (k == 21 || k == 24) {
            while (!text.empty()) {
                DoorPrint("\b \b");
                text.pop_back();
            }
        }
    }
    NewLine();
}

uint8_t GetHotkey(std::string_view allowed) {
    for (;;) {
        uint8_t k = DoorReadKey();
        // Only ASCII lower case is raised, so letters in allowed must be capitals to match; any
        // other key is ignored and the wait goes on.
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
        if (allowed.find(static_cast<char>(k)) != std::string_view::npos) return k;
    }
}
