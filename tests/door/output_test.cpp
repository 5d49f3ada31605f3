/*
 * Checks how door output reaches the caller's line and the local screen. Colour, cursor and clear
 * calls send ANSI only while Session.AnsiEnabled is set, and a local caller gets nothing on the
 * line. Text printed locally passes through an ANSI interpreter that moves the cursor, sets
 * attributes and leaves the status rows alone. Each test starts a remote or local session from
 * fake::DoorTest and usually clears line.output first, so only its own bytes are compared.
 */
#include <gtest/gtest.h>

#include "door/local.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace {

using fake::DoorTest;

class OutputTest : public DoorTest {};

TEST_F(OutputTest, ColourSequencesAndAttributes) {
    StartRemote();
    line.output.clear();
    // Foreground 15 is 8 or more, which adds bold (1), and its low three bits 7 give 37;
    // background 1 is blue in PC order and becomes ANSI 44, because the PC and ANSI orders swap
    // the red and blue bits.
    DoorSetColor(15, 1);
    EXPECT_EQ(line.output, "\x1b[0;1;37;44m");
    line.output.clear();
    // Background 8 or more adds blink (5) and keeps 0 as 40; foreground 12 is bold with 4, PC red,
    // sent as ANSI 31. Every sequence starts with 0 to reset first.
    DoorSetColor(12, 8);
    EXPECT_EQ(line.output, "\x1b[0;5;1;31;40m");
    EXPECT_EQ(DoorForeground(), 12);
    EXPECT_EQ(DoorBackground(), 8);
    EXPECT_EQ(AnsiColorSequence(14), "\x1b[0;1;33;40m");
    EXPECT_EQ(AnsiColorSequence(7), "\x1b[0;37;40m");
}

TEST_F(OutputTest, PrintLnWithAndWithoutAnsi) {
    StartRemote();
    DoorSetColor(14, 0);
    line.output.clear();
    DoorPrintLn("");
    // The line end goes out in 7 on 0, and the caller's colour 14 is sent again after it.
    EXPECT_EQ(line.output, "\x1b[0;37;40m\r\n\x1b[0;1;33;40m");
    Session.AnsiEnabled = false;
    line.output.clear();
    DoorPrintLn("");
    EXPECT_EQ(line.output, "\r\n");
}

TEST_F(OutputTest, WithoutAnsiColourAndGotoSendNothingAndClearIsFormFeed) {
    StartRemote();
    Session.AnsiEnabled = false;
    line.output.clear();
    // Without ANSI the colour call also leaves the current attribute unchanged, not only the line
    // silent.
    uint8_t before = CurrentAttr();
    DoorSetColor(14, 1);
    DoorGotoXY(10, 10);
    EXPECT_EQ(line.output, "");
    EXPECT_EQ(CurrentAttr(), before);
    DoorClearScreen();
    EXPECT_EQ(line.output, "\f");
}

// Terminals that do not home the cursor on ESC[2J (xterm, PuTTY) are sent
// ESC[H after it; the local screen is cleared and homed as before.
TEST_F(OutputTest, ClearScreenHomesTheCallersCursor) {
    StartRemote();
    DoorGotoXY(30, 12);
    DoorPrint("junk");
    line.output.clear();
    DoorClearScreen();
    EXPECT_EQ(line.output, "\x1b[2J\x1b[H");
    EXPECT_EQ(Row(12), std::string(80, ' '));
    EXPECT_EQ(platform::TheScreen().WhereX(), 1);
    EXPECT_EQ(platform::TheScreen().WhereY(), 1);
}

TEST_F(OutputTest, GotoSendsRowFirst) {
    StartRemote();
    line.output.clear();
    DoorGotoXY(33, 11);
    EXPECT_EQ(line.output, "\x1b[11;33H");
    auto& s = platform::TheScreen();
    EXPECT_EQ(s.WhereX(), 33);
    EXPECT_EQ(s.WhereY(), 11);
}

TEST_F(OutputTest, LocalCallerGetsNothingOnTheLine) {
    StartLocal();
    DoorPrint("hello");
    EXPECT_EQ(line.output, "");
    EXPECT_EQ(Text(1, 1, 5), "hello");
}

struct CursorCase {
    const char* seq;
    int col, row; // expected after starting at 3,3
};

TEST_F(OutputTest, InterpreterCursorMoves) {
    StartLocal();
    // Starting at column 3, row 3, the cursor stays put for a row of 24, a 0 parameter, an empty
    // column, a move up past row 1 or the final f, while F places it like H. A missing count is 1,
    // so ESC[D moves one left.
    const CursorCase cases[] = {
        {"\x1b[5;10H", 10, 5}, {"\x1b[7H", 1, 7}, {"\x1b[7;H", 3, 3},  {"\x1b[24;1H", 3, 3},
        {"\x1b[H", 1, 1},      {"\x1b[2A", 3, 1}, {"\x1b[5A", 3, 3},   {"\x1b[4C", 7, 3},
        {"\x1b[B", 3, 4},      {"\x1b[D", 2, 3},  {"\x1b[0;0H", 3, 3}, {"\x1b[23;80F", 80, 23},
        {"\x1b[9;9f", 3, 3},
    };
    auto& s = platform::TheScreen();
    for (const auto& c : cases) {
        s.GotoXY(3, 3);
        DoorPrint(c.seq);
        EXPECT_EQ(s.WhereX(), c.col) << c.seq + 1;
        EXPECT_EQ(s.WhereY(), c.row) << c.seq + 1;
    }
}

TEST_F(OutputTest, InterpreterColourParameters) {
    StartLocal();
    DoorPrint("\x1b[0;1;33;44m");
    // 0x1E is background 1 in the high nibble and foreground 14 in the low one: bold (8) plus 33,
    // yellow (6).
    EXPECT_EQ(CurrentAttr(), 0x1E);
    SetCurrentAttr(7);
    DoorPrint("\x1b[1m");
    EXPECT_EQ(CurrentAttr(), 0x0F);
    DoorPrint("\x1b[5;99;41m");
    // Parameter 5 sets the attribute's top bit (0x80), 41 sets background red (0x40), and the
    // unknown 99 is skipped, giving 0xC0 | 0x0F.
    EXPECT_EQ(CurrentAttr(), 0xCF);
    DoorPrint("\x1b[m\x1b[J"); // no parameters: no change
    EXPECT_EQ(CurrentAttr(), 0xCF);
}

TEST_F(OutputTest, SequenceSplitAcrossPrints) {
    StartLocal();
    // The interpreter keeps a partial sequence between prints, so the three parts add up to
    // ESC[12;40H.
    DoorPrint("\x1b[1");
    DoorPrint("2;4");
    DoorPrint("0H");
    EXPECT_EQ(platform::TheScreen().WhereX(), 40);
    EXPECT_EQ(platform::TheScreen().WhereY(), 12);
}

TEST_F(OutputTest, TabsBackspaceEscX) {
    StartLocal();
    auto& s = platform::TheScreen();
    s.GotoXY(8, 2);
    DoorPrint("\t");
    // Tab stops are at columns 1, 9, 17 and so on: from 8 a tab goes to 9, and from 9 to 17.
    EXPECT_EQ(s.WhereX(), 9);
    DoorPrint("\t");
    EXPECT_EQ(s.WhereX(), 17);
    s.GotoXY(1, 3);
    DoorPrint("\b");
    EXPECT_EQ(s.WhereX(), 1);
    DoorPrint("ab\b");
    // Backspace moves left and blanks the cell it lands on; at column 1 it does nothing.
    EXPECT_EQ(Text(1, 3, 2), "a ");
    EXPECT_EQ(s.WhereX(), 2);
    s.GotoXY(1, 4);
    DoorPrint("\x1bx");
    // An ESC followed by anything but [ is shown as two plain characters.
    EXPECT_EQ(Text(1, 4, 2), "\x1bx");
}

TEST_F(OutputTest, WrapAndScrollOnRow23) {
    StartLocal();
    auto& s = platform::TheScreen();
    DoorPrint("top");
    s.GotoXY(80, 23);
    // Row 23 is the last scrolling row: printing past column 80 there scrolls rows 1 to 23 up, so
    // X ends on row 22 and Y starts row 23, while row 24 keeps its contents.
    DoorPrint("XY");
    EXPECT_EQ(Text(80, 22, 1), "X");
    EXPECT_EQ(Text(1, 23, 1), "Y");
    EXPECT_NE(Text(1, 1, 3), "top");                   // scrolled away
    EXPECT_EQ(Text(2, 24, 10), Row(24).substr(1, 10)); // status rows untouched
    s.GotoXY(1, 23);
    DoorPrint("\x1b[K");
    EXPECT_EQ(Row(23), std::string(80, ' '));
}

TEST_F(OutputTest, ClearScreenKeepsStatusLine) {
    StartLocal("Somebody");
    DoorPrint("junk");
    DoorClearScreen();
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EQ(Text(2, 24, 8), "Somebody");
}

TEST_F(OutputTest, SaveAndRestoreArea) {
    StartLocal();
    DoorPrint("\x1b[0;1;33;44mHi");
    uint8_t buf[160];
    // Each cell takes two bytes, character then attribute, so one 80-column row needs 160.
    platform::SaveScreenArea(1, 1, 80, 1, buf);
    EXPECT_EQ(buf[0], 'H');
    EXPECT_EQ(buf[1], 0x1E);
    EXPECT_EQ(buf[2], 'i');
    DoorClearScreen();
    platform::RestoreScreenArea(1, 1, 80, 1, buf);
    EXPECT_EQ(Text(1, 1, 2), "Hi");
    EXPECT_EQ(Attr(2, 1), 0x1E);
}

} // namespace
