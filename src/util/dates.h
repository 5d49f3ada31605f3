// Today's date and time from the clock: the MM/DD/YY date, the time, the
// month's name and the long date-and-time text of the game screen.
#pragma once
#include <string>

#include "values/dates.h"

std::string TodayDate();
std::string TimeText();
std::string DateTimeText();
std::string MonthName();
