/*
 * Tests for the listing screens (high scores, hall of fame, your info, today's high, the waiting
 * notices and help), checking the cell and colour attribute where each piece lands. Each test sets
 * up player or store state, queues one space per pause prompt with keys.Type, calls the screen,
 * and reads the local screen back through the fixture's Span and Text. PromptWasAt finds where a
 * pause prompt stood by the thirteen black-on-black blanks it leaves behind. The help test also
 * searches the bytes sent to the remote caller, because its first page is no longer on the screen.
 */
#include <string>

#include <gtest/gtest.h>

#include "door/session.h"
#include "screens/screens.h"
#include "screens/screens_fixture.h"
#include "store/store.h"

namespace {

using screenstest::ScreensTest;

// Adds AddCaller so a test can put several callers with chosen balances into the player file
// before drawing a listing.
class ListingsTest : public ScreensTest {
  protected:
    // A caller in the player file with the given balance.
    void AddCaller(const std::string& name, double total) {
        // The name must be set before FindOrAddPlayer, which finds or adds the record for the
        // session's caller.
        Session.UserName = name;
        FindOrAddPlayer(fake::CallerVisit());
        Player.TotalScore = total;
        // The record is written back after the balance is set, so the file in StoreState holds the
        // new total.
        WritePlayer(StoreState);
    }
};

TEST_F(ListingsTest, HighScoresColumns) {
    LoadStats(StoreState);
    AddCaller("Rich Caller", 1234567);
    AddCaller("Second", 1000);
    // The space answers the listing's pause prompt; the check on Pending confirms the screen read
    // exactly that one key.
    keys.Type(" ");
    ShowHighScores(StoreState);
    EXPECT_EQ(keys.Pending(), 0u);
    // Head, title and the body's frame; the bottom edge on row 23 without
    // scrolling the screen.
    EXPECT_TRUE(Span(9, 1, "\xdb", 0x19));
    EXPECT_TRUE(Span(29, 4, "H I G H   S C O R E S", 0x1F));
    // The heading's bottom row is 62 cells wide: kFull, 60 upper halves and kFull, over columns 9
    // to 70.
    EXPECT_TRUE(Span(9, 8, "\xdb" + std::string(60, '\xdf') + "\xdb", 0x19));
    EXPECT_TRUE(Span(9, 23, std::string(62, '\xdf'), 0x19));
    EXPECT_TRUE(Span(9, 15, "\xdb\xde", 0x19));
    EXPECT_TRUE(Span(69, 15, "\xdd\xdb", 0x19));
    EXPECT_TRUE(Span(20, 10, "Name", 0x01));
    EXPECT_TRUE(Span(54, 10, "Score", 0x01));
    // Places: "1" in column 14, "10" in columns 13 and 14.
    EXPECT_TRUE(Span(14, 12, "1", 0x01));
    // Places are right-aligned, so the one-digit places 1 to 9 sit in column 14 and place 10 takes
    // columns 13 to 14.
    EXPECT_TRUE(Span(14, 20, "9", 0x01));
    EXPECT_TRUE(Span(13, 21, "10", 0x01));
    // Place 1 in white, the rest in light blue, empty places in dark grey;
    // every score ends in column 66.
    EXPECT_TRUE(Span(17, 12, "Rich Caller", 0x0F));
    // The score field is 17 cells wide from column 50: "1,234,567" has 9 characters, so 8 blanks
    // come first and the field ends in column 66.
    EXPECT_TRUE(Span(50, 12, "        1,234,567", 0x0F));
    EXPECT_TRUE(Span(17, 13, "Second", 0x09));
    EXPECT_TRUE(Span(50, 13, "            1,000", 0x09));
    // Rows 14 to 21 hold places 3 to 10, which have no caller. Their "0" ends in column 66 with a
    // blank in column 65, so the zero score is padded like any other.
    for (int row = 14; row <= 21; ++row) {
        EXPECT_TRUE(Span(17, row, "No-One", 0x08)) << row;
        EXPECT_TRUE(Span(66, row, "0", 0x08)) << row;
        EXPECT_EQ(Text(65, row, 1), " ") << row;
    }
    EXPECT_TRUE(PromptWasAt(34, 22));
}

TEST_F(ListingsTest, HallOfFameColumns) {
    LoadStats(StoreState);
    LoadHallOfFame(StoreState);
    // A champion slot holding the text "No-One" still counts as filled: row 12 shows it in light
    // blue, while January's empty slot on row 10 shows "No-one" in dark grey.
    HallOfFame.ChampNames[2] = "No-One"; // copied from an empty table
    HallOfFame.ChampNames[5] = "June Champ";
    HallOfFame.ChampScores[5] = 1234567;
    keys.Type(" ");
    ShowHallOfFame(HallOfFame);
    EXPECT_TRUE(Span(25, 4, "M o n t h l y   C h a m p s", 0x1F));
    EXPECT_TRUE(Span(23, 9, "Name", 0x0F));
    EXPECT_TRUE(Span(53, 9, "Score", 0x0F));
    const char* months[] = {"Jan",  "Feb", "Mar",  "Apr", "May", "June",
                            "July", "Aug", "Sept", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        std::string label = months[m - 1];
        // Month labels end in column 15. "Sept", with 4 characters, starts in column 12, and the
        // cell just before each label must be blank.
        EXPECT_TRUE(Span(16 - static_cast<int>(label.size()), 9 + m, label, 0x0E)) << label;
        EXPECT_EQ(Text(15 - static_cast<int>(label.size()), 9 + m, 1), " ") << label;
    }
    EXPECT_TRUE(Span(18, 10, "No-one", 0x08));
    EXPECT_TRUE(Span(66, 10, "0", 0x08));
    EXPECT_TRUE(Span(18, 12, "No-One", 0x09));
    EXPECT_TRUE(Span(18, 15, "June Champ", 0x09));
    // The champion's score also ends in column 66: 9 characters starting at column 58.
    EXPECT_TRUE(Span(58, 15, "1,234,567", 0x09));
    EXPECT_TRUE(Span(9, 23, std::string(62, '\xdf'), 0x19));
    EXPECT_TRUE(PromptWasAt(34, 22));
}

TEST_F(ListingsTest, YourInfoOfANewCallerAfterTheDailyCheck) {
    LoadStats(StoreState);
    Session.UserName = "New Caller";
    FindOrAddPlayer(fake::CallerVisit());
    // DailyPlayerCheck runs before the screen so the daily values (today's score, rolls used) are
    // the ones a new day sets.
    DailyPlayerCheck(fake::CallerVisit());
    keys.Type(" ");
    ShowYourInfo(Player);
    EXPECT_TRUE(Span(31, 4, "Y O U R   I N F O", 0x1F));
    const char* labels[] = {"Name", "Today Score", "Total Score", "Curr. Roll", "Last Played"};
    const char* values[] = {"New Caller", "0", "1,000", "0 of 50", "12/13/26"};
    for (int i = 0; i < 5; ++i) {
        // Labels, colons and values go on every other row: 10, 12, 14, 16 and 18.
        int row = 10 + 2 * i;
        EXPECT_TRUE(Span(15, row, labels[i], 0x01)) << row;
        EXPECT_TRUE(Span(27, row, ":", 0x0F)) << row;
        EXPECT_TRUE(Span(33, row, values[i], 0x09)) << row;
    }
    EXPECT_TRUE(Span(9, 20, std::string(62, '\xdf'), 0x19));
    EXPECT_TRUE(PromptWasAt(33, 22));
}

struct HighCase {
    const char* name;
    double score;
    const char* text;
    int column;
};

TEST_F(ListingsTest, TodaysHighIsCentredInTheBox) {
    // The line is centred in the box. The 25-character texts start at column 29 and the
    // 38-character one at column 22. A negative score is shown as 0.
    const HighCase cases[] = {
        {"No-One", 0, "Today's High : No-One - 0", 29},
        {"Rich Caller", 1234567, "Today's High : Rich Caller - 1,234,567", 22},
        {"Minus", -5, "Today's High : Minus - 0", 29},
    };
    for (const auto& c : cases) {
        Stats.TodayHighName = c.name;
        Stats.TodayHighScore = c.score;
        keys.Type(" ");
        ShowTodaysHigh(Stats);
        EXPECT_TRUE(Span(c.column, 5, c.text, 0x10)) << c.text;
        // The cell just left of the centred text must be blank, so the text starts exactly in that
        // column.
        EXPECT_EQ(Text(c.column - 1, 5, 1), " ");
        EXPECT_TRUE(Span(10, 2, "\xdb", 0x19)) << "panel from row 2, column 10";
        EXPECT_TRUE(Span(10, 9, std::string(62, '\xdf'), 0x19));
        EXPECT_TRUE(PromptWasAt(36, 12));
    }
}

// The notices wait for no key, so nothing is typed. The check on WhereY pins where the cursor is
// left after the rollover notice.
TEST_F(ListingsTest, WaitingNotices) {
    ShowRolloverNotice();
    EXPECT_TRUE(Span(17, 3, "\xdb", 0x19));
    EXPECT_TRUE(Span(26, 6, "Please Hold. Monthly Rollover...", 0x1F));
    EXPECT_TRUE(Span(17, 10, std::string(51, '\xdf'), 0x19));
    EXPECT_EQ(platform::TheScreen().WhereY(), 13);

    ShowBulletinNotice();
    EXPECT_TRUE(Span(23, 5, "Writing Bulletins...  Please Hold...", 0x1F));
    EXPECT_TRUE(Span(10, 9, std::string(62, '\xdf'), 0x19));
}

TEST_F(ListingsTest, HelpPages) {
    // Help has two pages, so two spaces are queued: one for each pause prompt.
    keys.Type(" ");
    keys.Type(" ");
    ShowHelp();
    EXPECT_EQ(keys.Pending(), 0u);
    // Page 2 is on the screen now; both pages share the heading.
    EXPECT_TRUE(Span(26, 2, "\xfe Pipstack Help \xfe", 0x03));
    // The heading is underlined by 13 dashes in columns 28 to 40, with blanks in columns 27 and 41
    // on either side.
    EXPECT_TRUE(Span(28, 3, std::string(13, '\xc4'), 0x0F));
    EXPECT_EQ(Text(27, 3, 1), " ");
    EXPECT_EQ(Text(41, 3, 1), " ");
    EXPECT_TRUE(Span(6, 5, "You will be given 1,000 points to begin play.", 0x03));
    EXPECT_TRUE(Span(38, 12, "Enjoy, and good luck!", 0x03));
    EXPECT_TRUE(PromptWasAt(31, 14));
    // Page 1 went out first, its body from row 5 to row 18 and its prompt
    // two lines below.
    EXPECT_NE(line.output.find("     Larkspire's Pipstack is a dice game based loosely on the"),
              std::string::npos);
    EXPECT_NE(line.output.find("     rolled, the jackpot is halved and you lose your turn."),
              std::string::npos);
}

} // namespace
