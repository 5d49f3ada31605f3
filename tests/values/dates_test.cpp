/*
 * Checks the date helpers: two-digit year text, month lengths and day offsets, day numbers counted
 * from 01/01/85, strict MM/DD/YY validation, and text built from the fake clock that the DoorTest
 * fixture supplies.
 */
#include <gtest/gtest.h>

#include "support/fakes.h"
#include "util/dates.h"

namespace {

using fake::DoorTest;

// 1900 is not a leap year but 2000 is, so February follows the century rule; DaysBeforeMonth(3,
// 1996) is 31 + 29 = 60.
TEST(Dates, TwoDigitsAndCalendar) {
    EXPECT_EQ(TwoDigits("1995"), "95");
    EXPECT_EQ(TwoDigits("7"), "07");
    EXPECT_EQ(TwoDigits("12"), "12");
    EXPECT_EQ(TwoDigits(""), "");
    EXPECT_EQ(DaysInMonth(2, 1996), 29);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(12, 1999), 31);
    EXPECT_EQ(DaysBeforeMonth(1, 1999), 0);
    EXPECT_EQ(DaysBeforeMonth(3, 1996), 60);
}

TEST(Dates, DayNumbers) {
    // Years 85 to 99 land in the 1900s and 00 and 26 in the 2000s: 03/01/95 is ten years with two
    // leap days (3652) plus 59 days, giving 3711.
    const std::pair<const char*, int32_t> cases[] = {{"01/01/85", 0},    {"03/01/95", 3711},
                                                     {"02/29/96", 4076}, {"12/31/99", 5477},
                                                     {"01/01/00", 5478}, {"12/13/26", 15321}};
    for (auto [date, n] : cases)
        EXPECT_EQ(DayNumber(date), n) << date;
}

TEST(Dates, DateTextIsAMonthDayAndYearOfTheCalendar) {
    for (const char* good : {"12/13/26", "02/29/24", "01/01/00", "12/31/99"})
        EXPECT_TRUE(IsDateText(good)) << good;
    for (const char* bad : {"Never", "", "13/01/26", "00/10/26", "02/29/26", "04/31/26", "1/13/26",
                            "12-13-26", "12/13/2026", "12/1a/26", "12/00/26"})
        EXPECT_FALSE(IsDateText(bad)) << bad;
}

class DateTextTest : public DoorTest {};

TEST_F(DateTextTest, TodayAndLongText) {
    clock.SetNow(2026, 12, 13, 0, 5, 9);
    EXPECT_EQ(TodayDate(), "12/13/26");
    EXPECT_EQ(TimeText(), "00:05:09");
    EXPECT_EQ(MonthName(), "Dec");
    // Hour 0 reads as 12 am, hours are not zero-padded, and two spaces part the time from the
    // weekday.
    EXPECT_EQ(DateTimeText(), "12:05 am  Sun Dec 13, 2026");
    const std::tuple<int, int, const char*> hours[] = {
        {12, 0, "12:00 pm"}, {13, 30, "1:30 pm"}, {9, 5, "9:05 am"}, {23, 59, "11:59 pm"}};
    for (auto [h, m, text] : hours) {
        clock.SetNow(1995, 3, 1, h, m, 0);
        EXPECT_EQ(DateTimeText(), std::string(text) + "  Wed Mar 01, 1995");
    }
}

} // namespace
