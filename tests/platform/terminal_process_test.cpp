// The real program on a pseudo-terminal: the local logon, the status line
// on the terminal, and the terminal given back at every end.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/linux.h"
#include "platform/screen.h"
#include "platform/terminal_view.h"
#include "pty_child.h"
#include "support/fakes.h"
#include "support/process.h"
#include "term_model.h"

namespace {

using platform::TerminalView;

const std::string kMark = "\xe2\x96\xa0"; // ■ as UTF-8
const std::string kEnter(TerminalView::EnterSequence);
const std::string kLeave(TerminalView::LeaveSequence);

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// picture: the door ended on its own and printed its last picture (a
// second signal gives the terminal back from the handler, without it).
void ExpectTerminalUsable(const ptytest::PtyChild& c, bool withPicture = true) {
    struct termios t = c.Modes();
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);
    // The terminal is given back, then the last picture follows as lines
    // on the normal screen: colours and text only, the status rows left out.
    std::size_t at = c.Output().rfind(kLeave);
    ASSERT_NE(at, std::string::npos) << c.Output();
    std::string picture = c.Output().substr(at + kLeave.size());
    if (!withPicture) {
        EXPECT_EQ(picture, "");
        return;
    }
    EXPECT_TRUE(EndsWith(picture, "\n")) << picture;
    EXPECT_EQ(picture.find("\x1b[?"), std::string::npos) << picture;
    EXPECT_EQ(picture.find("\x1b[2J"), std::string::npos) << picture;
    EXPECT_EQ(picture.find("Security Level"), std::string::npos) << picture;

    // Line by line it is what the terminal showed last, up to row 23.
    std::size_t enter = c.Output().rfind(kEnter, at);
    ASSERT_NE(enter, std::string::npos);
    ptytest::TermModel last;
    last.Lenient = true;
    last.Play(c.Output().substr(enter, at - enter));
    std::vector<std::string> lines;
    std::string text;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == '\x1b') {
            i = picture.find('m', i); // colours only
            continue;
        }
        if (picture[i] == '\r') continue; // the terminal's driver may add one
        if (picture[i] == '\n') {
            lines.push_back(text);
            text.clear();
            continue;
        }
        text += picture[i];
    }
    EXPECT_GE(lines.size(), 1u) << "the picture is printed";
    EXPECT_LE(lines.size(), 23u);
    for (std::size_t row = 1; row <= lines.size(); ++row) {
        std::string shown = last.Text(1, static_cast<int>(row), 80);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(lines[row - 1], shown) << "row " << row;
    }
}

// What the terminal shows now: the output since the program last took
// the terminal, played on the model.
ptytest::TermModel Shown(const ptytest::PtyChild& c) {
    ptytest::TermModel t;
    t.Lenient = true;
    std::size_t at = c.Output().rfind(kEnter);
    if (at != std::string::npos) t.Play(c.Output().substr(at));
    return t;
}

// Waits until the terminal shows text at a place.
bool WaitShown(ptytest::PtyChild& c, int col, int row, const std::string& text) {
    return c.WaitUntil(
        [&] { return Shown(c).Text(col, row, static_cast<int>(text.size())) == text; }, 10000);
}

class TerminalProcessTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        std::ofstream(dir + "/door.cfg", std::ios::binary) << "GAP\r\nC:\\BBS\\\r\n\r\n\r\n0\r\n";
    }

    // Starts a local logon, types the name and waits for the status line.
    void LogOn(ptytest::PtyChild& c) {
        ASSERT_TRUE(c.StartPipstack({"door.cfg", "/L"}, dir));
        ASSERT_TRUE(c.WaitFor(kMark + " Please enter your name: ", 10000)) << c.Output();
        c.Type("Tester\r");
        ASSERT_TRUE(c.WaitFor(kEnter, 10000)) << c.Output();
        std::size_t shown = c.Output().find(kEnter);
        // The logon ran on the normal screen, the name echoed there.
        EXPECT_NE(c.Output().substr(0, shown).find("Please enter your name: Tester"),
                  std::string::npos);
        // The status line, where the sysop expects it.
        ASSERT_TRUE(WaitShown(c, 2, 24, "Tester ")) << c.Output();
        EXPECT_EQ(Shown(c).Text(2, 25, 17), "Security Level: 0");
        EXPECT_EQ(Shown(c).Text(33, 25, 15), "[HOME] For Help");
        EXPECT_EQ(Shown(c).Text(52, 25, 7), "(LOCAL)");
    }
};

TEST_F(TerminalProcessTest, F9EndsTheDoorAndGivesTheTerminalBack) {
    ptytest::PtyChild c;
    LogOn(c);
    if (HasFatalFailure()) return;
    // Home swaps the key help in and out.
    c.Type("\x1b[1~");
    ASSERT_TRUE(WaitShown(c, 65, 24, "[F9] Quit Door")) << c.Output();
    c.Type("\x1bOH");
    ASSERT_TRUE(WaitShown(c, 33, 25, "[HOME] For Help")) << c.Output();

    c.Type("\x1b[20~");
    EXPECT_EQ(c.Finish(10000), 0);
    ExpectTerminalUsable(c);
}

TEST_F(TerminalProcessTest, SigtermEndsTheDoorAndGivesTheTerminalBack) {
    ptytest::PtyChild c;
    LogOn(c);
    if (HasFatalFailure()) return;
    kill(c.Pid(), SIGTERM);
    EXPECT_EQ(c.Finish(10000), 0);
    ExpectTerminalUsable(c);
}

TEST_F(TerminalProcessTest, SigtermAtTheNamePromptEndsTheDoor) {
    ptytest::PtyChild c;
    ASSERT_TRUE(c.StartPipstack({"door.cfg", "/L"}, dir));
    ASSERT_TRUE(c.WaitFor("Please enter your name: ", 10000)) << c.Output();
    kill(c.Pid(), SIGINT);
    EXPECT_EQ(c.Finish(10000), 0);
    struct termios t = c.Modes();
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_EQ(c.Output().find(kEnter), std::string::npos); // never left the normal screen
}

TEST_F(TerminalProcessTest, AClosedTerminalEndsTheDoor) {
    ptytest::PtyChild c;
    LogOn(c);
    if (HasFatalFailure()) return;
    c.CloseTerminal();
    EXPECT_EQ(c.Finish(10000), 0);
}

// A second termination signal, when the first has not ended the program
// yet, gives the terminal back and ends it at once.
TEST(TerminalSignals, SecondSignalRestoresTheTerminalAndEnds) {
    ptytest::PtyChild c;
    ASSERT_TRUE(c.Run([] {
        platform::InstallLinuxPlatform(ConsoleWrite, platform::Environment{});
        platform::TheScreen().SetCell(1, 1, 'X', 0x1F);
        platform::FlushView();
        raise(SIGTERM);
        if (!platform::StopRequested()) _exit(90);
        raise(SIGHUP);
        _exit(91);
    }));
    EXPECT_EQ(c.Finish(10000), 128 + SIGHUP);
    EXPECT_NE(c.Output().find(kEnter), std::string::npos);
    ExpectTerminalUsable(c, false);
}

// Once a termination signal has come, pauses are skipped: the door runs
// straight to its next key wait and ends there.
TEST(TerminalSignals, PausesAfterASignalAreSkipped) {
    ptytest::PtyChild c;
    ASSERT_TRUE(c.Run([] {
        platform::InstallLinuxPlatform(ConsoleWrite, platform::Environment{});
        raise(SIGTERM);
        if (!platform::StopRequested()) _exit(90);
        platform::TheClock().Delay(60000);
        platform::TheClock().Delay(60000);
        _exit(7);
    }));
    EXPECT_EQ(c.Finish(10000), 7);
}

// A start-up failure on a terminal: the message stays readable on the
// normal screen, with its two bells only.
TEST_F(TerminalProcessTest, AStartUpFailureIsPlainTextOnTheNormalScreen) {
    ptytest::PtyChild c;
    ASSERT_TRUE(c.StartPipstack({}, dir));
    EXPECT_EQ(c.Finish(10000), 0);
    EXPECT_EQ(c.Output(),
              "\a\a" + kMark + " ERROR: Config file name not specified on command line!\r\n");
}

// Console text that comes while the local screen is shown (a fatal
// error's message) is written on the normal screen once it is back.
TEST(TerminalSignals, ConsoleTextWhileShownFollowsTheRestore) {
    ptytest::PtyChild c;
    ASSERT_TRUE(c.Run([] {
        platform::InstallLinuxPlatform(ConsoleWrite, platform::Environment{});
        platform::FlushView();
        platform::EchoConsole("\r\nRuntime error 5: File access denied (open data)\r\n");
        platform::RestoreLinuxPlatform();
        _exit(0);
    }));
    EXPECT_EQ(c.Finish(10000), 0);
    EXPECT_TRUE(
        EndsWith(c.Output(), kLeave + "\r\nRuntime error 5: File access denied (open data)\r\n"))
        << c.Output();
}

TEST_F(TerminalProcessTest, WithoutATerminalNothingButPlainText) {
    auto r = fake::RunPipstack({"door.cfg", "/L"}, dir, "Bob\n", 800, 10000, true);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Output.find(kMark + " Please enter your name: Bob\n"), std::string::npos)
        << r.Output;
    EXPECT_EQ(r.Output.find('\x1b'), std::string::npos) << r.Output;
}

} // namespace
