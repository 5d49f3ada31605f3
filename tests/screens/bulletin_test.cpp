/*
 * Tests the top-ten bulletin file. A fixed table of ten names and scores is written out, then
 * checked four ways: its bytes against reference files, its line endings, its picture cell by cell
 * after printing it on the door's screen, and how the write behaves over an old file or on a path
 * that cannot be written. Each test calls SetTable first, because the writers read the shared
 * HighScores record.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/output.h"
#include "door/prompt.h"
#include "screens/screens.h"
#include "screens/screens_fixture.h"
#include "store/store.h"

namespace {

using screenstest::ScreensTest;

// Binary mode keeps every CR LF and byte as written. A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class BulletinTest : public ScreensTest {
  protected:
    // Every place starts as "No-One" with 0, then four places are named. Place 2 has a
    // 30-character name and the seven-digit score 1234567, shown as "1,234,567". This is the
    // widest row the checks below cover.
    void SetTable() {
        for (int k = 0; k < 10; ++k) {
            HighScores.HighNames[k] = "No-One";
            HighScores.HighScores[k] = 0;
        }
        HighScores.HighNames[0] = "Alice Smith";
        HighScores.HighScores[0] = 1500;
        HighScores.HighNames[1] = std::string(29, 'A') + "B"; // 30 characters
        HighScores.HighScores[1] = 1234567;
        HighScores.HighNames[8] = "Nine";
        HighScores.HighScores[8] = 999;
        HighScores.HighNames[9] = "Zed";
        HighScores.HighScores[9] = 7;
    }

    // The file's lines, each without its CR LF; false when a line lacks it.
    static bool Lines(const std::string& file, std::vector<std::string>& lines) {
        lines.clear();
        std::size_t from = 0;
        // Splits the file on CR LF only. A tail without CR LF fails, because find returns npos.
        // For example, "ab\r\ncd" yields "ab" and then false. An empty file gives no lines and
        // true.
        while (from < file.size()) {
            std::size_t end = file.find("\r\n", from);
            if (end == std::string::npos) return false;
            // A bare LF or CR before the line's CR LF also fails. The CR of the CR LF itself sits
            // at end, not before it, so it passes.
            if (file.find('\n', from) < end || file.find('\r', from) < end) return false;
            lines.push_back(file.substr(from, end - from));
            from = end + 2;
        }
        return true;
    }
};

TEST_F(BulletinTest, FrameAndPlacesMatchTheReferenceBytes) {
    SetTable();
    WriteTopBulletin(HighScores);
    std::string file = ReadFile(BulletinFileName);
    std::vector<std::string> lines;
    ASSERT_TRUE(Lines(file, lines)) << "every line ends with CR LF, nothing after the last";
    ASSERT_GE(lines.size(), 14u);
    std::string rows;
    // Takes the last 14 lines as rows 7 to 20 of the picture. The subtraction cannot wrap, because
    // of the size check above.
    for (std::size_t i = lines.size() - 14; i < lines.size(); ++i)
        rows += lines[i] + "\r\n";
    EXPECT_EQ(rows, ReadFile(PIPSTACK_SOURCE_DIR "/tests/fixtures/bulletin/rows_7_to_20.ans"));
    // No 0x1A byte may appear anywhere in the file.
    EXPECT_EQ(file.find('\x1a'), std::string::npos);
}

// The whole file, header included, as the program has always written it
// for this table.
TEST_F(BulletinTest, WholeFileMatchesTheReferenceBytes) {
    SetTable();
    EXPECT_EQ(TopBulletinText(HighScores),
              ReadFile(PIPSTACK_SOURCE_DIR "/tests/fixtures/bulletin/whole.ans"));
}

// Shown on an 80-column ANSI screen the file is a block from column 8 to
// column 66, 20 rows high.
TEST_F(BulletinTest, LooksRightOnAnAnsiScreen) {
    SetTable();
    WriteTopBulletin(HighScores);
    std::string file = ReadFile(BulletinFileName);
    ResetScreen();
    DoorPrint(file);
    // Masks the background bits of the attribute. Grey background is 7 in bits 4 to 6; the
    // foreground and blink bits are ignored.
    auto greyBackground = [&](int col, int row) { return (Attr(col, row) & 0x70) == 0x70; };
    for (int row = 1; row <= 20; ++row) {
        EXPECT_EQ(Text(1, row, 7), "       ") << row;
        EXPECT_TRUE(greyBackground(8, row)) << row;
        EXPECT_TRUE(greyBackground(66, row)) << row;
    }
    for (int row = 3; row <= 5; ++row) {
        EXPECT_TRUE(greyBackground(12, row)) << row;
        EXPECT_TRUE(greyBackground(62, row)) << row;
    }
    // Header: the frame's top, light blue, the title box with its title.
    EXPECT_EQ(Text(9, 1, 57), std::string(57, '\xdc'));
    EXPECT_EQ(Attr(9, 1), 0x78);
    EXPECT_EQ(Text(10, 2, 55), std::string(55, '\xdb'));
    EXPECT_EQ(Attr(10, 2) & 0x0F, 0x09);
    EXPECT_EQ(Text(13, 3, 49), "\xda" + std::string(47, '\xc4') + "\xbf");
    EXPECT_EQ(Attr(13, 3), 0x7F);
    EXPECT_EQ(Attr(61, 3), 0x70);
    std::string row4 = Text(14, 4, 47);
    std::size_t at = row4.find("Pipstack Top Ten");
    ASSERT_NE(at, std::string::npos) << row4;
    EXPECT_EQ(Attr(14 + static_cast<int>(at), 4), 0x78);
    EXPECT_EQ(Attr(63, 4) & 0x0F, 0x01);
    EXPECT_EQ(Text(13, 5, 49), "\xc0" + std::string(47, '\xc4') + "\xd9");
    EXPECT_EQ(Text(10, 6, 5), std::string(5, '\xdb'));
    EXPECT_EQ(Text(15, 6, 49), std::string(49, '\xdc'));
    EXPECT_EQ(Attr(15, 6), 0x19);
    // Places: number ending in column 12, name from 14, score ending in 62.
    EXPECT_EQ(Text(12, 9, 1), "1");
    EXPECT_EQ(Text(14, 9, 11), "Alice Smith");
    EXPECT_EQ(Text(58, 9, 5), "1,500");
    // After a score that ends in 62 come two blanks, then the frame's right edge at column 65.
    EXPECT_EQ(Text(63, 9, 3), "  \xde");
    EXPECT_EQ(Text(11, 18, 2), "10");
    EXPECT_EQ(Text(62, 15, 1), "0");
    EXPECT_EQ(Text(14, 15, 6), "No-One");
    // The 30-character name makes its row one column wider.
    EXPECT_EQ(Text(14, 10, 30), std::string(29, 'A') + "B");
    EXPECT_EQ(Text(55, 10, 9), "1,234,567");
    EXPECT_EQ(Text(66, 10, 1), "\xde");
    EXPECT_EQ(Text(9, 20, 57), std::string(57, '\xdf'));
}

TEST_F(BulletinTest, AnExistingFileIsReplacedWhole) {
    SetTable();
    // 20000 bytes is longer than the bulletin. Any tail left from the old file would show up as
    // 'x'.
    std::ofstream(BulletinFileName, std::ios::binary) << std::string(20000, 'x');
    WriteTopBulletin(HighScores);
    std::string file = ReadFile(BulletinFileName);
    EXPECT_EQ(file, TopBulletinText(HighScores));
    EXPECT_EQ(file.find('x'), std::string::npos);
}

TEST_F(BulletinTest, AFailedWriteEndsTheProgramWithTheDosError) {
    SetTable();
    // A directory at the bulletin's path makes writing it fail. The program must end with a
    // positive code, and its message on rows 1 to 23 must name the file.
    std::filesystem::create_directory(BulletinFileName);
    int code = RunUntilEnd([] { WriteTopBulletin(HighScores); });
    EXPECT_GT(code, 0);
    bool named = false;
    for (int row = 1; row <= 23; ++row)
        if (Row(row).find("PST_TOP.ANS") != std::string::npos) named = true;
    EXPECT_TRUE(named);
}

} // namespace
