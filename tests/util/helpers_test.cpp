#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "door/door.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "support/fakes.h"
#include "util/helpers.h"

namespace {

using fake::DoorTest;

TEST(Formatting, PadCentreCommasAndRealText) {
    EXPECT_EQ(PadLeft("abc", 5), "   abc");
    EXPECT_EQ(PadLeft("abcdef", 5), "abcdef");
    EXPECT_EQ(PadLeft("abcde", 5), " abcde");
    EXPECT_EQ(CentreText("0123456789"), std::string(35, ' ') + "0123456789");
    EXPECT_EQ(CentreText(std::string(80, 'x')), std::string(80, 'x'));

    const std::pair<const char*, const char*> commas[] = {
        {"123", "123"},           {"1000", "1,000"}, {"123456", "123,456"},
        {"1234567", "1,234,567"}, {"0", "0"},        {"1000000000", "1,000,000,000"}};
    for (auto [in, out] : commas) {
        std::string s = in;
        AddCommas(s);
        EXPECT_EQ(s, out) << in;
    }
    EXPECT_EQ(RealToText(0), "0");
    EXPECT_EQ(RealToText(-5), "0");
    EXPECT_EQ(RealToText(999.9), "999");
    EXPECT_EQ(RealToText(1000), "1000");
    EXPECT_EQ(RealToText(1234.56), "1234");
    EXPECT_EQ(RealToText(1000000000000.0), "1000000000000");
    EXPECT_EQ(PointsText(5000.5), "5,000");
    // Below 1: from a tenth up the single digit 0, below a tenth no digit
    // at all (a jackpot halved down to there shows as an empty text).
    const std::pair<double, const char*> fractions[] = {{0.99, "0"},  {0.5, "0"},  {0.11, "0"},
                                                        {0.0999, ""}, {0.05, ""},  {0.001, ""},
                                                        {1e-30, ""},  {1e-300, ""}};
    for (auto [in, out] : fractions)
        EXPECT_EQ(RealToText(in), out) << in;
    EXPECT_EQ(PointsText(0.05), "");
    EXPECT_EQ(RealToText(1.0), "1");
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(UpperCase("abc-Z\xe4"), "ABC-Z\xe4");
}

TEST(Conversions, LeadingNumberCounts) {
    const std::pair<const char*, int32_t> ints[] = {{"12abc", 12},
                                                    {"abc", 0},
                                                    {" 42", 42},
                                                    {"", 0},
                                                    {"-5", -5},
                                                    {"2x", 2},
                                                    {"+7", 7},
                                                    {"-", 0},
                                                    {"$1F", 31},
                                                    {"40000", 40000},
                                                    {"99999999999", 999999999},
                                                    {"12 34", 12}};
    for (auto [in, out] : ints)
        EXPECT_EQ(TextToInt(in), out) << in;

    const std::pair<const char*, double> reals[] = {
        {"12abc", 12}, {"0.5", 0.5},  {"", 0},   {"abc", 0},  {"-3", -3},
        {"1e3", 1000}, {"1.5x", 1.5}, {"7.", 7}, {" 10", 10}, {"1e", 1}};
    for (auto [in, out] : reals)
        EXPECT_DOUBLE_EQ(TextToReal(in), out) << in;
}

class PromptTest : public DoorTest {};

TEST_F(PromptTest, InputLineLimitsEditsAndEchoes) {
    StartRemote();
    line.output.clear();
    std::string text;
    keys.Type("abcd\r");
    InputLine(text, 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(line.output.substr(0, 3), "abc");

    line.output.clear();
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
    EXPECT_EQ(
        line.output.find("\x1b[0;31;40m[\x1b[0;1;37;40m\xfe\x1b[0;31;40m] \x1b[0;34;40mPAUSE"), 0u);
    EXPECT_NE(line.output.find("\x1b[22;33H"), std::string::npos);
    EXPECT_EQ(Text(33, 22, 13), std::string(13, ' '));
    EXPECT_EQ(keys.Pending(), 0u);

    Session.AnsiEnabled = false;
    line.output.clear();
    keys.Type(" ");
    PausePrompt();
    EXPECT_EQ(line.output, "[\xfe] PAUSE [\xfe]" + std::string(13, ' ') + "\r\n");
}

TEST_F(PromptTest, RepeatedTextIsCutAt255) {
    StartRemote();
    line.output.clear();
    PrintRepeated("ab", 200);
    EXPECT_EQ(line.output.size(), 255u);
    line.output.clear();
    PrintRepeated("ab", 0);
    EXPECT_EQ(line.output, "");
}

TEST_F(PromptTest, FileTests) {
    EXPECT_FALSE(platform::PathExists("nothing"));
    EXPECT_FALSE(platform::PathExists(""));
    EXPECT_FALSE(DirExists("data"));
    ASSERT_EQ(platform::MakeDirectory("data"), 0);
    EXPECT_TRUE(DirExists("data"));
    EXPECT_TRUE(platform::PathExists("data"));
    ASSERT_EQ(platform::WriteWhole("data\\x.txt", "1", 1), 0);
    EXPECT_TRUE(platform::PathExists("data/x.txt"));
    ASSERT_EQ(platform::RemoveFile("data\\x.txt"), 0);
    EXPECT_FALSE(platform::PathExists("data/x.txt"));

    // A directory cannot be made over anything that is there.
    EXPECT_EQ(platform::MakeDirectory("data"), platform::DosAccessDenied);
    ASSERT_EQ(platform::WriteWhole("plain", "1", 1), 0);
    EXPECT_EQ(platform::MakeDirectory("plain"), platform::DosAccessDenied);
}

// As DOS finds them: names whatever their letter case, the exact spelling
// first; a new file under the name given, in the directory that exists.
TEST_F(PromptTest, NamesAreFoundWhateverTheirLetterCase) {
    // Made past the door's own name lookup, which would find the first.
    std::filesystem::create_directory("DATA");
    std::ofstream("DATA/STATS.DAT") << "dos";
    std::ofstream("DATA/Both.Dat") << "exact";
    std::ofstream("DATA/BOTH.DAT") << "upper";
    const std::pair<const char*, const char*> names[] = {
        {"data\\Stats.Dat", "DATA/STATS.DAT"},
        {"Data/stats.dat", "DATA/STATS.DAT"},
        {"data\\Both.Dat", "DATA/Both.Dat"},
        {"data\\both.dat", "DATA/BOTH.DAT"}, // of several, the first in byte order
        {"data\\HighScor.Dat", "DATA/HighScor.Dat"},
        {"data/busy.$$$", "DATA/busy.$$$"},
        {"other\\x.txt", "other/x.txt"},
        {"", ""}};
    for (auto [in, out] : names)
        EXPECT_EQ(platform::HostPath(in), out) << in;
    EXPECT_TRUE(DirExists("data"));
    std::string text;
    ASSERT_EQ(platform::ReadWhole("data\\Stats.Dat", text), 0);
    EXPECT_EQ(text, "dos");
    ASSERT_EQ(platform::WriteWhole("data\\HighScor.Dat", "new", 3), 0);
    EXPECT_TRUE(platform::PathExists("DATA/HighScor.Dat"));
    ASSERT_EQ(platform::RemoveFile("data\\stats.dat"), 0);
    EXPECT_FALSE(platform::PathExists("DATA/STATS.DAT"));
}

} // namespace
