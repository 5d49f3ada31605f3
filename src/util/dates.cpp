/*
 * Formats the clock's current date and time as text: TodayDate and TimeText zero-pad each field,
 * and MonthName and DateTimeText take fields back out of those texts by position.
 */
#include "util/dates.h"

#include "platform/clock.h"
#include "util/helpers.h"
#include "values/numbers.h"

namespace {
// Indexed by DayNumber of today's date modulo 7, so a multiple of 7 shows "Tue".
const char* const kWeekdays[7] = {"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"};
} // namespace

std::string TodayDate() {
    platform::DateTime d = platform::TheClock().Now();
    return TwoDigits(IntToText(d.Month)) + "/" + TwoDigits(IntToText(d.Day)) + "/" +
           TwoDigits(IntToText(d.Year));
}

std::string TimeText() {
    platform::DateTime d = platform::TheClock().Now();
    return TwoDigits(IntToText(d.Hour)) + ":" + TwoDigits(IntToText(d.Minute)) + ":" +
           TwoDigits(IntToText(d.Second));
}

std::string MonthName() {
    return MonthNameOf(TextToInt(TodayDate().substr(0, 2)));
}

std::string DateTimeText() {
    std::string weekday = kWeekdays[DayNumber(TodayDate()) % 7];
    std::string month = MonthNameOf(TextToInt(TodayDate().substr(0, 2)));
    std::string today = TodayDate();
    std::string datePart = weekday + " " + month + " " + today.substr(3, 2) + ", " +
                           IntToText(FullYear(TextToInt(today.substr(6, 2))));
    std::string time = TimeText();
    int hour = TextToInt(time.substr(0, 2));
    // Hours 0 to 11 are "am"; 13 to 23 drop by 12 and 0 becomes 12, so "13:05:09" gives "1:05 pm"
    // and "00:30:00" gives "12:30 am".
    const char* suffix = hour > 11 ? "pm" : "am";
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
    return IntToText(hour) + time.substr(2, 3) + " " + suffix + "  " + datePart;
}
