// The real program on a pseudo-terminal that a host says is a local
// caller's (DOOR32.SYS of comm type 0), started without /L: whoever types
// there may be a remote caller on a host that runs doors on the caller's
// terminal, so the sysop's keys do nothing and the status line is not
// shown, unless the sysop says the console is theirs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "platform/pty_child.h"
#include "platform/term_model.h"
#include "platform/terminal_view.h"
#include "store/records.h"
#include "support/fakes.h"

namespace {

const std::string kPause = "PAUSE";
const std::string kMenuPrompt = "\xc2\xbb";   // the menu's "»" as the sysop's view shows it
const std::string kCallerMenuPrompt = "\xaf"; // and as the caller's line carries it
// ESC d (Alt-D), F6 twice, F7, F10, Home, F9 as an xterm sends them.
const std::string kSysopKeys = "\x1b"
                               "d\x1b[17~\x1b[17~\x1b[18~\x1b[21~\x1b[1~\x1b[20~";

// The processes whose parent is pid.
int ChildrenOf(pid_t pid) {
    int count = 0;
    DIR* d = opendir("/proc");
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: comm may hold blanks, so read after ')'.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
            ++count;
    }
    closedir(d);
    return count;
}

int16_t StoredMinutesLeft(const std::string& dir) {
    std::ifstream f(dir + "/data/PIPSTACK.Dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < PlayerRecordSize) return -1;
    PlayerRecord r;
    DecodePlayer(reinterpret_cast<const uint8_t*>(bytes.data()), r);
    return r.MinutesLeftToday;
}

// What the terminal shows now: the output since the door took it.
ptytest::TermModel Shown(const ptytest::PtyChild& c) {
    ptytest::TermModel t;
    t.Lenient = true;
    std::size_t at = c.Output().rfind(platform::TerminalView::EnterSequence);
    if (at != std::string::npos) t.Play(c.Output().substr(at));
    return t;
}

class SysopConsoleProcessTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        std::ofstream(dir + "/door.cfg", std::ios::binary) << "DOOR32\r\n.\r\n\r\n\r\n0\r\n";
        // As Synchronet writes it for a standard-I/O door.
        std::ofstream(dir + "/DOOR32.SYS", std::ios::binary)
            << "0\n-1\n38400\nSynchronet BBS for Linux Version 3.20a\n17\nTest Caller\n"
               "Tester\n50\n45\n1\n1\n";
        unsetenv("PIPSTACK_LINE");
        unsetenv("PIPSTACK_SYSOP_CONSOLE");
    }
    void TearDown() override {
        unsetenv("PIPSTACK_LINE");
        unsetenv("PIPSTACK_SYSOP_CONSOLE");
        fake::DoorTest::TearDown();
    }

    // Starts the door, gets to the main menu and types the sysop's keys
    // there; returns the output position before the keys.
    std::size_t TypeAtTheMenu(ptytest::PtyChild& c, const std::string& keys,
                              const std::string& prompt = kMenuPrompt) {
        EXPECT_TRUE(c.StartPipstack({"door.cfg"}, dir));
        EXPECT_TRUE(c.WaitFor(kPause, 10000)) << c.Output();
        std::size_t title = c.Output().size();
        c.Type(" ");
        EXPECT_TRUE(c.WaitFor(prompt, 10000, title)) << c.Output();
        c.WaitUntil([] { return false; }, 300); // the menu drawn in full
        std::size_t mark = c.Output().size();
        c.Type(keys);
        c.WaitUntil([] { return false; }, 1500);
        return mark;
    }

    // The keys typed after mark did nothing of the sysop's: the door runs
    // on at its menu with no shell or chat started; Q and Q end the
    // visit, and the minutes stored are the caller's 30, untouched.
    void ExpectNoSysopActionAndQuit(ptytest::PtyChild& c, std::size_t mark,
                                    const std::string& prompt) {
        EXPECT_EQ(waitpid(c.Pid(), nullptr, WNOHANG), 0) << "the door ended";
        EXPECT_EQ(ChildrenOf(c.Pid()), 0);
        std::string after = c.Output().substr(mark);
        EXPECT_EQ(after.find("Type EXIT"), std::string::npos) << after;
        EXPECT_EQ(after.find("Chat"), std::string::npos) << after;
        EXPECT_EQ(c.Output().find("Security Level"), std::string::npos);

        mark = c.Output().size();
        c.Type("q");
        ASSERT_TRUE(c.WaitFor(prompt, 10000, mark)) << c.Output().substr(mark);
        c.WaitUntil([] { return false; }, 300);
        c.Type("q");
        EXPECT_EQ(c.Finish(15000), 0);
        EXPECT_EQ(StoredMinutesLeft(dir), 30);
    }
};

TEST_F(SysopConsoleProcessTest, ALocalDropFileWithoutSlashLGivesNoSysopKeys) {
    ptytest::PtyChild c;
    std::size_t mark = TypeAtTheMenu(c, kSysopKeys);
    if (HasFailure()) return;
    // No status line, nor its key help.
    EXPECT_EQ(Shown(c).Text(1, 24, 80), std::string(80, ' '));
    EXPECT_EQ(Shown(c).Text(1, 25, 80), std::string(80, ' '));
    ExpectNoSysopActionAndQuit(c, mark, kMenuPrompt);
}

// With the caller on standard input and output the terminal is the
// caller's line: the sysop's keys are just the caller's bytes.
TEST_F(SysopConsoleProcessTest, OnStandardInputAndOutputNoSysopKeys) {
    setenv("PIPSTACK_LINE", "stdio", 1);
    setenv("PIPSTACK_SYSOP_CONSOLE", "1", 1); // no claim makes it the sysop's
    ptytest::PtyChild c;
    std::size_t mark = TypeAtTheMenu(c, kSysopKeys, kCallerMenuPrompt);
    unsetenv("PIPSTACK_LINE");
    if (HasFailure()) return;
    ExpectNoSysopActionAndQuit(c, mark, kCallerMenuPrompt);
}

TEST_F(SysopConsoleProcessTest, TheSysopMayClaimTheConsole) {
    setenv("PIPSTACK_SYSOP_CONSOLE", "1", 1);
    ptytest::PtyChild c;
    // Home shows the key help; F9 ends the door.
    std::size_t mark = TypeAtTheMenu(c, "\x1b[1~");
    EXPECT_TRUE(c.WaitUntil([&] { return Shown(c).Text(65, 24, 14) == "[F9] Quit Door"; }, 5000))
        << c.Output().substr(mark);
    c.Type("\x1b[20~");
    EXPECT_EQ(c.Finish(15000), 0);
}

} // namespace
