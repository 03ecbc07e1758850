// Dates as the language keeps them: days since 30 December 1899, the time of day as the
// fraction. Text forms follow the United States short formats (M/D/YYYY, h:mm:ss AM).
#pragma once

#include <string>
#include <string_view>

namespace qvs::dt {

struct Parts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

int64_t daysFromCivil(int y, int m, int d);
void civilFromDays(int64_t z, int& y, int& m, int& d);
// Serial of a date; month and day may lie outside their ranges and roll over.
double serialFromDate(int y, int m, int d);
double serialFromTime(int h, int n, int s);
Parts split(double serial);
double join(const Parts& p);  // date and time parts to a serial
int weekday(double serial);   // 1 = Sunday
bool inRange(double serial);  // years 100 to 9999

std::string formatDate(double serial);  // what CStr gives
std::string formatLongDate(double serial);
std::string formatShortTime(double serial);
std::string formatLongTime(double serial);
bool parse(std::string_view text, double& serial);  // date and/or time text, as CDate reads it
std::string monthName(int m, bool abbrev);
std::string weekdayName(int wd, bool abbrev);  // 1 = Sunday
double now();

}  // namespace qvs::dt
