// The keyboard on a real pseudo-terminal: raw mode, keys, the local logon
// line, hanging up.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/terminal_keyboard.h"

namespace {

class TerminalKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        platform::ClearStop();
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        close(slave_);
        platform::ClearStop();
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Keys that arrive within a short while.
    std::vector<int> Keys(platform::TerminalKeyboard& kb) {
        std::vector<int> out;
        for (int i = 0; i < 20; ++i) {
            while (kb.KeyPressed())
                out.push_back(kb.ReadKey());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return out;
    }
    int master_ = -1, slave_ = -1;
};

TEST_F(TerminalKeyboardTest, RawWhileOpenAndTheModesBackAfterwards) {
    struct termios before;
    tcgetattr(slave_, &before);
    ASSERT_TRUE(before.c_lflag & ICANON);
    {
        platform::TerminalKeyboard kb(slave_, nullptr);
        ASSERT_TRUE(kb.Open());
        struct termios raw;
        tcgetattr(slave_, &raw);
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));

        kb.Suspend(); // the sysop's shell gets the terminal as it was
        struct termios shell;
        tcgetattr(slave_, &shell);
        EXPECT_EQ(shell.c_lflag, before.c_lflag);
        kb.Resume();
        tcgetattr(slave_, &raw);
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    } // closed when it goes
    struct termios after;
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(TerminalKeyboardTest, KeysSequencesAndALoneEsc) {
    platform::TerminalKeyboard kb(slave_, nullptr);
    ASSERT_TRUE(kb.Open());
    EXPECT_FALSE(kb.KeyPressed());

    // Ctrl-C is a key, not a signal; Enter is 13; DEL is backspace.
    Type("a\x03\r\x7f\x1b[20~\x1b[[A");
    EXPECT_EQ(Keys(kb), (std::vector<int>{'a', 3, 13, 8, 0, 67, 0, 59}));

    // ESC alone comes as 27 soon after; ESC then d at once is Alt-D.
    Type("\x1b");
    EXPECT_EQ(Keys(kb), (std::vector<int>{27}));
    Type("\x1b"
         "d");
    EXPECT_EQ(Keys(kb), (std::vector<int>{0, 32}));

    // A wait for a key blocks until one comes.
    std::thread typist([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Type("z");
    });
    EXPECT_EQ(kb.ReadKey(), 'z');
    typist.join();
}

TEST_F(TerminalKeyboardTest, ReadLineEditsAndEchoes) {
    std::vector<std::string> echoes;
    platform::TerminalKeyboard kb(slave_, [&](std::string_view s) { echoes.emplace_back(s); });
    ASSERT_TRUE(kb.Open());
    // Backspace on an empty line does nothing; function keys and control
    // keys are not part of a name; a character past the limit is dropped.
    Type("\x7f"
         "Bo\x7f"
         "b\x1b[17~\x01 \xc3\xa9xyz\r");
    std::string line;
    ASSERT_TRUE(kb.ReadLine(line, 5));
    EXPECT_EQ(line, "Bb \x82x");
    EXPECT_EQ(echoes, (std::vector<std::string>{"B", "o", "\b \b", "b", " ", "\x82", "x", "\r\n"}));
}

TEST_F(TerminalKeyboardTest, AHangUpStopsTheWaitAndTheDoor) {
    platform::TerminalKeyboard kb(slave_, nullptr);
    ASSERT_TRUE(kb.Open());
    close(master_);
    master_ = -1;
    std::string line;
    EXPECT_FALSE(kb.ReadLine(line, 80)); // returns instead of waiting for ever
    EXPECT_FALSE(kb.KeyPressed());
    EXPECT_EQ(kb.Fd(), -1); // nothing left to wait on
    EXPECT_TRUE(platform::StopRequested());
}

} // namespace
