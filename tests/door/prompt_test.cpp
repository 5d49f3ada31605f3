/*
 * Checks line input, hotkeys, the pause prompt and repeated text for a remote caller, with keys
 * typed on the fake keyboard or sent over the line.
 */
#include "door/prompt.h"

#include <gtest/gtest.h>

#include "door/session.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace {

using fake::DoorTest;

class PromptTest : public DoorTest {};

TEST_F(PromptTest, InputLineLimitsEditsAndEchoes) {
    StartRemote();
    line.output.clear();
    std::string text;
    keys.Type("abcd\r");
    // Input stops at three characters: the fourth is neither stored nor echoed, and Enter ends the
    // line.
    InputLine(text, 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(line.output.substr(0, 3), "abc");

    line.output.clear();
    // The reused string is replaced, not appended to, so the result is only q.
    keys.Type("\bxyz\x18q\r");
    InputLine(text, 3);
    EXPECT_EQ(text, "q");
    // backspace on an empty line prints nothing; Ctrl-X erases three
    EXPECT_EQ(line.output.substr(0, 12), "xyz\b \b\b \b\b \b");
}

// Most terminals send DEL (127) for the Backspace key.
TEST_F(PromptTest, InputLineTakesDelFromTheCallerAsBackspace) {
    StartRemote();
    line.output.clear();
    std::string text;
    // A DEL on an empty line, like the later ones, is treated as backspace.
    line.Send("\x7f"
              "12\x7f\x7f"
              "5\r");
    InputLine(text, 10);
    EXPECT_EQ(text, "5");
    EXPECT_EQ(line.output.substr(0, 9), "12\b \b\b \b5");
}

TEST_F(PromptTest, HotkeyUppercasesAndIgnoresOthers) {
    StartRemote();
    line.output.clear();
    keys.Type("xq7y");
    // Keys outside the set are dropped and y is upper-cased before matching; no hotkey is echoed.
    EXPECT_EQ(GetHotkey("YN\n\r"), 'Y');
    keys.Type("\r");
    EXPECT_EQ(GetHotkey("YN\n\r"), '\r');
    EXPECT_EQ(line.output, "");
}

TEST_F(PromptTest, PausePromptDrawsWaitsAndErases) {
    StartRemote();
    platform::TheScreen().GotoXY(33, 22);
    line.output.clear();
    keys.Type(" ");
    PausePrompt();
    // The prompt is drawn where the cursor was, then the cursor is sent back to 33,22 and the 13
    // cells are blanked, and the space that ended the pause is consumed.
    EXPECT_EQ(
        line.output.find("\x1b[0;31;40m[\x1b[0;1;37;40m\xfe\x1b[0;31;40m] \x1b[0;34;40mPAUSE"), 0u);
    EXPECT_NE(line.output.find("\x1b[22;33H"), std::string::npos);
    EXPECT_EQ(Text(33, 22, 13), std::string(13, ' '));
    EXPECT_EQ(keys.Pending(), 0u);

    Session.AnsiEnabled = false;
    line.output.clear();
    keys.Type(" ");
    PausePrompt();
    // Without ANSI the prompt is covered with 13 spaces followed by a new line.
    EXPECT_EQ(line.output, "[\xfe] PAUSE [\xfe]" + std::string(13, ' ') + "\r\n");
}

TEST_F(PromptTest, RepeatedTextIsCutAt255) {
    StartRemote();
    line.output.clear();
    // 200 copies of "ab" would be 400 bytes, but output is cut at 255, and a count of 0 sends
    // nothing.
    PrintRepeated("ab", 200);
    EXPECT_EQ(line.output.size(), 255u);
    line.output.clear();
    PrintRepeated("ab", 0);
    EXPECT_EQ(line.output, "");
}

} // namespace
