#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "door/com.h"
#include "door/input.h"
#include "door/output.h"
#include "door/settings.h"
#include "door/shell.h"
#include "door/state.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/line_telnet.h"
#include "platform/pty_child.h"
#include "platform/screen.h"
#include "platform/terminal_view.h"
#include "support/fakes.h"
#include "sysop_fixture.h"

namespace {

using sysopfix::Padded;
using sysopfix::Picture;
using sysopfix::RowOf;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// A caller's line whose bytes come from a file: what a shell script
// appends there is what the caller typed while the shell ran.
class FileFedLine : public fake::FakeLine {
  public:
    FileFedLine(fake::FakeClock& clock, std::string path)
        : FakeLine(clock), path_(std::move(path)) {}
    int Read(uint8_t* buf, std::size_t max) override {
        std::string typed = ReadFile(path_);
        if (typed.size() > seen_) {
            Send(typed.substr(seen_));
            seen_ = typed.size();
        }
        return FakeLine::Read(buf, max);
    }

  private:
    std::string path_;
    std::size_t seen_ = 0;
};

// Notes when the local screen's view is handed back and taken again,
// and what the local screen showed when it was handed back.
class RecordingView : public platform::ScreenView {
  public:
    explicit RecordingView(std::function<void(const char*)> note) : note_(std::move(note)) {}
    void Flush(const platform::LocalScreen&) override {}
    void Restore() override {
        note_("view restore");
        auto& scr = platform::TheScreen();
        for (int c = 1; c <= 80; ++c)
            RowOneAtRestore += static_cast<char>(scr.CharAt(c, 1));
    }
    void Reclaim() override { note_("view reclaim"); }
    std::string RowOneAtRestore;

  private:
    std::function<void(const char*)> note_;
};

class ShellTest : public sysopfix::SysopTest {
  protected:
    void SetUp() override {
        SysopTest::SetUp();
        for (const char* name : {"COMSPEC", "SHELL"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved_)
            SetEnv(name, value ? value->c_str() : nullptr);
        SysopTest::TearDown();
    }

    // The shell the door's settings name for COMSPEC and SHELL (unset:
    // empty), as start-up takes it from the environment.
    static void UseShell(const std::optional<std::string>& comspec,
                         const std::optional<std::string>& shell = std::nullopt) {
        platform::Environment env;
        env.Comspec = comspec.value_or("");
        env.Shell = shell.value_or("");
        DoorState.ShellProgram = ShellProgramOf(env);
    }

    static void SetEnv(const std::string& name, const char* value) {
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

    // Writes an executable shell script into the test directory.
    std::string WriteScript(const std::string& name, const std::string& body) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string RealDir() const { return std::filesystem::canonical(dir).string(); }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellTest, RemoteCallerWaitsAndGetsItsScreenBack) {
    StartRemote();
    FileFedLine caller(clock, dir + "/caller.typed");
    ComAttachDevice(&caller);
    const std::string record = dir + "/record";
    // The shell takes a moment, records its arguments and directory, and
    // the caller types a k while it runs.
    std::string shell =
        WriteScript("shell.sh", "sleep 0.2\n"
                                "{ echo \"args $#\"; pwd -P; } > '" +
                                    record + "'\nprintf k >> '" + dir + "/caller.typed'\n");
    UseShell(shell);

    std::vector<std::string> handOver;
    auto note = [&](const char* what) {
        handOver.push_back(std::string(what) + (Exists(record) ? " after" : " before"));
    };
    RecordingView view(note);
    platform::SetView(&view);
    sysop.OnHandOver = note;

    PaintScreen();
    Picture before = sysopfix::TakePicture();
    std::size_t mark = caller.output.size();
    sysop.Extended(platform::KeyAltD);
    // The key the caller typed during the shell is read afterwards.
    EXPECT_EQ(DoorReadKey(), 'k');

    EXPECT_EQ(ReadFile(record), "args 0\n" + RealDir() + "\n");
    EXPECT_EQ(handOver, (std::vector<std::string>{"view restore before", "keyboard suspend before",
                                                  "keyboard resume after", "view reclaim after"}));
    EXPECT_EQ(view.RowOneAtRestore, Padded("Type EXIT to return to the door....."));
    EXPECT_EQ(platform::CurrentDirectory(), RealDir());

    std::string sent = caller.output.substr(mark);
    EXPECT_NE(sent.find("\x1b[0;1;33;40mYour sysop has dropped to DOS....."), std::string::npos);
    EXPECT_EQ(sent.find("Type EXIT"), std::string::npos) << "the prompt is the sysop's only";
    EXPECT_TRUE(sysopfix::SameRows(before, sysopfix::TakePicture(), 1, 22));
    sysopfix::Place local = sysopfix::CurrentPlace();
    EXPECT_EQ(local.Column, 10);
    EXPECT_EQ(local.Row, 7);
    EXPECT_EQ(local.Attr, 0x4B);
    sysopfix::Place remote;
    Picture callerScreen = CallerScreen(sent, &remote);
    EXPECT_TRUE(sysopfix::SameRows(before, callerScreen, 1, 22));
    EXPECT_EQ(remote.Column, 10);
    EXPECT_EQ(remote.Row, 7);
    EXPECT_EQ(remote.Attr, 0x4B);
}

TEST_F(ShellTest, ComspecThenShellNamesTheProgramRunWithoutArguments) {
    StartLocal();
    for (const char* name : {"a", "b", "odd"}) {
        std::string file = std::string(name) == "odd" ? "my shell; echo x" : name;
        WriteScript(file, "echo \"" + std::string(name) + " $#\" >> '" + dir + "/ran'\n");
    }
    std::string a = dir + "/a", b = dir + "/b", odd = dir + "/my shell; echo x";
    struct Case {
        const char* what;
        std::optional<std::string> comspec, shell;
        std::string ran; // empty: nothing ran
    };
    const Case cases[] = {
        {"COMSPEC first", a, b, "a 0\n"},
        {"SHELL without COMSPEC", std::nullopt, b, "b 0\n"},
        {"an empty COMSPEC counts as unset", "", b, "b 0\n"},
        {"the value is a path, not a command line", odd, std::nullopt, "odd 0\n"},
        {"a program that cannot start is not reported", dir + "/missing", b, ""},
    };
    DoorPrint("Still here");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseShell(c.comspec, c.shell);
        std::filesystem::remove(dir + "/ran");
        Picture before = sysopfix::TakePicture();
        EXPECT_EQ(RunUntilEnd(DropToDos), -1);
        EXPECT_EQ(Exists(dir + "/ran") ? ReadFile(dir + "/ran") : "", c.ran);
        EXPECT_TRUE(sysopfix::SameRows(before, sysopfix::TakePicture(), 1, 22));
        EXPECT_EQ(RowOf(sysopfix::TakePicture(), 1), Padded("Still here"));
    }
}

TEST_F(ShellTest, ADirectoryThatCannotBeMadeCurrentAgainIsFatal) {
    StartLocal();
    std::string gone = dir + ".gone";
    UseShell(WriteScript("shell.sh", "mv '" + dir + "' '" + gone + "'\n"));
    int code = RunUntilEnd(DropToDos);
    int dosError = platform::ChangeDirectory(dir);
    EXPECT_NE(dosError, 0);
    EXPECT_EQ(code, dosError);
    bool named = false;
    for (int r = 1; r <= 23; ++r)
        named |= Row(r).find("chdir " + dir) != std::string::npos;
    EXPECT_TRUE(named) << "the message names the operation and the directory";
    std::error_code ec;
    std::filesystem::remove_all(gone, ec);
}

TEST_F(ShellTest, TheShellDoesNotGetTheCallersConnection) {
    // A caller on a telnet socket, as a DOOR32.SYS host hands it over.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    platform::TelnetLine caller;
    ASSERT_TRUE(caller.Open(fds[0]));
    StartRemote();
    ComAttachDevice(&caller);
    std::string probe = "/proc/$$/fd/" + std::to_string(fds[0]);
    UseShell(WriteScript("shell.sh", "if [ -e " + probe +
                                         " ]; then echo held; else echo "
                                         "closed; fi > '" +
                                         dir + "/fd'\n"));
    EXPECT_EQ(RunUntilEnd(DropToDos), -1);
    EXPECT_EQ(ReadFile(dir + "/fd"), "closed\n");
    ComReset();
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(ShellTest, AltDInsideAChatBringsTheChatBack) {
    StartLocal();
    UseShell(WriteScript("shell.sh", "echo ran >> '" + dir + "/ran'\n"));
    PaintScreen();
    Picture before = sysopfix::TakePicture();
    sysop.Extended(platform::KeyF10);
    sysop.Type("hi");
    sysop.Extended(platform::KeyAltD);
    sysop.Type("!\x1bq");
    EXPECT_EQ(DoorReadKey(), 'q');

    EXPECT_EQ(ReadFile(dir + "/ran"), "ran\n");
    // The chat screen came back and typing went on where it stopped.
    EXPECT_EQ(RowOf(sysop.AtEsc, 1), Padded("hi!"));
    EXPECT_EQ(sysopfix::AttrAt(sysop.AtEsc, 3, 1), 0x0F);
    EXPECT_EQ(sysopfix::CharAt(sysop.AtEsc, 1, 11), 0xCD);
    EXPECT_EQ(sysopfix::CharAt(sysop.AtEsc, 35, 11), 'C');
    EXPECT_TRUE(sysop.ChatActiveAtEsc);
    // And the end of the chat brought back the screen from before it.
    EXPECT_TRUE(sysopfix::SameRows(before, sysopfix::TakePicture(), 1, 22));
}

// The real program on a pseudo-terminal as the sysop's terminal.
class ShellProcessTest : public ShellTest {
  protected:
    // Waits for a condition on files while taking in what the door writes.
    static bool WaitUntil(ptytest::PtyChild& c, const std::function<bool()>& done) {
        for (int waited = 0; waited < 15000; waited += 100)
            if (c.WaitUntil(done, 100)) return true;
        return false;
    }
    // The door runs (has not ended) at this moment.
    static bool Running(pid_t pid) {
        siginfo_t info{};
        return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
};

TEST_F(ShellProcessTest, AltDGivesTheSysopTheTerminalAndTheDoorWaits) {
    const std::string enter(platform::TerminalView::EnterSequence);
    const std::string leave(platform::TerminalView::LeaveSequence);
    std::ofstream(dir + "/door.cfg", std::ios::binary) << "GAP\r\nC:\\BBS\\\r\n\r\n\r\n0\r\n";
    const std::string record = dir + "/record";
    // A stand-in for the shell: notes that it ran, where and with how many
    // arguments, then reads a line from the terminal as a shell would.
    SetEnv("COMSPEC",
           WriteScript("shell.sh", "echo \"started $#\" >> '" + record + "'\npwd -P >> '" + record +
                                       "'\nIFS= read -r line\necho \"read $line\" >> '" + record +
                                       "'\n")
               .c_str());
    auto recorded = [&](const std::string& text) {
        return ReadFile(record).find(text) != std::string::npos;
    };

    ptytest::PtyChild c;
    ASSERT_TRUE(c.StartPipstack({"door.cfg", "/L"}, dir));
    ASSERT_TRUE(c.WaitFor("Please enter your name: ", 10000)) << c.Output();
    c.Type("Tester\r");
    ASSERT_TRUE(c.WaitFor(enter, 10000)) << c.Output();

    std::size_t altD = c.Output().size();
    c.Type("\x1b"
           "d");
    ASSERT_TRUE(WaitUntil(c, [&] { return recorded("started"); })) << c.Output().substr(altD);
    // The terminal is the shell's, in its normal modes, with the prompt.
    ASSERT_TRUE(c.WaitFor("Type EXIT to return to the door.....\r\n", 10000, altD))
        << c.Output().substr(altD);
    // (after the local screen was left, on the sysop's normal screen)
    std::size_t left = c.Output().find(leave, altD);
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(c.Output().find("Type EXIT to return to the door.....\r\n", left), std::string::npos);
    struct termios modes = c.Modes();
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_iflag & ICRNL);

    std::size_t typed = c.Output().size();
    c.Type("exit\r");
    ASSERT_TRUE(WaitUntil(c, [&] { return recorded("read exit"); })) << ReadFile(record);
    // The door took the terminal back only after the shell had ended.
    ASSERT_TRUE(c.WaitFor(enter, 10000, typed)) << c.Output().substr(typed);
    EXPECT_EQ(c.Output().substr(altD, typed - altD).find(enter), std::string::npos);
    EXPECT_EQ(ReadFile(record), "started 0\n" + RealDir() + "\nread exit\n");

    // Ctrl-C in the shell is the shell's business: the door goes on.
    std::size_t second = c.Output().size();
    c.Type("\x1b"
           "d");
    ASSERT_TRUE(WaitUntil(c, [&] {
        std::string r = ReadFile(record);
        return r.find("started", r.find("read exit")) != std::string::npos;
    }));
    ASSERT_TRUE(c.WaitFor("Type EXIT", 10000, second));
    std::size_t interrupted = c.Output().size();
    c.Type("\x03");
    ASSERT_TRUE(c.WaitFor(enter, 10000, interrupted)) << c.Output().substr(interrupted);
    c.WaitUntil([] { return false; }, 500);
    EXPECT_TRUE(Running(c.Pid()));

    c.Type("\x1b[20~");
    EXPECT_EQ(c.Finish(10000), 0);
}

} // namespace
