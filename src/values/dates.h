// The calendar of MM/DD/YY dates: leap years, month lengths, day numbers,
// month names. Two-digit years 00 to 84 are 2000 to 2084; 85 to 99 are
// 1985 to 1999.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

std::string TwoDigits(std::string_view text);
bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
int DaysBeforeMonth(int month, int year);
// Full year of a two-digit year.
int FullYear(int twoDigitYear);
// Is the text a date of the calendar as MM/DD/YY (two digits each, a
// month 01 to 12 and a day of that month)?
bool IsDateText(std::string_view text);
// Days from 1 January 1985 to the date (0 for dates before it).
int32_t DayNumber(std::string_view date);
// "Jan".."Dec" for 1..12; empty otherwise.
std::string MonthNameOf(int month);
