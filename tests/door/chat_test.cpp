#include <string>

#include <gtest/gtest.h>

#include "door/chat.h"
#include "door/com.h"
#include "door/input.h"
#include "door/session.h"
#include "door/visit_log.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/fakes.h"
#include "sysop_fixture.h"

namespace {

using sysopfix::Padded;
using sysopfix::Picture;
using sysopfix::RowOf;

class ChatTest : public sysopfix::SysopTest {};

const std::string kEsc = "\x1b";

TEST_F(ChatTest, F10SplitsTheScreenAndEscPutsBothScreensBack) {
    StartRemote();
    PaintScreen();
    Picture before = sysopfix::TakePicture();
    std::size_t mark = line.output.size();

    sysop.Extended(platform::KeyF10);
    sysop.Type("hello" + kEsc + "q");
    EXPECT_EQ(DoorReadKey(), 'q');

    // The chat screen as it stood when the sysop pressed ESC.
    const Picture& chat = sysop.AtEsc;
    EXPECT_TRUE(sysop.ChatActiveAtEsc);
    for (int c = 1; c <= 80; ++c) {
        SCOPED_TRACE("separator column " + std::to_string(c));
        uint8_t ch = sysopfix::CharAt(chat, c, 11), attr = sysopfix::AttrAt(chat, c, 11);
        if (c == 33 || c == 45) {
            EXPECT_EQ(ch, c == 33 ? '[' : ']');
            EXPECT_EQ(attr, 0x0E);
        } else if (c > 33 && c < 45) {
            EXPECT_EQ(ch, static_cast<uint8_t>(" Chat Mode "[c - 34]));
            EXPECT_EQ(attr, 0x0A);
        } else {
            EXPECT_EQ(ch, 0xCD);
            EXPECT_EQ(attr, 0x0E);
        }
    }
    EXPECT_EQ(RowOf(chat, 1), Padded("hello"));
    EXPECT_EQ(sysopfix::AttrAt(chat, 1, 1), 0x0F);
    for (int r : {2, 10, 12, 21})
        EXPECT_EQ(RowOf(chat, r), Padded("")) << "row " << r;
    EXPECT_EQ(sysop.PlaceAtEsc.Column, 6);
    EXPECT_EQ(sysop.PlaceAtEsc.Row, 1);

    // Afterwards: the local screen, cursor and colour as before the chat ...
    EXPECT_FALSE(ChatActive);
    EXPECT_TRUE(sysopfix::SameRows(before, sysopfix::TakePicture(), 1, 22));
    sysopfix::Place local = sysopfix::CurrentPlace();
    EXPECT_EQ(local.Column, 10);
    EXPECT_EQ(local.Row, 7);
    EXPECT_EQ(local.Attr, 0x4B);
    // ... and the caller's screen rebuilt from what was sent since F10.
    sysopfix::Place remote;
    Picture caller = CallerScreen(line.output.substr(mark), &remote);
    EXPECT_TRUE(sysopfix::SameRows(before, caller, 1, 22));
    EXPECT_EQ(remote.Column, 10);
    EXPECT_EQ(remote.Row, 7);
    EXPECT_EQ(remote.Attr, 0x4B);
}

TEST_F(ChatTest, TheEleventhLineScrollsEachHalf) {
    StartRemote();
    std::string sysopLines, callerLines;
    for (int i = 1; i <= 11; ++i) {
        sysopLines += "S" + std::to_string(i) + (i < 11 ? "\r" : "");
        callerLines += "C" + std::to_string(i) + (i < 11 ? "\r" : "");
    }
    sysop.Type(sysopLines);
    line.Send(callerLines, 1000);
    sysop.Type(kEsc, 5000);
    EXPECT_EQ(RunUntilEnd(ChatMode), -1);

    const Picture& chat = sysop.AtEsc;
    struct HalfCase {
        char who;
        int firstRow;
        uint8_t attr;
    };
    for (const HalfCase& h : {HalfCase{'S', 1, 0x0F}, HalfCase{'C', 12, 0x0B}}) {
        SCOPED_TRACE(std::string("half of ") + h.who);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(RowOf(chat, h.firstRow + i), Padded(h.who + std::to_string(7 + i)));
        EXPECT_EQ(RowOf(chat, h.firstRow + 4), Padded(h.who + std::string("11")));
        for (int r = h.firstRow + 5; r <= h.firstRow + 9; ++r)
            EXPECT_EQ(RowOf(chat, r), Padded("")) << "row " << r;
        EXPECT_EQ(sysopfix::AttrAt(chat, 1, h.firstRow), h.attr);
        EXPECT_EQ(sysopfix::AttrAt(chat, 1, h.firstRow + 4), h.attr);
    }
    EXPECT_EQ(sysopfix::CharAt(chat, 1, 11), 0xCD);
    EXPECT_EQ(sysopfix::CharAt(chat, 33, 11), '[');
}

// Each case is typed on a fresh row and fills two rows.
struct WrapCase {
    const char* what;
    std::string typed;
    std::string firstRow, secondRow;
};

TEST_F(ChatTest, SplitScreenCarriesWordsAtTheRightEdge) {
    StartLocal();
    const WrapCase cases[] = {
        {"the word moves down whole", std::string(70, 'a') + " wrappedX" + "Y",
         std::string(70, 'a'), "wrappedXY"},
        {"79 letters without a space: the 80th starts the next row", std::string(79, 'b') + "c",
         std::string(79, 'b'), "c"},
        // The backspace shows the space was never printed: it cannot take
        // the cursor back onto the first row.
        {"a space in column 79 starts a new row", std::string(78, 'd') + " \be",
         std::string(78, 'd'), "e"},
    };
    for (const WrapCase& c : cases)
        sysop.Type(c.typed + "\r");
    sysop.Type(kEsc);
    EXPECT_EQ(RunUntilEnd(ChatMode), -1);

    int row = 1;
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RowOf(sysop.AtEsc, row), Padded(c.firstRow));
        EXPECT_EQ(RowOf(sysop.AtEsc, row + 1), Padded(c.secondRow));
        row += 2;
    }
}

TEST_F(ChatTest, OnlyTheSysopsEscEndsAChatAndF10InsideDoesNothing) {
    StartRemote();
    sysop.Extended(platform::KeyF10);
    line.Send(kEsc + "z", 1000);
    sysop.Type("a", 2000);
    sysop.Extended(platform::KeyF10);
    sysop.Type("b" + kEsc + "q");
    EXPECT_EQ(DoorReadKey(), 'q');

    EXPECT_EQ(sysop.EscCount, 1);
    EXPECT_EQ(RowOf(sysop.AtEsc, 1), Padded("ab"));
    // The caller's ESC was shown like any other character.
    EXPECT_EQ(sysopfix::CharAt(sysop.AtEsc, 1, 12), 27);
    EXPECT_EQ(sysopfix::CharAt(sysop.AtEsc, 2, 12), 'z');
    EXPECT_FALSE(ChatActive);
}

// The caller's cursor and function keys type nothing in either mode.
TEST_F(ChatTest, CallersKeySequencesTypeNothing) {
    StartRemote();
    line.Send("a\x1b[Ab\x1bOQc", 1000);
    sysop.Type(kEsc, 2000);
    EXPECT_EQ(RunUntilEnd(ChatMode), -1);
    EXPECT_EQ(RowOf(sysop.AtEsc, 12), Padded("abc"));

    Session.AnsiEnabled = false;
    line.Send("d\x1b[1;5De", 6000);
    sysop.Type(kEsc, 7000);
    std::size_t mark = line.output.size();
    EXPECT_EQ(RunUntilEnd(ChatMode), -1);
    std::string lineMode = line.output.substr(mark);
    EXPECT_NE(lineMode.find("entered..........\r\n\r\nde\r\n"), std::string::npos) << lineMode;
}

// Most terminals send DEL (127) for the Backspace key: in chat it erases
// as backspace does, on both screens.
TEST_F(ChatTest, DelIsBackspaceInBothModes) {
    StartRemote();
    sysop.Extended(platform::KeyF10);
    line.Send("ab\x7f"
              "c",
              1000);
    sysop.Type(kEsc + "q", 2000);
    std::size_t mark = line.output.size();
    EXPECT_EQ(DoorReadKey(), 'q');
    std::string split = line.output.substr(mark);
    EXPECT_NE(split.find("ab\b \bc"), std::string::npos);
    EXPECT_EQ(split.find('\x7f'), std::string::npos);
    EXPECT_EQ(RowOf(sysop.AtEsc, 12), Padded("ac"));

    Session.AnsiEnabled = false;
    line.Send("yo\x7f"
              "u",
              6000);
    sysop.Type(kEsc, 7000);
    mark = line.output.size();
    EXPECT_EQ(RunUntilEnd(ChatMode), -1);
    std::string lineMode = line.output.substr(mark);
    EXPECT_NE(lineMode.find("yo\bu"), std::string::npos);
    EXPECT_EQ(lineMode.find('\x7f'), std::string::npos);
}

TEST_F(ChatTest, LineModeWithoutAnsi) {
    StartRemote();
    Session.AnsiEnabled = false;
    // The terminal does not answer the probe; the keys come after it.
    sysop.Type("hi\r", 4000);
    line.Send("yo\r", 5000);
    sysop.Type(std::string(70, 'a') + " wrappedX" + "Y\r" + std::string(79, 'b') + "cd\r", 6000);
    line.Send(kEsc + "x", 7000);
    sysop.Type(kEsc, 8000);
    EXPECT_EQ(RunUntilEnd(ChatMode), -1);

    // The probe leaves the cursor on row 1; the texts start on row 4.
    const Picture& chat = sysop.AtEsc;
    EXPECT_EQ(RowOf(chat, 2), Padded("Chat mode entered.........."));
    EXPECT_EQ(RowOf(chat, 4), Padded("hi"));
    EXPECT_EQ(RowOf(chat, 6), Padded("yo"));
    EXPECT_EQ(RowOf(chat, 8), Padded(std::string(70, 'a')));
    EXPECT_EQ(RowOf(chat, 9), Padded("wrappedXY"));
    // Without a space the character goes to column 80 and the row wraps.
    EXPECT_EQ(RowOf(chat, 11), std::string(79, 'b') + "c");
    EXPECT_EQ(RowOf(chat, 12), Padded("d"));
    // The caller's ESC is only shown; the chat went on to the sysop's.
    EXPECT_EQ(RowOf(chat, 14), Padded("\x1bx"));
    EXPECT_EQ(sysop.Pending(), 0u);

    const std::string& out = line.output;
    EXPECT_NE(out.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(out.find("\r\nChat mode entered..........\r\n\r\nhi\r\n\r\nyo\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("\r\nChat mode ended..........\r\n"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[0"), std::string::npos) << "no colour without ANSI";
    EXPECT_EQ(clock.DelayedMs, 1000u);
}

// A caller who hangs up during a chat ends the visit as on any loss of
// carrier, within a second, in both modes, also while the sysop types
// nothing: where the hang-up wakes the wait (a socket, a pipe, a
// pseudo-terminal) at once, on a serial port at its next look at the
// carrier-detect line.
struct HangUpCase {
    bool ansi;
    int carrierWatchMs;
};

class ChatHangUpTest : public ChatTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(ChatHangUpTest, EndsTheVisitWithinASecond) {
    const HangUpCase c = GetParam();
    line.carrierWatchMs = c.carrierWatchMs;
    StartRemote();
    Session.AnsiEnabled = c.ansi;
    // Both sides type a little; the line mode's probe gets no answer.
    sysop.Type("hi", 4000);
    line.Send("yo", 5000);
    uint64_t hangUp = clock.Millis() + 10000;
    line.hangUpAt = hangUp;
    sysop.Type(kEsc, 100000); // too late: the visit has ended
    line.output.clear();
    EXPECT_EQ(RunUntilEnd(ChatMode), 0);
    EXPECT_GE(clock.Millis(), hangUp);
    EXPECT_LE(clock.Millis() - hangUp, c.carrierWatchMs < 0 ? 0u : 1000u);
    EXPECT_NE(line.output.find(c.ansi ? "Chat Mode" : "Chat mode entered"), std::string::npos);
    EXPECT_NE(line.output.find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
    // On the local screen too (without ANSI where the cursor stood).
    EXPECT_NE(Rows(1, 23).find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
    EXPECT_EQ(VisitEnd(0), "carrier");
    EXPECT_EQ(sysop.Pending(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ChatHangUpTest,
                         ::testing::Values(HangUpCase{true, -1}, HangUpCase{true, 1000},
                                           HangUpCase{false, -1}, HangUpCase{false, 1000}),
                         [](const auto& info) {
                             return std::string(info.param.ansi ? "SplitScreen" : "LineMode") +
                                    (info.param.carrierWatchMs < 0 ? "_HangUpWakes"
                                                                   : "_CarrierLooked");
                         });

} // namespace
