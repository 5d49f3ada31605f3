// The title screen, the main, sysop and closing menus and the three
// notices that tell a caller why play is not possible today.
#include <array>
#include <string>

#include "door/output.h"
#include "door/prompt.h"
#include "screens/glyphs.h"
#include "screens/screens.h"
#include "store/store.h"

namespace {
// Menus: margin 20, left field 3, box 23 wide, right field 4 (columns 21
// to 58); the key letter stands in column 31, the label in 35, the "»"
// of the prompt in 34.
constexpr PanelShape kMenu{20, 3, 23, 4};
constexpr int kMenuPromptColumn = 36;

struct MenuEntry {
    char Key;
    const char* Label; // nullptr: a separator line
};

Cells EntryLine(const MenuEntry& e) {
    if (e.Label == nullptr) return Coloured(" " + std::string(21, cp437::Horizontal) + " ", 0, 1);
    Cells c = Coloured(std::string("   ") + e.Key + " ", 15, 1);
    c += Coloured(std::string(1, cp437::Horizontal) + " " + e.Label, 0, 1);
    return c;
}

Cells PromptLine() {
    Cells c = Coloured("      ", 15, 1);
    c += Coloured("\xaf", 9, 1);
    return c;
}

// Draws a menu of the entries and leaves the cursor two columns right of
// the "»", where the caller's key is echoed.
template <std::size_t N> void DrawMenu(const std::array<MenuEntry, N>& entries) {
    ResetScreen();
    DrawPanelRow(kMenu, PanelRow::TopEdge);
    DrawPanelRow(kMenu, PanelRow::FieldRow);
    DrawPanelRow(kMenu, PanelRow::FieldRow);
    DrawPanelRow(kMenu, PanelRow::BoxTop);
    for (const MenuEntry& e : entries)
        DrawPanelRow(kMenu, PanelRow::BoxLine, EntryLine(e));
    DrawPanelRow(kMenu, PanelRow::BoxBottom);
    DrawPanelRow(kMenu, PanelRow::ShadowRow);
    DrawPanelRow(kMenu, PanelRow::FieldRow);
    DrawPanelRow(kMenu, PanelRow::BoxTop);
    DrawPanelRow(kMenu, PanelRow::BoxLine, PromptLine());
    DrawPanelRow(kMenu, PanelRow::BoxBottom);
    DrawPanelRow(kMenu, PanelRow::ShadowRow);
    DrawPanelRow(kMenu, PanelRow::FieldRow);
    DrawPanelRow(kMenu, PanelRow::BottomEdge);
    DoorGotoXY(kMenuPromptColumn, 9 + static_cast<int>(N));
}

// Notices: margin 17, left field 4, box 29 wide, right field 5 (columns
// 18 to 63), from row 3; each line white on blue after its blanks.
struct NoticeLine {
    int Blanks;
    const char* Text;
};

template <std::size_t N> void ShowNotice(const std::array<NoticeLine, N>& lines) {
    constexpr PanelShape kNotice{17, 4, 29, 5};
    ResetScreen();
    DoorPrintLn("\x1b[40m");
    NewLine();
    DrawPanelRow(kNotice, PanelRow::TopEdge);
    DrawPanelRow(kNotice, PanelRow::FieldRow);
    DrawPanelRow(kNotice, PanelRow::BoxTop);
    DrawPanelRow(kNotice, PanelRow::BoxLine, Coloured("", 15, 1));
    for (const NoticeLine& l : lines)
        DrawPanelRow(
            kNotice, PanelRow::BoxLine,
            Coloured(std::string(static_cast<std::size_t>(l.Blanks), ' ') + l.Text, 15, 1));
    DrawPanelRow(kNotice, PanelRow::BoxLine, Coloured("", 15, 1));
    DrawPanelRow(kNotice, PanelRow::BoxBottom);
    DrawPanelRow(kNotice, PanelRow::ShadowRow);
    DrawPanelRow(kNotice, PanelRow::FieldRow);
    DrawPanelRow(kNotice, PanelRow::BottomEdge);
    BlankLines(2);
    PrintRepeated(" ", 32);
    PausePrompt();
}

// The title picture inside the box: 12 rows of 65 cells, box row 1 being
// screen row 4 and box column 1 screen column 7.
constexpr int kTitleRows = 12;
constexpr int kTitleCols = 65;
constexpr int kTitleTop = 4;
constexpr int kTitleLeft = 7;

struct TitleCanvas {
    std::array<Cells, kTitleRows> Rows;
    TitleCanvas() {
        for (auto& r : Rows)
            r.assign(kTitleCols, Cell{' ', Colour(9, 1)});
    }
    // Screen column and row.
    void Put(int col, int row, uint8_t ch, uint8_t attr) {
        int r = row - kTitleTop, c = col - kTitleLeft;
        if (r >= 0 && r < kTitleRows && c >= 0 && c < kTitleCols) Rows[r][c] = {ch, attr};
    }
    void Write(int col, int row, std::string_view text, uint8_t attr) {
        for (char ch : text)
            Put(col++, row, static_cast<uint8_t>(ch), attr);
    }
};

// Large letters, three rows high, of single- and double-line box
// characters.
struct Glyph {
    char Letter;
    const char* Rows[3];
};
constexpr Glyph kGlyphs[] = {
    {'P', {"\xc9\xcd\xbb", "\xcc\xcd\xbc", "\xd0  "}},
    {'I', {"\xcb", "\xba", "\xca"}},
    {'S', {"\xc9\xcd\xcd", "\xc8\xcd\xbb", "\xcd\xcd\xbc"}},
    {'T', {"\xcd\xd1\xcd", " \xb3 ", " \xc1 "}},
    {'A', {"\xc9\xcd\xbb", "\xcc\xcd\xb9", "\xd0 \xd0"}},
    {'C', {"\xc9\xcd\xcd", "\xba  ", "\xc8\xcd\xcd"}},
    {'K', {"\xba\xc9\xbc", "\xcc\xb9 ", "\xba\xc8\xbb"}},
};

void BigWord(TitleCanvas& canvas, int col, int row, std::string_view word) {
    for (char letter : word) {
        for (const Glyph& g : kGlyphs) {
            if (g.Letter != letter) continue;
            int width = static_cast<int>(std::string_view(g.Rows[0]).size());
            for (int r = 0; r < 3; ++r)
                canvas.Write(col, row + r, g.Rows[r], Colour(9, 1));
            col += width + 1;
        }
    }
}

// A die of one or two pips: a box 9 columns inside and three rows high,
// light cyan on cyan, with black pips and a dark grey shadow down its
// right side.
void Die(TitleCanvas& canvas, int col, int row, int pips) {
    const uint8_t face = Colour(11, 3), pip = Colour(0, 3), shadow = Colour(8, 1);
    using namespace cp437;
    const std::string rule(9, Horizontal), inside(9, ' ');
    canvas.Write(col, row, TopLeft + rule + TopRight, face);
    for (int r = 1; r <= 3; ++r)
        canvas.Write(col, row + r, Vertical + inside + Vertical, face);
    canvas.Write(col, row + 4, BottomLeft + rule + BottomRight, face);
    for (int r = 1; r <= 4; ++r)
        canvas.Put(col + 11, row + r, static_cast<uint8_t>(FullBlock), shadow);
    if (pips == 2) {
        canvas.Put(col + 2, row + 1, 0xFE, pip);
        canvas.Put(col + 8, row + 3, 0xFE, pip);
    } else {
        canvas.Put(col + 5, row + 2, 0xFE, pip);
    }
}
} // namespace

void DrawTitleScreen() {
    constexpr PanelShape kTitle{0, 2, 65, 4, 1};
    TitleCanvas canvas;
    BigWord(canvas, 8, 5, "PIP");
    BigWord(canvas, 16, 8, "ST");
    BigWord(canvas, 26, 11, "ACK");
    Die(canvas, 25, 5, 2);
    Die(canvas, 45, 8, 1);
    const std::string credit = "by Larkspire Software";
    canvas.Write(71 - static_cast<int>(credit.size()), 15, credit, Colour(0, 1));

    ResetScreen();
    DrawPanelRow(kTitle, PanelRow::TopEdge);
    DrawPanelRow(kTitle, PanelRow::FieldRow);
    DrawPanelRow(kTitle, PanelRow::BoxTop);
    for (const Cells& row : canvas.Rows)
        DrawPanelRow(kTitle, PanelRow::BoxLine, row);
    DrawPanelRow(kTitle, PanelRow::BoxBottom);
    DrawPanelRow(kTitle, PanelRow::ShadowRow);
    DrawPanelRow(kTitle, PanelRow::FieldRow);
    DrawPanelRow(kTitle, PanelRow::BottomEdge);
    DoorSetColor(0, 1);
    DoorGotoXY(8, 4);
    DoorPrint("Larkspire's");
    DoorGotoXY(21, 13);
    DoorPrint(ProgramVersion);
    DoorGotoXY(33, 22);
    PausePrompt();
}

void DrawMainMenu(bool sysopAccess, bool league) {
    if (league) {
        DrawMenu(std::array<MenuEntry, 7>{{
            {'P', "Play Pipstack"},
            {'H', "HighScores"},
            {'L', "League Standings"},
            {'I', "Instructions"},
            {'S', sysopAccess ? "Sysop Menu" : nullptr},
            {'Y', "Your Info"},
            {'Q', "Quit Pipstack"},
        }});
        return;
    }
    const std::array<MenuEntry, 6> entries{{
        {'P', "Play Pipstack"},
        {'H', "HighScores"},
        {'I', "Instructions"},
        {'S', sysopAccess ? "Sysop Menu" : nullptr},
        {'Y', "Your Info"},
        {'Q', "Quit Pipstack"},
    }};
    DrawMenu(entries);
}

void DrawSysopMenu() {
    DrawMenu(std::array<MenuEntry, 4>{{
        {'T', "Turns Per Day"},
        {'B', "Toggle Bells"},
        {'S', "Seclevel"},
        {'Q', "Quit to Main"},
    }});
}

void DrawClosingMenu() {
    DrawMenu(std::array<MenuEntry, 3>{{
        {'H', "HighScores"},
        {'Y', "Your Info"},
        {'Q', "Quit to BBS"},
    }});
}

void ShowOutOfPoints() {
    ShowNotice(std::array<NoticeLine, 2>{{
        {4, "You're out of points,"},
        {1, "please play again tomorrow."},
    }});
}

void ShowOutOfTurns() {
    ShowNotice(std::array<NoticeLine, 3>{{
        {4, "You've played all of"},
        {4, "your rolls for today,"},
        {1, "please play again tomorrow."},
    }});
}

void ShowPlayerFileFull(std::string_view text) {
    NewLine();
    DoorSetColor(14, 0);
    DoorPrintLn(text);
    DoorPrintLn("Please tell the sysop.");
}

void ShowOutOfTime() {
    ShowNotice(std::array<NoticeLine, 3>{{
        {5, "You're out of time"},
        {4, "remaining for today,"},
        {1, "please play again tomorrow."},
    }});
}
