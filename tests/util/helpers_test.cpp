#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST(Conversions, LeadingRealNumberCounts) {
    const std::pair<const char*, double> reals[] = {
        {"12abc", 12}, {"0.5", 0.5},  {"", 0},   {"abc", 0},  {"-3", -3},
        {"1e3", 1000}, {"1.5x", 1.5}, {"7.", 7}, {" 10", 10}, {"1e", 1}};
    for (auto [in, out] : reals)
        EXPECT_DOUBLE_EQ(TextToReal(in), out) << in;
}

class FilesTest : public DoorTest {};

TEST_F(FilesTest, FileTests) {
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
TEST_F(FilesTest, NamesAreFoundWhateverTheirLetterCase) {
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
