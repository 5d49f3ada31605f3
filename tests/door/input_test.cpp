#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "door/chat.h"
#include "door/com.h"
#include "door/input.h"
#include "door/output.h"
#include "door/prompt.h"
#include "door/session.h"
#include "door/status.h"
#include "door/time_keeping.h"
#include "door/visit_log.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace {

class InputTest : public fake::DoorTest {
  protected:
    // The limit message sits on row 22 after the blank line that precedes
    // it scrolled the window (row 23 is the line end's new row).
    bool ShowsOnLastRows(const std::string& text) {
        for (int r = 21; r <= 23; ++r)
            if (Row(r).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(InputTest, ThirdIdleMinuteEndsTheVisit) {
    StartLocal();
    int code = RunUntilEnd([] { DoorReadKey(); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ShowsOnLastRows("Keyboard input time has expired!"));
    EXPECT_GT(clock.Millis(), 180000u);
    EXPECT_LT(clock.Millis(), 190000u);
    EXPECT_EQ(clock.DelayedMs, 1000u);
    int row = Row(22).find("Keyboard") != std::string::npos ? 22 : 23;
    EXPECT_EQ(Attr(1, row), 0x0E); // yellow on black
}

TEST_F(InputTest, KeyAndSysopCommandRestartTheIdleCount) {
    StartLocal();
    keys.Type("a", 150000);
    EXPECT_EQ(DoorReadKey(), 'a');
    keys.Extended(65, 150000); // F7 after 2.5 idle minutes
    keys.Type("b", 150000);
    EXPECT_EQ(DoorReadKey(), 'b');
    EXPECT_EQ(Session.MinutesLeft, 65);
}

TEST_F(InputTest, TimeLimitEndsAtNextIdlePassButWaitingKeyComesFirst) {
    StartLocal();
    Session.MinutesLeft = 10;
    clock.Advance(10 * 60 * 1000);
    keys.Type("k");
    EXPECT_EQ(DoorReadKey(), 'k');
    int code = RunUntilEnd([] { DoorReadKey(); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ShowsOnLastRows("Sorry, your time has expired!"));
    EXPECT_EQ(clock.DelayedMs, 1000u);
}

TEST_F(InputTest, TimeAcrossMidnight) {
    clock.SetNow(2026, 12, 13, 23, 59, 30);
    StartLocal();
    EXPECT_EQ(TimeUsed(), 0);
    clock.Advance(59000);
    EXPECT_EQ(TimeUsed(), 0);
    clock.Advance(11000); // 00:00:40, 70 seconds on
    EXPECT_EQ(TimeUsed(), 1);
    EXPECT_EQ(TimeLeft(), 59);
    // One idle minute across midnight, not a day's worth.
    keys.Type("z", 100000);
    EXPECT_EQ(DoorReadKey(), 'z');
}

TEST_F(InputTest, StatusLineFieldsAndHomeToggle) {
    Session.DoorTitle = "Pipstack  v1.0";
    Session.MinutesLeft = 30;
    StartLocal("Jane Caller");
    clock.Advance(5 * 60 * 1000);
    DrawStatusLine(StatusRows::Keep);
    EXPECT_EQ(Text(2, 24, 12), "Jane Caller ");
    EXPECT_EQ(Text(33, 24, 14), "Pipstack  v1.0");
    EXPECT_EQ(Text(66, 24, 14), "Time On  :   5");
    EXPECT_EQ(Text(2, 25, 17), "Security Level: 0");
    EXPECT_EQ(Text(33, 25, 15), "[HOME] For Help");
    EXPECT_EQ(Text(52, 25, 7), "(LOCAL)");
    EXPECT_EQ(Text(66, 25, 14), "Time Left : 25");
    EXPECT_EQ(Attr(1, 24), 0x70);

    keys.Extended(71);
    keys.Type("x");
    EXPECT_EQ(DoorReadKey(), 'x');
    EXPECT_EQ(Text(2, 24, 19), "[F6] Take 5 Minutes");
    EXPECT_EQ(Text(30, 24, 21), "[ALT]+[D] Drop To DOS");
    EXPECT_EQ(Text(65, 24, 14), "[F9] Quit Door");
    EXPECT_EQ(Text(2, 25, 19), "[F7] Give 5 Minutes");
    EXPECT_EQ(Text(30, 25, 15), "[F10] Chat Mode");
    EXPECT_EQ(Text(46, 25, 20), std::string(20, ' ')); // freshly blanked

    keys.Extended(71);
    keys.Type("y");
    EXPECT_EQ(DoorReadKey(), 'y');
    EXPECT_EQ(Text(2, 24, 12), "Jane Caller ");
}

TEST_F(InputTest, RateTextIsCentredOnColumn55) {
    StartRemote("R", 9600);
    EXPECT_EQ(Text(52, 25, 6), "(9600)");
    Session.BaudRate = 2400;
    DrawStatusLine(StatusRows::Clear);
    EXPECT_EQ(Text(52, 25, 6), "(2400)");
}

TEST_F(InputTest, TakingTimeEndsTheCallerAtTheNextWait) {
    Session.MinutesLeft = 2;
    StartLocal();
    keys.Extended(64); // F6
    int code = RunUntilEnd([] { DoorReadKey(); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Session.MinutesLeft, -3);
    EXPECT_EQ(Text(66, 25, 14), "Time Left : -3");
    EXPECT_TRUE(ShowsOnLastRows("Sorry, your time has expired!"));
}

TEST_F(InputTest, F9EndsAtOnceWithoutMessage) {
    StartLocal();
    keys.Extended(67);
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
    EXPECT_EQ(Row(22), std::string(80, ' '));
    EXPECT_EQ(clock.DelayedMs, 0u);
}

TEST_F(InputTest, OtherExtendedKeysAreDiscarded) {
    StartLocal();
    keys.Extended(72); // an arrow key
    keys.Type("q");
    EXPECT_EQ(DoorReadKey(), 'q');
}

TEST_F(InputTest, RemoteKeysAndCarrierLoss) {
    StartRemote();
    line.Send("hi");
    EXPECT_EQ(DoorReadKey(), 'h');
    EXPECT_EQ(DoorReadKey(), 'i');
    line.carrier = false;
    line.output.clear();
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
    EXPECT_NE(line.output.find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
    EXPECT_EQ(clock.DelayedMs, 0u);
}

// A caller who hangs up at a prompt ends the visit at once where the
// hang-up wakes the wait (a socket, a pipe, a pseudo-terminal), within the
// carrier interval on a serial port whose carrier-detect line is looked at.
TEST_F(InputTest, HangUpWhileWaitingEndsWithinASecond) {
    for (int watch : {-1, 1000}) {
        SCOPED_TRACE("carrier interval " + std::to_string(watch));
        InstallFakePlatform(clock, keys, line);
        line.carrier = true;
        line.carrierWatchMs = watch;
        StartRemote();
        uint64_t hangUp = clock.Millis() + 30000;
        line.hangUpAt = hangUp;
        EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
        EXPECT_GE(clock.Millis(), hangUp);
        EXPECT_LE(clock.Millis() - hangUp, watch < 0 ? 0u : 1000u);
        EXPECT_TRUE(ShowsOnLastRows("Loss of Carrier Detected!  Returning to BBS!"));
        EXPECT_EQ(VisitEnd(0), "carrier");
    }
}

// A door at a prompt sleeps until something is due: the next idle minute
// (which redraws the status line) or the end of the caller's time. Before,
// it woke every second.
TEST_F(InputTest, AWaitingDoorWakesOnlyWhenSomethingIsDue) {
    struct Case {
        const char* what;
        bool remote;
        int16_t minutesLeft;
        const char* message;
        uint64_t endsAt; // ms, give or take the wake-up's slack
        int mostWaits;
    };
    const Case cases[] = {
        {"local caller, inactivity", false, 60, "Keyboard input time has expired!", 183000, 3},
        {"remote caller, inactivity", true, 60, "Keyboard input time has expired!", 183000, 3},
        // The caller's time ends between two idle minutes.
        {"remote caller, time limit", true, 2, "Sorry, your time has expired!", 120000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallFakePlatform(clock, keys, line);
        line.carrier = true;
        line.hangUpAt.reset();
        if (c.remote)
            StartRemote();
        else
            StartLocal();
        Session.MinutesLeft = c.minutesLeft;
        uint64_t start = clock.Millis();
        int waits = clock.Waits;
        EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
        EXPECT_TRUE(ShowsOnLastRows(c.message));
        uint64_t took = clock.Millis() - start - clock.DelayedMs;
        clock.DelayedMs = 0;
        EXPECT_GE(took, c.endsAt);
        EXPECT_LE(took, c.endsAt + 1000);
        EXPECT_LE(clock.Waits - waits, c.mostWaits);
    }
}

// The game's pauses last their time while the caller stays; once the
// caller is gone they do not wait at all (the next key request ends).
TEST_F(InputTest, DoorDelayLastsWhileTheCallerStays) {
    StartRemote();
    DoorDelay(5000);
    EXPECT_EQ(clock.Millis(), 5000u);
    line.carrier = false;
    DoorDelay(5000);
    EXPECT_EQ(clock.Millis(), 5000u);
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
    EXPECT_TRUE(ShowsOnLastRows("Loss of Carrier Detected!  Returning to BBS!"));
}

// The escape sequences callers' terminals send for function and cursor
// keys: xterm, VT100/VT220, the Linux console, SCO ANSI, rxvt and PuTTY
// forms, with modifier parameters.
// clang-format off
const char* const kKeySequences[] = {
    // F1 to F4: xterm and VT100 (SS3), the Linux console, SCO, rxvt.
    "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E",
    "\x1b[M", "\x1b[N", "\x1b[O", "\x1b[P", "\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~",
    // F5 to F12 (xterm, VT220, Linux) and SCO's F5 to F12.
    "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~",
    "\x1b[24~", "\x1b[Q", "\x1b[R", "\x1b[S", "\x1b[T", "\x1b[U", "\x1b[V", "\x1b[W", "\x1b[X",
    // With Shift, Ctrl or Alt.
    "\x1b[1;2P", "\x1b[1;5Q", "\x1b[15;5~", "\x1b[24;3~", "\x1bO2P", "\x1b[11^",
    // Arrows: normal and application mode, with modifiers.
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOD", "\x1b[1;5A", "\x1b[1;2D",
    "\x1b[a",
    // Home, End, Insert, Delete, Page Up and Down, Shift-Tab.
    "\x1b[H", "\x1b[F", "\x1bOH", "\x1bOF", "\x1b[1~", "\x1b[4~", "\x1b[7~", "\x1b[8~",
    "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~", "\x1b[Z",
};
// clang-format on

// At a hot-key prompt that takes every character, a key's sequence gives
// nothing: the key after it is the first the prompt sees. The caller's
// F9 and F10 do not reach the sysop's commands either.
TEST_F(InputTest, KeySequencesGiveNoKeyAtAHotkeyPrompt) {
    StartRemote();
    std::string every;
    for (int c = 1; c < 127; ++c)
        every += static_cast<char>(c);
    for (const char* seq : kKeySequences) {
        SCOPED_TRACE(testing::PrintToString(std::string(seq)));
        line.Send(std::string(seq) + "y", 1000);
        EXPECT_EQ(RunUntilEnd([&every] { EXPECT_EQ(GetHotkey(every), 'Y'); }), -1);
        EXPECT_FALSE(ComByteReady());
    }
    EXPECT_FALSE(ChatActive);
}

// At a line prompt nothing of a sequence is stored or echoed, also when
// its bytes come in pieces a little apart.
TEST_F(InputTest, KeySequencesTypeNothingAtALinePrompt) {
    StartRemote();
    // What typing "ab" and Enter shows, the colours of the line end included.
    line.Send("ab\r");
    line.output.clear();
    std::string typed;
    InputLine(typed, 10);
    const std::string shown = line.output;
    ASSERT_EQ(shown.substr(0, 2), "ab");
    for (const char* seq : kKeySequences) {
        SCOPED_TRACE(testing::PrintToString(std::string(seq)));
        std::string s(seq);
        line.Send("a" + s.substr(0, 1), 1000);
        line.Send(s.substr(1, 1), 20);
        line.Send(s.substr(2) + "b\r", 20);
        line.output.clear();
        std::string text;
        InputLine(text, 10);
        EXPECT_EQ(text, "ab");
        EXPECT_EQ(line.output, shown);
    }
}

// ESC on its own is a key as before: alone, before a key typed after the
// sequence gap, or before a byte that starts no sequence. A sequence that
// a control byte breaks off is dropped and the control byte is a key.
TEST_F(InputTest, EscOnItsOwnStillReachesTheGame) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint64_t>> sent; // bytes, ms after the last
        std::string keys;
    };
    const Case cases[] = {
        {"a lone ESC", {{"\x1b", 0}}, "\x1b"},
        {"ESC, then a letter after the gap", {{"\x1b", 0}, {"x", 200}}, "\x1bx"},
        {"ESC, then [A after the gap", {{"\x1b", 0}, {"[A", 200}}, "\x1b[A"},
        {"ESC and a letter at once (Alt)", {{"\x1bx", 0}}, "\x1bx"},
        {"two ESCs", {{"\x1b\x1b", 0}}, "\x1b\x1b"},
        {"ESC before a sequence", {{"\x1b\x1b[A", 0}}, "\x1b"},
        {"a sequence broken by Enter", {{"\x1b[1\r", 0}}, "\r"},
        {"a sequence cut short", {{"\x1b[1;", 0}, {"q", 200}}, "q"},
    };
    StartRemote();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [bytes, after] : c.sent)
            line.Send(bytes, after);
        std::string got;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            got += static_cast<char>(DoorReadKey());
        EXPECT_EQ(got, c.keys);
        // Nothing else was left to act as a key.
        line.Send("z", 1000);
        EXPECT_EQ(DoorReadKey(), 'z');
    }
}

TEST_F(InputTest, LocalKeyGoesBeforeTheCallers) {
    StartRemote();
    line.Send("r");
    keys.Type("l");
    EXPECT_EQ(DoorReadKey(), 'l');
    EXPECT_EQ(DoorReadKey(), 'r');
}

TEST_F(InputTest, WaitRemoteByteTimesOutAfter18Ticks) {
    StartRemote();
    uint64_t before = clock.Millis();
    EXPECT_EQ(WaitRemoteByte(1), -1);
    uint64_t took = clock.Millis() - before;
    EXPECT_GE(took, 17 * 10000u / 182);
    EXPECT_LE(took, 19 * 10000u / 182 + 20);
    line.Send("\x05", 300);
    EXPECT_EQ(WaitRemoteByte(1), 5);
    line.carrier = false;
    EXPECT_EQ(RunUntilEnd([] { WaitRemoteByte(1); }), 0);
}

TEST_F(InputTest, DetectAnsiProbesAndWaitsByRate) {
    StartRemote("R", 2400);
    line.Send("junk");
    line.output.clear();
    line.Send("\x1b[1;1R", 500);
    EXPECT_TRUE(DetectAnsi());
    EXPECT_EQ(line.output, "\x1b[6n\b \b\b \b\b \b\b \b");
    EXPECT_FALSE(ComByteReady());

    uint64_t before = clock.Millis();
    EXPECT_FALSE(DetectAnsi()); // no answer within 3 seconds
    EXPECT_NEAR(static_cast<double>(clock.Millis() - before), 3000, 120);

    Session.BaudRate = 1200;
    before = clock.Millis();
    EXPECT_FALSE(DetectAnsi());
    EXPECT_NEAR(static_cast<double>(clock.Millis() - before), 6000, 120);

    line.Send("x");
    EXPECT_FALSE(DetectAnsi()); // an answer that is not ESC
}

TEST_F(InputTest, DetectAnsiIsTrueForLocalCaller) {
    StartLocal();
    EXPECT_TRUE(DetectAnsi());
}

TEST_F(InputTest, ExitProcedureRunsOnceAndClearsStatusRows) {
    StartRemote();
    DoorSetColor(14, 1);
    line.output.clear();
    DoorExit();
    EXPECT_EQ(line.output, "\x1b[0;37;40m");
    EXPECT_FALSE(Com.PortOpen);
    EXPECT_TRUE(line.closed);
    EXPECT_EQ(Row(24), std::string(80, ' '));
    EXPECT_EQ(Attr(1, 25), 7);
    DoorExit();
    EXPECT_EQ(line.output, "\x1b[0;37;40m");
}

} // namespace
