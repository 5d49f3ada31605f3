/*
 * Calendar arithmetic over MM/DD/YY text, with TextToInt reading each two-digit field. DaysInMonth
 * takes month lengths from a digit table and adds the leap day, DaysBeforeMonth sums them, and
 * DayNumber adds whole years from 1985 to that sum. FullYear runs before any leap test, so
 * IsDateText and DayNumber judge February by the same full year.
 */
#include "values/dates.h"

#include "values/numbers.h"

namespace {
// Two digits per month, January first; DaysInMonth reads the pair at 2 * (month - 1), so March
// reads "31" at offset 4.
const char kDaysInMonth[] = "312831303130313130313031";
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

std::string TwoDigits(std::string_view text) {
    // Longer text keeps its last two characters ("1985" gives "85"), and a single character gains
    // a leading zero.
    if (text.size() > 2) return std::string(text.substr(text.size() - 2));
    if (text.size() == 1) return "0" + std::string(text);
    return std::string(text);
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
    if (month < 1 || month > 12) return 0;
    int days = TextToInt(std::string_view(kDaysInMonth + 2 * (month - 1), 2));
    if (month == 2 && IsLeapYear(year)) ++days;
    return days;
}

int DaysBeforeMonth(int month, int year) {
    int sum = 0;
    for (int m = 1; m < month && m <= 12; ++m)
        sum += DaysInMonth(m, year);
    return sum;
}

int FullYear(int twoDigitYear) {
    return twoDigitYear < 85 ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

bool IsDateText(std::string_view text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
    for (int at : {0, 1, 3, 4, 6, 7})
        if (text[at] < '0' || text[at] > '9') return false;
    int month = TextToInt(text.substr(0, 2));
    int day = TextToInt(text.substr(3, 2));
    return month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(month, FullYear(TextToInt(text.substr(6, 2))));
}

int32_t DayNumber(std::string_view date) {
    if (date.size() < 8) return 0;
    int month = TextToInt(date.substr(0, 2));
    int day = TextToInt(date.substr(3, 2));
    int year = FullYear(TextToInt(date.substr(6, 2)));
    if (year < 1985) return 0;
    int32_t count = 0;
    for (int y = 1985; y < year; ++y)
        count += IsLeapYear(y) ? 366 : 365;
    // The day counts from 0: "01/01/85" gives 0 and "01/01/86" gives 365.
    return count + DaysBeforeMonth(month, year) + day - 1;
}

std::string MonthNameOf(int month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string();
}
