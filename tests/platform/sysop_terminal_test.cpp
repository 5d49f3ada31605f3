// The one place that hands the sysop's terminal away and takes it back:
// what the view and the keyboard are told, in which order, and which of
// them stay attached.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sysop_terminal.h"

namespace {

// Shared record of every fake call and sysop-log line, in the order they happened. SetUp clears
// it, so each test sees only its own calls.
std::vector<std::string> gNotes;

class NotingView : public platform::ScreenView {
  public:
    void Flush(const platform::LocalScreen&) override { gNotes.push_back("view flush"); }
    void Restore() override { gNotes.push_back("view restore"); }
    void Reclaim() override { gNotes.push_back("view reclaim"); }
    void Finish() override { gNotes.push_back("view finish"); }
};

class NotingKeyboard : public platform::Keyboard {
  public:
    // Present returns true, so Detached can tell this fake apart from whatever TheKeyboard hands
    // back once no keyboard is set.
    bool Present() override { return true; }
    int Fd() override { return -1; }
    bool KeyPressed() override { return false; }
    uint8_t ReadKey() override { return 0; }
    bool ReadLine(std::string&, std::size_t) override { return false; }
    void Suspend() override { gNotes.push_back("keyboard suspend"); }
    void Resume() override { gNotes.push_back("keyboard resume"); }
};

class SysopTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gNotes.clear();
        platform::SetView(&view);
        platform::SetKeyboard(&keyboard);
        platform::SetConsoleEcho(nullptr);
        platform::SetSysopLog(
            [](std::string_view text) { gNotes.push_back("log " + std::string(text)); });
    }
    // Resets every global hook, because they would otherwise keep pointing at this fixture's
    // members after it is destroyed.
    void TearDown() override {
        platform::SetView(nullptr);
        platform::SetKeyboard(nullptr);
        platform::SetConsoleEcho(nullptr);
        platform::SetSysopLog(nullptr);
    }
    bool Attached() const {
        return platform::TheView() == &view && &platform::TheKeyboard() == &keyboard;
    }
    bool Detached() const {
        return platform::TheView() == nullptr && !platform::TheKeyboard().Present();
    }

    NotingView view;
    NotingKeyboard keyboard;
};

TEST_F(SysopTerminalTest, LentForAProgramAndTakenBackWithBothStillAttached) {
    platform::SysopTerminal terminal;
    EXPECT_TRUE(terminal.Lend());
    // Lend flushes the view before restoring it and only then suspends the keyboard. TakeBack runs
    // the matching steps in reverse order.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"view flush", "view restore", "keyboard suspend"}));
    gNotes.clear();
    terminal.TakeBack();
    EXPECT_EQ(gNotes, (std::vector<std::string>{"keyboard resume", "view reclaim"}));
    EXPECT_TRUE(Attached());

    // Without a view there is no local screen out of sight to tell about.
    platform::SetView(nullptr);
    EXPECT_FALSE(terminal.Lend());
    terminal.TakeBack();
}

TEST_F(SysopTerminalTest, GivenToTheCallerForGoodTheConsoleGoesToTheLog) {
    platform::SysopTerminal::GiveToCaller();
    // Unlike Lend, giving the terminal away does not flush the view, and both fakes are detached
    // afterwards.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"view restore", "keyboard suspend"}));
    EXPECT_TRUE(Detached());
    gNotes.clear();
    platform::EchoConsole("note");
    // With the terminal given away, console text reaches the sysop log callback set in SetUp.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"log note"}));

    // The end then has nothing left to give back.
    gNotes.clear();
    platform::SysopTerminal::Release();
    // Release after GiveToCaller calls nothing on the fakes, because they were already detached.
    EXPECT_TRUE(gNotes.empty());
}

TEST_F(SysopTerminalTest, ReleasedAtTheEndTheViewFinishes) {
    platform::SysopTerminal::Release();
    // Released without having been given away, the view gets Finish rather than Restore, and the
    // keyboard is suspended after it.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"view finish", "keyboard suspend"}));
    EXPECT_TRUE(Detached());
}

} // namespace
