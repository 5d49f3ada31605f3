// The game screen: the fixed picture, the die boxes, the totals, the
// message line, the status rows and the time bar.
#include <array>
#include <string>
#include <string_view>

#include "door/output.h"
#include "door/prompt.h"
#include "door/time_keeping.h"
#include "screens/game_screen.h"
#include "screens/glyphs.h"
#include "store/store.h"
#include "util/dates.h"
#include "util/helpers.h"

namespace {

using namespace cp437;

// Pips of each face (0 = empty box), one mask per interior row; bit k-1
// stands for interior column k.
constexpr uint16_t Col(int k) {
    // Maps interior column k (1 to 9) to bit k-1, so Col(5) is 1 << 4 = 16; all nine columns fit
    // in the 16-bit mask.
    return static_cast<uint16_t>(1u << (k - 1));
}
// Indexed by face, with each of the three masks covering one interior row; face 3, for example,
// sets column 2 in the top row, column 5 in the middle row and column 8 in the bottom row.
constexpr std::array<std::array<uint16_t, 3>, 7> PipRows{{
    {0, 0, 0},
    {0, Col(5), 0},
    {Col(2), 0, Col(7)},
    {Col(2), Col(5), Col(8)},
    {Col(2) | Col(8), 0, Col(2) | Col(8)},
    {Col(2) | Col(8), Col(5), Col(2) | Col(8)},
    {Col(2) | Col(8), Col(2) | Col(8), Col(2) | Col(8)},
}};

// Wide enough to wipe out a longer earlier total before the new one is printed.
constexpr int TotalsBlank = 40;
// Totals start two columns after the ":" of their labels: "Computer's Dice " is 16 cells from
// column 3, so the ":" lands on column 19 and the total on 21; "Your Dice " is 10 cells, so the
// ":" lands on 13 and the total on 15.
constexpr int ComputerTotalColumn = 21, ComputerTotalRow = 1;
constexpr int PlayerTotalColumn = 15, PlayerTotalRow = 7;

void Put(int foreground, int background, std::string_view text) {
    DoorSetColor(foreground, background);
    DoorPrint(text);
}

void PutAt(int column, int row, int foreground, std::string_view text) {
    DoorGotoXY(column, row);
    Put(foreground, 0, text);
}

// The right-hand edge of the final cell, joined to the dark part when it
// shares its colour.
void PutDarkPart(std::string text, int edgeColour) {
    // With edge colour 0, the black right half of the RightHalf cell matches the dark part, so one
    // call prints both; any other colour needs a second call for that cell alone.
    if (edgeColour == 0) {
        Put(0, 3, text + RightHalf);
    } else {
        Put(0, 3, text);
        Put(edgeColour, 3, std::string(1, RightHalf));
    }
}

// One die box with its top-left cell at column, row. The fixed screen
// draws its empty boxes with a dark grey right-hand edge; the dice drawn
// later have a black one.
void DrawBox(int face, int column, int row, int edgeColour) {
    // Any face outside 1..6 uses row 0 and draws an empty box instead of indexing past the table.
    const auto& pips = PipRows[(face >= 1 && face <= 6) ? face : 0];

    DoorGotoXY(column, row);
    // Each box row is 13 cells (half block, corner, nine rules, corner, half block), which matches
    // the 13-column spacing of DieColumn. The left and top edges are light cyan, and the right and
    // bottom edges go through PutDarkPart in black, which gives the box a raised look.
    Put(11, 3, std::string{LeftHalf, TopLeft} + std::string(9, Horizontal));
    PutDarkPart(std::string(1, TopRight), edgeColour);
    // Reset after every row so that later output does not inherit the cyan background.
    DoorSetColor(15, 0);

    for (int i = 0; i < 3; ++i) {
        std::string interior(9, ' ');
        // Everything up to the first pip is printed light-on-cyan, and everything from it onward
        // is printed in black, which colours the pips. For example, the middle row of face 3 has
        // its first pip at index 4, so four blanks are light and "■    │" is dark. With no pip,
        // firstPip stays 9 and the whole row is light except the right edge.
        int firstPip = 9;
        for (int k = 1; k <= 9; ++k) {
            if (pips[i] & Col(k)) {
                interior[k - 1] = Pip;
                // The scan goes upward, so only the leftmost pip sets firstPip.
                if (firstPip == 9) firstPip = k - 1;
            }
        }
        DoorGotoXY(column, row + 1 + i);
        Put(11, 3, std::string{LeftHalf, Vertical} + interior.substr(0, firstPip));
        PutDarkPart(interior.substr(firstPip) + Vertical, edgeColour);
        DoorSetColor(15, 0);
    }

    DoorGotoXY(column, row + 4);
    Put(11, 3, std::string{LeftHalf, BottomLeft});
    PutDarkPart(std::string(9, Horizontal) + BottomRight, edgeColour);
    DoorSetColor(15, 0);
}

// Leaves the cursor just after the printed number.
void ShowTotal(int column, int row, int total) {
    DoorGotoXY(column, row);
    DoorSetColor(9, 0);
    PrintRepeated(" ", TotalsBlank);
    DoorGotoXY(column, row);
    DoorPrint(IntToText(total));
}

std::string CountText(int32_t n) {
    std::string s = IntToText(n);
    AddCommas(s);
    return s;
}

// label ": " value, ending at column 78.
void PutRightAligned(int row, std::string_view label, const std::string& value) {
    // Example: a label of 8 cells and a value of 5 give a length of 15, so the text starts at
    // column 64 and ends at 78.
    int length = static_cast<int>(label.size() + 2 + value.size());
    DoorGotoXY(79 - length, row);
    Put(3, 0, label);
    Put(15, 0, ": ");
    Put(11, 0, value);
}

} // namespace

void DrawDieFace(int face, int column, int row) {
    DrawBox(face, column, row, 0);
}

void DrawGameScreen() {
    ResetScreen();
    PutAt(3, 1, 14, "Computer's Dice ");
    Put(15, 0, ":");
    for (int p = 1; p <= 6; ++p)
        DrawBox(0, DieColumn(p), ComputerDiceRow, 8);
    PutAt(3, 7, 14, "Your Dice ");
    Put(15, 0, ":");
    for (int p = 1; p <= 6; ++p)
        DrawBox(0, DieColumn(p), PlayerDiceRow, 8);

    // Each caption is 1 + 4 + 2 + 5 + 1 = 13 cells, the width of the box above it.
    for (int p = 1; p <= 6; ++p) {
        DoorGotoXY(DieColumn(p), 13);
        Put(12, 4, std::string(1, LeftHalf) + "    ");
        Put(15, 4, "#" + IntToText(p) + "     ");
        Put(8, 4, std::string(1, RightHalf));
    }

    PutAt(2, 14, 3, "Total Score ");
    Put(15, 0, ":");

    const std::string rule(62, Horizontal);
    PutAt(1, 15, 3, TopLeft + rule + TopRight);
    for (int row = 16; row <= 19; ++row) {
        PutAt(1, row, 3, std::string(1, Vertical));
        PutAt(64, row, 3, std::string(1, Vertical));
    }
    // Drawn after the side loop, so this line overwrites the verticals that loop put on row 17;
    // row 16, between top and tee, is the message line.
    PutAt(1, 17, 3, TeeRight + rule + TeeLeft);
    PutAt(1, 20, 3, BottomLeft + rule + BottomRight);

    // The keys: the key in yellow, a white "»" and the label, three
    // columns apart.
    const struct {
        int KeyColumn, ChevronColumn, Row;
        const char *Key, *Label;
    } keys[] = {
        {9, 18, 18, "[ENTER]", "Roll Die"},
        {39, 42, 18, "Q", "Quit Game"},
        {15, 18, 19, "R", "Redraw Screen"},
        {39, 42, 19, "?", "Help Me!"},
    };
    for (const auto& k : keys) {
        PutAt(k.KeyColumn, k.Row, 14, k.Key);
        PutAt(k.ChevronColumn, k.Row, 15, std::string(1, Chevron));
        PutAt(k.ChevronColumn + 3, k.Row, 3, k.Label);
    }

    // The rolled die sits right of the frame at column 67 (rows 15 to 19), with its 13-cell
    // caption below it on row 20.
    DrawBox(0, RolledDieColumn, RolledDieRow, 8);
    DoorGotoXY(RolledDieColumn, 20);
    Put(12, 4, std::string(1, LeftHalf) + " ");
    Put(15, 4, "Roll Dice ");
    Put(8, 4, std::string(1, RightHalf));

    DoorSetColor(7, 0);
    DoorGotoXY(1, 20);
}

void DrawAllDice(const GameView& game, const StoreVisit& store, DiceRedraw what) {
    const bool full = what == DiceRedraw::WholeScreen;
    if (full) {
        DrawGameScreen();
        DrawStatusArea(game, store);
    }
    // Slots outside 1..6 (0 means not dealt) are skipped: after a full redraw they keep the empty
    // grey-edged box, and in DiceOnly mode they keep whatever was already drawn.
    for (int p = 1; p <= 6; ++p) {
        int computer = game.ComputerDice[p - 1];
        int player = game.PlayerDice[p - 1];
        if (computer >= 1 && computer <= 6) DrawDieFace(computer, DieColumn(p), ComputerDiceRow);
        if (player >= 1 && player <= 6) DrawDieFace(player, DieColumn(p), PlayerDiceRow);
    }
    if (full) {
        ShowPlayerTotal(game.PlayerTotal);
        ShowComputerTotal(game.ComputerTotal);
        ClearMessageLine();
    }
}

// Redrawn with edge colour 0, so the blank boxes get a black right edge, unlike the grey edge from
// DrawGameScreen.
void BlankAllDice() {
    DoorGotoXY(ComputerTotalColumn, ComputerTotalRow);
    DoorSetColor(9, 0);
    PrintRepeated(" ", TotalsBlank);
    for (int p = 1; p <= 6; ++p)
        DrawDieFace(0, DieColumn(p), ComputerDiceRow);
    DoorGotoXY(PlayerTotalColumn, PlayerTotalRow);
    DoorSetColor(9, 0);
    PrintRepeated(" ", TotalsBlank);
    for (int p = 1; p <= 6; ++p)
        DrawDieFace(0, DieColumn(p), PlayerDiceRow);
    DrawDieFace(0, RolledDieColumn, RolledDieRow);
}

void ShowComputerTotal(int total) {
    ShowTotal(ComputerTotalColumn, ComputerTotalRow, total);
}

void ShowPlayerTotal(int total) {
    ShowTotal(PlayerTotalColumn, PlayerTotalRow, total);
}

void ClearMessageLine() {
    DoorGotoXY(4, 16);
    DoorSetColor(9, 0);
    PrintRepeated(" ", 60);
    // Returning to column 4 puts the cursor where the next message should start.
    DoorGotoXY(4, 16);
}

void DrawStatusArea(const GameView& game, const StoreVisit& store) {
    const PlayerRecord& player = store.Player;
    DoorSetColor(11, 0);
    // "Total Score " runs from column 2, so its ":" lands on column 14 and the balance on 16; the
    // 63 blanks clear columns 16 to 78.
    DoorGotoXY(16, 14);
    PrintRepeated(" ", 63);
    DoorGotoXY(16, 14);
    DoorPrint(PointsText(player.TotalScore));
    PutRightAligned(14, "Current Bet ", PointsText(game.CurrentBet));

    DoorGotoXY(1, 21);
    PrintRepeated(" ", 79);
    DoorGotoXY(2, 21);
    Put(3, 0, "Turn ");
    Put(11, 0, CountText(player.TurnsUsedToday));
    Put(3, 0, " of ");
    Put(11, 0, CountText(player.TurnsAllowedToday));

    const std::string today = PointsText(player.TodayScore);
    int length = static_cast<int>(std::string_view("Today's Score : ").size() + today.size());
    // Centred on column 39 with integer division: a 3-cell score gives 16 + 3 = 19, and 19 / 2 =
    // 9, so the text starts at column 30.
    DoorGotoXY(39 - length / 2, 21);
    Put(3, 0, "Today's Score ");
    Put(15, 0, ": ");
    Put(11, 0, today);

    PutRightAligned(21, "Jackpot ", PointsText(store.Stats.Jackpot));
}

void DrawTimeBar(const PlayerRecord& player) {
    const int minutes = TimeLeft();
    DoorGotoXY(2, 23);
    DoorSetColor(12, 4);
    PrintRepeated(" ", 78);

    // The 12-cell label moves left as the minutes gain digits, so that the number ends on column
    // 78: 66 + 12 = 78 for one digit, 77 for two, 76 for three.
    const int labelColumn = minutes < 10 ? 66 : minutes < 100 ? 65 : 64;
    DoorGotoXY(labelColumn, 23);
    Put(0, 4, "Time Left = ");

    const std::string when = DateTimeText();
    DoorGotoXY(39 - static_cast<int>(when.size()) / 2, 23);
    Put(12, 4, when);

    DoorGotoXY(4, 23);
    Put(15, 4, player.PlayerName.Str());

    DoorGotoXY(labelColumn + 12, 23);
    Put(15, 4, IntToText(minutes));
}
