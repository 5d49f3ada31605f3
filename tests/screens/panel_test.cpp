/*
 * Tests for the panel drawer, which frames screens in rows of fixed types set by a PanelShape (a
 * margin and three widths) and a PanelRow type. PanelPieces returns a row as the strings that go
 * out on the line. DrawPanelRow and the menu, title and notice screens put the rows on the screen,
 * where Span, Text and Attr read them back. A row may go out in two pieces: when forced with
 * PanelSplit::At, or when a single piece would pass 255 bytes. The tests compare Snapshot pictures
 * (cells and cursor) to show that a split row looks exactly like the whole one.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "door/output.h"
#include "door/prompt.h"
#include "platform/screen.h"
#include "screens/screens.h"
#include "screens/screens_fixture.h"
#include "store/store.h"

namespace {

using screenstest::ScreensTest;
using screenstest::Snapshot;

// Builds a run of n copies of c. A negative n is converted to a huge size_t, so callers must pass
// n of 0 or more.
std::string Rep(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// The block and line characters the panel's edges are built from, named so expected rows can be
// composed with Rep.
const char kFull = '\xdb', kUpper = '\xdf', kRight = '\xde', kLeft = '\xdd', kCross = '\xce',
           kDash = '\xc4';

class PanelTest : public ScreensTest {};

// The sysop menu (margin 20, a 3, n 23, b 4: columns 21 to 58) shows every
// row type of the panel.
TEST_F(PanelTest, MenuPanelRowsOnScreen) {
    // The sysop menu has every row type, so one drawing covers the field rows, box tops, box
    // lines, box bottoms, shadow rows and both edges.
    DrawSysopMenu();
    // Top edge and bottom edge.
    EXPECT_TRUE(Span(21, 1, kFull + Rep(kUpper, 36) + kFull, 0x19));
    EXPECT_TRUE(Span(21, 17, Rep(kUpper, 38), 0x19));
    // The cells just outside columns 21 to 58 stay blank, so the frame is exactly 38 cells wide.
    EXPECT_EQ(Text(20, 1, 1), " ");
    EXPECT_EQ(Text(59, 1, 1), " ");
    // Field rows.
    for (int row : {2, 3, 11, 16}) {
        // A field row is the kFull and kRight edge, then a fill of 34 kCross cells in columns 23
        // to 56, then kLeft and kFull at columns 57 and 58.
        EXPECT_TRUE(Span(21, row, std::string{kFull, kRight}, 0x19)) << row;
        EXPECT_TRUE(Span(23, row, Rep(kCross, 34), 0x09)) << row;
        EXPECT_TRUE(Span(57, row, std::string{kLeft, kFull}, 0x19)) << row;
    }
    // Box tops (entries and prompt).
    for (int row : {4, 12}) {
        EXPECT_TRUE(Span(23, row, Rep(kCross, 3), 0x09)) << row;
        // A box top's corner and dashes are lit (0x19), but its right corner at column 51 is dark
        // (0x10). Column 52 is the box's dark right edge (0x18) on every box row.
        EXPECT_TRUE(Span(26, row, std::string{kLeft, '\xda'} + Rep(kDash, 23), 0x19)) << row;
        EXPECT_TRUE(Span(51, row, "\xbf", 0x10)) << row;
        EXPECT_TRUE(Span(52, row, std::string{kRight}, 0x18)) << row;
        EXPECT_TRUE(Span(53, row, Rep(kCross, 4), 0x09)) << row;
        EXPECT_TRUE(Span(57, row, std::string{kLeft, kFull}, 0x19)) << row;
    }
    // Box lines: frame around the content.
    for (int row : {5, 8, 13}) {
        EXPECT_TRUE(Span(26, row, std::string{kLeft, '\xb3'}, 0x19)) << row;
        EXPECT_TRUE(Span(51, row, "\xb3", 0x10)) << row;
        EXPECT_TRUE(Span(52, row, std::string{kRight}, 0x18)) << row;
        // The two kCross cells at columns 53 and 54 in 0x01 stand beside the box. Together with
        // the 0x01 run on the shadow row they form a shadow offset right and down.
        EXPECT_TRUE(Span(53, row, Rep(kCross, 2), 0x01)) << row;
        EXPECT_TRUE(Span(55, row, Rep(kCross, 2), 0x09)) << row;
    }
    // Box bottoms: lit corner left, dark edge.
    for (int row : {9, 14}) {
        EXPECT_TRUE(Span(26, row, std::string{kLeft, '\xc0'}, 0x19)) << row;
        EXPECT_TRUE(Span(28, row, Rep(kDash, 23) + "\xd9", 0x10)) << row;
        EXPECT_TRUE(Span(52, row, std::string{kRight}, 0x18)) << row;
        EXPECT_TRUE(Span(53, row, Rep(kCross, 2), 0x01)) << row;
    }
    // Shadow rows under each box.
    for (int row : {10, 15}) {
        EXPECT_TRUE(Span(23, row, Rep(kCross, 5), 0x09)) << row;
        EXPECT_TRUE(Span(28, row, Rep(kCross, 27), 0x01)) << row;
        EXPECT_TRUE(Span(55, row, Rep(kCross, 2), 0x09)) << row;
    }
}

TEST_F(PanelTest, RowBytesStartWithTheMarginAndEndOnBlack) {
    const PanelShape menu{20, 3, 23, 4};
    for (PanelRow type : {PanelRow::TopEdge, PanelRow::FieldRow, PanelRow::BoxTop,
                          PanelRow::BoxLine, PanelRow::BoxBottom, PanelRow::ShadowRow}) {
        // Rows with no content come out as one piece. Each piece starts with a cursor-forward of
        // the margin (ESC[20C for margin 20) and ends by setting a black background.
        auto pieces = PanelPieces(menu, type);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].rfind("\x1b[20C", 0), 0u);
        EXPECT_EQ(pieces[0].substr(pieces[0].size() - 5), "\x1b[40m");
    }
    auto bottom = PanelPieces(menu, PanelRow::BottomEdge);
    // The bottom edge also resets attributes and moves the cursor 255 columns left, which takes it
    // to the row's start.
    EXPECT_EQ(bottom[0].substr(bottom[0].size() - 10), "\x1b[0m\x1b[255D");
    // No cursor-forward at margin 0.
    EXPECT_EQ(PanelPieces(PanelShape{0, 2, 65, 4}, PanelRow::TopEdge)[0].rfind("\x1b[0;", 0), 0u);
}

struct MainMenuCase {
    bool sysop;
    const char* row8; // the fourth entry's content, columns 28 to 50
    uint8_t attr8;    // colour of column 33
};

TEST_F(PanelTest, MainMenuWithAndWithoutSysopEntry) {
    // In both cases the fourth entry's row is checked as plain text. Without the sysop entry, that
    // row becomes a blank, 21 dashes and a blank.
    const MainMenuCase cases[] = {
        {true, "   S \xc4 Sysop Menu      ", 0x10},
        {false,
         " "
         "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
         " ",
         0x10},
    };
    const char* keys = "PHISYQ";
    const char* labels[] = {"Play Pipstack", "HighScores", "Instructions",
                            nullptr,         "Your Info",  "Quit Pipstack"};
    for (const auto& c : cases) {
        DrawMainMenu(c.sysop);
        for (int i = 0; i < 6; ++i) {
            // The fourth entry is skipped here because its text depends on the case and is checked
            // through row8.
            if (labels[i] == nullptr) continue;
            EXPECT_TRUE(Span(31, 5 + i, std::string(1, keys[i]), 0x1F)) << i;
            EXPECT_TRUE(Span(33, 5 + i, std::string("\xc4 ") + labels[i], 0x10)) << i;
        }
        EXPECT_EQ(Text(28, 8, 23), c.row8);
        EXPECT_EQ(Attr(33, 8), c.attr8);
        EXPECT_TRUE(Span(34, 15, "\xaf", 0x19));
        // After drawing, the cursor waits at column 36 of row 15, two cells right of the prompt
        // mark at column 34.
        EXPECT_EQ(platform::TheScreen().WhereX(), 36);
        EXPECT_EQ(platform::TheScreen().WhereY(), 15);
        EXPECT_TRUE(Span(21, 19, Rep(kUpper, 38), 0x19)) << "bottom edge";
    }
}

struct MenuCase {
    const char* name;
    void (*draw)();
    int promptRow;
};

TEST_F(PanelTest, MenusLeaveTheCursorTwoRightOfThePromptMark) {
    const MenuCase cases[] = {
        {"main", [] { DrawMainMenu(false); }, 15}, {"sysop", DrawSysopMenu, 13}, {"closing", DrawClosingMenu, 12}};
    for (const auto& c : cases) {
        c.draw();
        EXPECT_EQ(Text(34, c.promptRow, 1), "\xaf") << c.name;
        EXPECT_EQ(platform::TheScreen().WhereX(), 36) << c.name;
        EXPECT_EQ(platform::TheScreen().WhereY(), c.promptRow) << c.name;
        // Printing after the menu lands in the waiting cursor cell. Foreground 15 on background 1
        // gives attribute 0x1F at column 36, and column 35 stays blank.
        DoorSetColor(15, 1);
        DoorPrint("Q");
        EXPECT_EQ(Text(34, c.promptRow, 3), "\xaf Q") << c.name;
        EXPECT_EQ(Attr(36, c.promptRow), 0x1F) << c.name;
    }
}

// A row sent in two pieces must leave exactly the picture and the cursor
// of the same row sent in one.
TEST_F(PanelTest, RowSentInTwoPiecesLooksTheSame) {
    // Margin 9 puts the frame at columns 10 to 71. The content mixes three colour pairs, including
    // foreground 0, so the split has to restore colours as well as position.
    const PanelShape shape{9, 3, 47, 4}; // columns 10 to 71
    Cells content = Coloured("  mixed ", 15, 1);
    content += Coloured("colours", 0, 1);
    content += Coloured("\xfe", 11, 3);
    for (PanelRow type :
         {PanelRow::TopEdge, PanelRow::FieldRow, PanelRow::BoxTop, PanelRow::BoxLine,
          PanelRow::BoxBottom, PanelRow::ShadowRow, PanelRow::BodyRow, PanelRow::BottomEdge}) {
        ResetScreen();
        DoorGotoXY(1, 6);
        DrawPanelRow(shape, type, content);
        auto whole = Snapshot();
        // Split columns run from just inside the left edge (11) to near the right edge (70).
        for (int split : {11, 27, 40, 70}) {
            auto pieces = PanelPieces(shape, type, content, PanelSplit::At(split));
            ASSERT_EQ(pieces.size(), 2u) << split;
            // The first piece ends with a cursor-up (ESC[A). The second piece starts with a
            // cursor-forward of split-1 columns from column 1: a split at 27 sends ESC[26C and
            // lands on column 27.
            EXPECT_EQ(pieces[0].substr(pieces[0].size() - 3), "\x1b[A");
            EXPECT_EQ(pieces[1].rfind("\x1b[" + std::to_string(split - 1) + "C", 0), 0u);
            ResetScreen();
            DoorGotoXY(1, 6);
            // The same row, drawn at the same start with the split, must leave a Snapshot equal to
            // the whole row, cursor included.
            DrawPanelRow(shape, type, content, RowEnd::LineEnd, PanelSplit::At(split));
            EXPECT_TRUE(Snapshot() == whole) << "row type " << int(type) << " split at " << split;
        }
    }
}

TEST_F(PanelTest, ARowPast255CharactersIsSentInTwoPieces) {
    const PanelShape shape{8, 3, 47, 4};
    Cells busy; // a colour change at every third cell
    for (int i = 0; i < 47; ++i)
        busy += Coloured("x", i / 3 % 2 ? 15 : 14, 1);
    // PanelSplit::Never() forces one piece, to show that the row really is longer than 255 bytes
    // before the default split is checked.
    auto whole = PanelPieces(shape, PanelRow::BoxLine, busy, PanelSplit::Never());
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_GT(whole[0].size(), 255u);
    auto pieces = PanelPieces(shape, PanelRow::BoxLine, busy);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LE(pieces[0].size(), 255u);
    EXPECT_LE(pieces[1].size(), 255u);
    // A quiet row stays in one piece.
    EXPECT_EQ(PanelPieces(shape, PanelRow::BoxLine, Coloured("quiet", 15, 1)).size(), 1u);

    ResetScreen();
    DoorGotoXY(1, 4);
    // Drawn unsplit and with the default split, the busy row must leave identical pictures.
    DrawPanelRow(shape, PanelRow::BoxLine, busy, RowEnd::LineEnd, PanelSplit::Never());
    auto one = Snapshot();
    ResetScreen();
    DoorGotoXY(1, 4);
    DrawPanelRow(shape, PanelRow::BoxLine, busy);
    EXPECT_TRUE(Snapshot() == one);
}

TEST_F(PanelTest, TitleScreen) {
    keys.Type(" ");
    // Clearing the line buffer first means the search below sees only the title screen's bytes.
    line.output.clear();
    DrawTitleScreen();
    EXPECT_EQ(keys.Pending(), 0u);
    // The busiest rows of the picture go out in two pieces.
    EXPECT_NE(line.output.find("\x1b[40m\x1b[A"), std::string::npos);
    // The panel spans columns 1 to 79 in rows 1 to 19.
    EXPECT_TRUE(Span(1, 1, kFull + Rep(kUpper, 77) + kFull, 0x19));
    EXPECT_TRUE(Span(1, 19, Rep(kUpper, 79), 0x19));
    // Column 80 stays blank, so the frame ends at column 79.
    EXPECT_EQ(Text(80, 1, 1), " ");
    for (int row = 4; row <= 15; ++row) {
        EXPECT_TRUE(Span(5, row, std::string{kLeft, '\xb3'}, 0x19)) << row;
        EXPECT_TRUE(Span(72, row, "\xb3", 0x10)) << row;
    }
    // The shadow row starts one column further right.
    EXPECT_TRUE(Span(3, 17, Rep(kCross, 5), 0x09));
    EXPECT_TRUE(Span(8, 17, Rep(kCross, 68), 0x01));
    EXPECT_TRUE(Span(76, 17, Rep(kCross, 2), 0x09));
    // Texts placed on the panel.
    EXPECT_TRUE(Span(8, 4, "Larkspire's", 0x10));
    EXPECT_TRUE(Span(21, 13, "v1.0", 0x10));
    EXPECT_TRUE(PromptWasAt(33, 22));
    // The credit line ends two columns before the box's right side.
    EXPECT_EQ(Attr(70, 15), 0x10);
    EXPECT_NE(Text(70, 15, 1), " ");
    EXPECT_EQ(Text(71, 15, 1), " ");
    // Large letters in light blue from column 8 of row 5; the dice in light
    // cyan on cyan with black pips: two in rows 5 to 9, one in rows 8 to 12.
    EXPECT_EQ(Attr(8, 5), 0x19);
    EXPECT_NE(Text(8, 5, 1), " ");
    int twoPips = 0, onePip = 0;
    // Each pip cell inside the box (rows 4 to 15, columns 7 to 71) must be 0x30. The count is
    // split by region: left of column 40 in rows 5 to 9, right of it in rows 8 to 12.
    for (int row = 4; row <= 15; ++row)
        for (int col = 7; col <= 71; ++col) {
            if (Text(col, row, 1) != "\xfe") continue;
            EXPECT_EQ(Attr(col, row), 0x30);
            if (row >= 5 && row <= 9 && col < 40) ++twoPips;
            if (row >= 8 && row <= 12 && col > 40) ++onePip;
        }
    EXPECT_EQ(twoPips, 2);
    EXPECT_EQ(onePip, 1);
}

struct NoticeCase {
    const char* name;
    void (*show)();
    // Each entry is a number of leading blanks and the text that follows them inside the box's
    // 29-cell text width.
    std::vector<std::pair<int, std::string>> lines; // leading blanks, text
};

TEST_F(PanelTest, CantPlayNotices) {
    const NoticeCase cases[] = {
        {"points",
         ShowOutOfPoints,
         {{4, "You're out of points,"}, {1, "please play again tomorrow."}}},
        {"turns",
         ShowOutOfTurns,
         {{4, "You've played all of"},
          {4, "your rolls for today,"},
          {1, "please play again tomorrow."}}},
        {"time",
         ShowOutOfTime,
         {{5, "You're out of time"},
          {4, "remaining for today,"},
          {1, "please play again tomorrow."}}},
    };
    for (const auto& c : cases) {
        keys.Type(" ");
        c.show();
        EXPECT_EQ(keys.Pending(), 0u) << c.name;
        // Panel in columns 18 to 63 from row 3; the box's text from column 26.
        EXPECT_TRUE(Span(18, 3, kFull + Rep(kUpper, 44) + kFull, 0x19)) << c.name;
        // The box's text area is columns 26 to 54, 29 cells. The row above the first line is all
        // blanks.
        EXPECT_TRUE(Span(26, 6, Rep(' ', 29), 0x1F)) << c.name;
        int row = 7;
        for (const auto& [blanks, text] : c.lines) {
            EXPECT_TRUE(Span(26, row, Rep(' ', blanks) + text, 0x1F)) << c.name << " " << text;
            // After each line the rest of the 29 cells is blank: "You're out of points," with 4
            // leading blanks leaves 29 - 4 - 21 = 8 blanks.
            EXPECT_EQ(Text(26 + blanks + static_cast<int>(text.size()), row,
                           29 - blanks - static_cast<int>(text.size())),
                      Rep(' ', 29 - blanks - static_cast<int>(text.size())));
            ++row;
        }
        EXPECT_TRUE(Span(26, row, Rep(' ', 29), 0x1F)) << c.name;
        // One blank row follows the last line. The bottom edge comes 4 rows below it and the
        // prompt 3 rows below that: for the points notice these are rows 9, 13 and 16.
        int bottom = row + 4;
        EXPECT_TRUE(Span(18, bottom, Rep(kUpper, 46), 0x19)) << c.name;
        EXPECT_TRUE(PromptWasAt(33, bottom + 3)) << c.name;
    }
}

} // namespace
