// The local screen's output: the ANSI interpreter, plain local text, the
// attribute in force and the cursor's shape.
#include "door/local.h"

#include "door/state.h"
#include "platform/screen.h"

namespace {
LocalOutputState& Out() {
    return DoorState.Output;
}

// ANSI colour numbers run black, red, green, yellow, blue, magenta, cyan, white; PC attributes put
// blue in bit 0 and red in bit 2, so ANSI red (31) maps to 4.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

platform::LocalScreen& Scr() {
    return platform::TheScreen();
}

void Plain(uint8_t c) {
    Scr().PutChar(c, Out().Attr);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits from the front of s (0 when empty) and removes it.
int TakeNumber(std::string& s) {
    std::size_t i = 0;
    long v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        if (v < 100000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    s.erase(0, i);
    return static_cast<int>(v);
}

void MoveBy(int dc, int dr) {
    Scr().GotoXY(Scr().WhereX() + dc, Scr().WhereY() + dr);
}

// Parameters other than 0, 1, 5, 30-37 and 40-47 are ignored. For example, 44 puts kAnsiToPc[4] =
// 1 into bits 4-6, giving background 0x10, and keeps the foreground.
void ApplyAttribute(int p) {
    if (p == 0)
        Out().Attr = 7;
    else if (p == 1)
        Out().Attr |= 0x08;
    else if (p == 5)
        Out().Attr |= 0x80;
    else if (p >= 30 && p <= 37)
        Out().Attr = static_cast<uint8_t>((Out().Attr & ~0x07) | kAnsiToPc[p - 30]);
    else if (p >= 40 && p <= 47)
        Out().Attr = static_cast<uint8_t>((Out().Attr & ~0x70) | (kAnsiToPc[p - 40] << 4));
}

// Back to plain text; the sequence collected is dropped.
void EndEscape() {
    Out().Escape.clear();
    Out().State = AnsiState::Text;
}

// Carries out "ESC [ parameters f".
void EndSequence(char f) {
    // Escape holds ESC, '[' and the parameters, so dropping two bytes leaves the parameters.
    // Appending the final byte gives TakeNumber a non-digit to stop at. "5;10H" moves to column
    // 10, row 5; "5H" to column 1, row 5; "5;H" does not move.
    std::string s = Out().Escape.substr(2);
    s += f;
    EndEscape();
    switch (f) {
    case 'A': MoveBy(0, -TakeNumber(s)); break;
    case 'B': MoveBy(0, TakeNumber(s)); break;
    case 'C': MoveBy(TakeNumber(s), 0); break;
    case 'D': MoveBy(-TakeNumber(s), 0); break;
    case 'H':
    case 'F': {
        int row = TakeNumber(s);
        if (!s.empty() && s[0] == ';') {
            s.erase(0, 1);
            if (!s.empty() && IsDigit(s[0])) Scr().GotoXY(TakeNumber(s), row);
        } else {
            Scr().GotoXY(1, row);
        }
        break;
    }
    case 'J':
        // Only a parameter of 2 clears; any other J is ignored.
        if (TakeNumber(s) == 2) Scr().ClearWindow(Out().Attr);
        break;
    case 'm':
        // Each ';'-separated parameter applies in turn, so "1;31" makes the text bright, then red.
        for (;;) {
            ApplyAttribute(TakeNumber(s));
            if (!s.empty() && s[0] == ';')
                s.erase(0, 1);
            else
                break;
        }
        break;
    default: break;
    }
}
} // namespace

uint8_t CurrentAttr() {
    return Out().Attr;
}

void SetCurrentAttr(uint8_t attr) {
    Out().Attr = attr;
}

void LocalAnsiChar(uint8_t c) {
    LocalOutputState& out = Out();
    // ESC moves to Escape, '[' to CsiFirst, and a digit to CsiParams. Any byte that is not a digit
    // or ';' ends the sequence as its final byte.
    switch (out.State) {
    case AnsiState::Text:
        switch (c) {
        case 0: return;
        case 8:
        case 127:
            // At column 1 a backspace does nothing rather than wrap to the row above.
            if (Scr().WhereX() != 1) {
                Plain(8);
                Plain(' ');
                Plain(8);
            }
            return;
        case 9:
            // The do-while always writes at least one space. From column 1 it writes 8 spaces,
            // stopping at column 9.
            do
                Plain(' ');
            while ((Scr().WhereX() - 1) % 8 != 0);
            return;
        case 12: Scr().ClearWindow(out.Attr); return;
        case 27:
            out.Escape.assign(1, '\x1b');
            out.State = AnsiState::Escape;
            return;
        default: Plain(c); return;
        }
    case AnsiState::Escape:
        if (c == '[') {
            out.Escape += '[';
            out.State = AnsiState::CsiFirst;
        } else if (c == 27) {
            Plain(27); // the new ESC starts a sequence in its turn
        } else {
            Plain(27);
            Plain(c);
            EndEscape();
        }
        return;
    case AnsiState::CsiFirst:
        // Cleared first; a leading digit rebuilds the buffer below, and any other unlisted byte is
        // swallowed.
        EndEscape();
        switch (c) {
        case 's':
            out.SavedRow = Scr().WhereY();
            out.SavedCol = Scr().WhereX();
            break;
        case 'u': Scr().GotoXY(out.SavedCol, out.SavedRow); break;
        case 'K': Scr().ClearToEol(out.Attr); break;
        case 'H':
        case 'F': Scr().GotoXY(1, 1); break;
        case 'A': MoveBy(0, -1); break;
        case 'B': MoveBy(0, 1); break;
        case 'C': MoveBy(1, 0); break;
        case 'D': MoveBy(-1, 0); break;
        default:
            if (IsDigit(static_cast<char>(c))) {
                out.Escape = std::string("\x1b[") + static_cast<char>(c);
                out.State = AnsiState::CsiParams;
            }
            break;
        }
        return;
    case AnsiState::CsiParams:
        if (IsDigit(static_cast<char>(c)) || c == ';') {
            // Past 255 bytes further parameters are dropped, but the sequence still ends at its
            // final byte.
            if (out.Escape.size() < 255) out.Escape += static_cast<char>(c);
            return;
        }
        EndSequence(static_cast<char>(c));
        return;
    }
}

namespace {
// The cursor shape to show again: the one found the first time.
uint16_t ShownShape() {
    // HideCursor reads the shape before replacing it, so ShowCursor restores the shape from before
    // the first hide, not 0x2000.
    if (!Out().ShapeKnown) {
        Out().Shape = Scr().CursorShape();
        Out().ShapeKnown = true;
    }
    return Out().Shape;
}
} // namespace

void HideCursor() {
    ShownShape();
    Scr().SetCursorShape(0x2000);
}

void ShowCursor() {
    Scr().SetCursorShape(ShownShape());
}

void LocalWrite(std::string_view text) {
    for (char c : text)
        Plain(static_cast<uint8_t>(c));
}

void LocalWriteLn(std::string_view text) {
    LocalWrite(text);
    Plain(13);
    Plain(10);
}
