/*
 * Converts between calendar dates and serial numbers, formats serials as text, and parses
 * free-form date and time text into a serial. The whole part of a serial counts days from the
 * serial epoch, and the fraction holds the time of day as a share of 86400 seconds. Calendar
 * arithmetic runs on days counted from 1970-01-01 through daysFromCivil and civilFromDays, shifted
 * by kEpochDays. For negative serials the time is taken away from the day part, and split, join
 * and parse all keep that rule. parse first cuts the text into tokens, then sorts them into time,
 * month, weekday and number parts, and builds the result with serialFromDate and serialFromTime.
 */
#include "datetime.h"
#include "ascii.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace qvs::dt {

namespace {
const int64_t kEpochDays = -25569;  // 1899-12-30 counted from 1970-01-01
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gains a day in years divisible by 4, except centuries not divisible by 400, so 1900
    // has 28 and 2000 has 29.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return d[m - 1];
}
std::string two(int n) {
    std::string s = std::to_string(n);
    // Only 0 to 9 get a leading zero; negative numbers and numbers from 10 up are left as they
    // are.
    if (n >= 0 && n < 10) s.insert(s.begin(), '0');
    return s;
}
}  // namespace

int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so a leap day falls last in the year and January and February
    // belong to the year before.
    y -= m <= 2;
    // The division floors toward minus infinity, which keeps negative years correct.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // This is the day of the year counted from March 1. April 1 gives (153*1+2)/5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The result counts days from 1970-01-01; daysFromCivil(1970, 1, 1) traces to 719468 - 719468
    // = 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // This inverts daysFromCivil on the same March-based years; civilFromDays(0) gives 1970-01-01.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 go back to the following civil year.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

double serialFromDate(int y, int m, int d) {
    // Months roll into years first, then days are added to the first of the month.
    int64_t mm = static_cast<int64_t>(y) * 12 + (m - 1);
    // Floor division rolls months outside 1 to 12 into nearby years. Year 2000 with month 0 gives
    // mm 23999, then yy 1999 and mon 12; month 13 gives 2001-01.
    int64_t yy = mm >= 0 ? mm / 12 : (mm - 11) / 12;
    int mon = static_cast<int>(mm - yy * 12) + 1;
    // Years outside ±100000 return 1e9, which inRange rejects.
    if (yy < -100000 || yy > 100000) return 1e9;
    // Days are added to the first of the month with no check, so 2001-02-30 becomes March 2.
    return static_cast<double>(daysFromCivil(static_cast<int>(yy), mon, 1) - kEpochDays + (d - 1));
}

double serialFromTime(int h, int n, int s) {
    // The result is a share of a day, so 6:00 gives 0.25. It is not wrapped, so 25 hours goes past
    // 1.
    return (static_cast<double>(h) * 3600 + static_cast<double>(n) * 60 + s) / 86400.0;
}

Parts split(double serial) {
    Parts p;
    double days = std::trunc(serial);
    // trunc rounds toward zero and the time is taken from the fraction's size. Serial -1.25 gives
    // day -1 at 06:00.
    double frac = std::fabs(serial - days);
    int64_t secs = std::llround(frac * 86400.0);
    // If rounding reaches 86400 seconds, the carry moves one day away from zero.
    if (secs >= 86400) { secs -= 86400; days += serial < 0 ? -1 : 1; }
    // Day counts beyond ±1e7 are replaced by 0 before the integer conversion.
    if (days < -1e7 || days > 1e7) days = 0;
    civilFromDays(static_cast<int64_t>(days) + kEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

double join(const Parts& p) {
    double d = serialFromDate(p.year, p.month, p.day);
    double t = serialFromTime(p.hour, p.minute, p.second);
    // For negative dates the time is subtracted, which mirrors split.
    return d < 0 ? d - t : d + t;
}

int weekday(double serial) {
    // floor, unlike split's trunc, puts -0.5 in day -1. The result runs from 1 (Sunday) to 7
    // (Saturday); serial 1 gives (1+6)%7 = 0, which is Sunday.
    int64_t days = static_cast<int64_t>(std::floor(serial));
    // Serial 0 (1899-12-30) was a Saturday.
    int64_t w = (days + 6) % 7;
    // C++ % keeps the sign of a negative day count, so it is wrapped into 0 to 6.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

bool inRange(double serial) { return serial >= -657434.0 && serial < 2958466.0; }

std::string formatShortTime(double serial) {
    Parts p = split(serial);
    // Both fields use two digits in 24-hour form, so 0.75 gives "18:00".
    return two(p.hour) + ":" + two(p.minute);
}

std::string formatLongTime(double serial) {
    Parts p = split(serial);
    int h = p.hour % 12;
    // Hour 0 prints as 12 AM and 13 as 1 PM; the hour is not padded.
    if (h == 0) h = 12;
    return std::to_string(h) + ":" + two(p.minute) + ":" + two(p.second) + (p.hour < 12 ? " AM" : " PM");
}

std::string formatDate(double serial) {
    Parts p = split(serial);
    // A time-only serial omits the date, and midnight omits the time. Serial 0.5 gives "12:00:00
    // PM", and serial 0 gives "12/30/1899".
    bool hasTime = p.hour || p.minute || p.second;
    bool hasDate = std::trunc(serial) != 0;
    std::string out;
    if (hasDate || !hasTime)
        out = std::to_string(p.month) + "/" + std::to_string(p.day) + "/" + std::to_string(p.year);
    if (hasTime) {
        if (!out.empty()) out += ' ';
        out += formatLongTime(serial);
    }
    return out;
}

std::string formatLongDate(double serial) {
    Parts p = split(serial);
    return weekdayName(weekday(serial), false) + ", " + monthName(p.month, false) + " " +
           std::to_string(p.day) + ", " + std::to_string(p.year);
}

std::string monthName(int m, bool abbrev) {
    // m is expected to be 1 to 12; the short form is the first three letters.
    std::string s = kMonths[(m - 1) % 12];
    return abbrev ? s.substr(0, 3) : s;
}

std::string weekdayName(int wd, bool abbrev) {
    std::string s = kDays[(wd - 1) % 7];
    return abbrev ? s.substr(0, 3) : s;
}

double now() {
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    // localtime_r gives local time to the whole second; fractions of a second are dropped.
    localtime_r(&t, &tm);
    Parts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return join(p);
}

bool parse(std::string_view text, double& serial) {
    struct Tok { char kind; int num; int len; std::string word; };  // kind: n number, w word, ':' , '/' other separator
    std::vector<Tok> toks;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (ascii::isDigit(c)) {
            int64_t n = 0; int len = 0;
            while (i < text.size() && ascii::isDigit(static_cast<unsigned char>(text[i]))) {
                // Digits past the bound no longer add to n but still count in len, so n cannot
                // overflow.
                if (n < 100000000) n = n * 10 + (text[i] - '0');
                ++i; ++len;
            }
            toks.push_back({'n', static_cast<int>(n), len, {}});
        } else if (ascii::isAlpha(c)) {
            std::string w;
            while (i < text.size() && ascii::isAlpha(static_cast<unsigned char>(text[i])))
                w += ascii::lower(text[i++]);
            toks.push_back({'w', 0, 0, w});
        } else if (c == ':') {
            toks.push_back({':', 0, 0, {}}); ++i;
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ' ' || c == '\t') {
            ++i;
            // Space, tab and comma only split tokens. /, - and . leave a marker, so "10-pm" keeps
            // 10 apart from pm and it counts as a date number.
            if (c != ' ' && c != '\t' && c != ',') toks.push_back({'/', 0, 0, {}});
        } else {
            // Any other character rejects the whole text.
            return false;
        }
    }
    if (toks.empty()) return false;

    int hour = -1, minute = 0, second = 0, ampm = 0;
    std::vector<int> nums, numLens;
    int month = 0;
    for (size_t k = 0; k < toks.size(); ++k) {
        const Tok& t = toks[k];
        // A number followed by ':' starts an h:m or h:m:s group, and a second time group is
        // rejected.
        if (t.kind == 'n' && k + 1 < toks.size() && toks[k + 1].kind == ':') {
            if (hour >= 0) return false;
            hour = t.num;
            // A colon must be followed by a number, so "10:" fails.
            if (k + 2 >= toks.size() || toks[k + 2].kind != 'n') return false;
            minute = toks[k + 2].num;
            k += 2;
            if (k + 2 < toks.size() && toks[k + 1].kind == ':' && toks[k + 2].kind == 'n') {
                second = toks[k + 2].num;
                k += 2;
            }
        } else if (t.kind == 'n' && k + 1 < toks.size() && toks[k + 1].kind == 'w' &&
                   (toks[k + 1].word == "am" || toks[k + 1].word == "pm" || toks[k + 1].word == "a" || toks[k + 1].word == "p") &&
                   hour < 0) {
            // A bare hour comes just before an am/pm word, so "3 pm" gives hour 3, minute 0. The
            // word itself is handled on the next pass.
            hour = t.num;
        } else if (t.kind == 'n') {
            nums.push_back(t.num);
            numLens.push_back(t.len);
        } else if (t.kind == 'w') {
            if (t.word == "am" || t.word == "a") { ampm = 1; continue; }
            if (t.word == "pm" || t.word == "p") { ampm = 2; continue; }
            int found = 0;
            for (int m = 0; m < 12; ++m) {
                std::string full = kMonths[m];
                for (auto& ch : full) ch = ascii::lower(ch);
                // Month words match as a prefix of three letters or more, so "sept" and "dec"
                // match and "ma" is too short.
                if (t.word.size() >= 3 && full.compare(0, t.word.size(), t.word) == 0) { found = m + 1; break; }
            }
            if (found) {
                // A second month word rejects the text.
                if (month) return false;
                month = found;
                continue;
            }
            bool isDay = false;
            for (int d = 0; d < 7; ++d) {
                std::string full = kDays[d];
                for (auto& ch : full) ch = ascii::lower(ch);
                if (t.word.size() >= 3 && full.compare(0, t.word.size(), t.word) == 0) isDay = true;
            }
            // Weekday names are accepted and ignored; any other word fails.
            if (!isDay) return false;
        }
    }
    // An am/pm marker with no hour fails.
    if (ampm && hour < 0) return false;
    if (hour >= 0) {
        if (ampm) {
            if (hour < 1 || hour > 12) return false;
            // With am/pm, hours must be 1 to 12; 12 AM becomes 0 and 1 PM becomes 13.
            if (ampm == 1 && hour == 12) hour = 0;
            if (ampm == 2 && hour != 12) hour += 12;
        }
        if (hour > 23 || minute > 59 || second > 59) return false;
    }

    // Years of up to two digits map below 30 to the 2000s and the rest to the 1900s, so 29 gives
    // 2029 and 30 gives 1930; longer years are taken as written.
    auto fixYear = [](int y, int len) { return len <= 2 ? (y < 30 ? 2000 + y : 1900 + y) : y; };
    int y = 0, m = 0, d = 0;
    bool hasDate = true;
    if (month) {
        m = month;
        if (nums.size() == 2) {
            d = nums[0]; y = fixYear(nums[1], numLens[1]);
            // With a month word, two numbers are day then year ("March 5 2004"), unless the first
            // has three or more digits ("2004 March 5").
            if (numLens[0] >= 3) { y = fixYear(nums[0], numLens[0]); d = nums[1]; }
        } else if (nums.size() == 1) {
            // A single number is a year if it is long or above 31 ("March 2004" gives the 1st);
            // otherwise it is a day in the current year.
            if (numLens[0] >= 3 || nums[0] > 31) { y = fixYear(nums[0], numLens[0]); d = 1; }
            else { d = nums[0]; y = split(now()).year; }
        } else {
            return false;
        }
    } else if (nums.size() == 3) {
        // A first number that is long or above 31 gives y-m-d. Otherwise m/d/y is used, and a
        // month above 12 swaps with a day of 12 or less, so "25/12/2003" gives December 25.
        if (numLens[0] >= 3 || nums[0] > 31) {
            y = fixYear(nums[0], numLens[0]); m = nums[1]; d = nums[2];
        } else {
            m = nums[0]; d = nums[1]; y = fixYear(nums[2], numLens[2]);
            if (m > 12 && d <= 12) std::swap(m, d);
        }
    } else if (nums.size() == 2) {
        // With two numbers, a long or large second number gives month and year on day 1; otherwise
        // it is month and day in the current year.
        if (numLens[1] >= 3 || nums[1] > 31) { m = nums[0]; d = 1; y = fixYear(nums[1], numLens[1]); }
        else { m = nums[0]; d = nums[1]; y = split(now()).year; if (m > 12 && d <= 12) std::swap(m, d); }
    } else if (nums.empty()) {
        // With no numbers the text must be a time alone; the next check requires an hour.
        hasDate = false;
    } else {
        return false;
    }
    if (!hasDate && hour < 0) return false;
    double out = 0;
    if (hasDate) {
        // The year must be 100 to 9999 and the day must fit its month, so parse never rolls dates
        // over the way serialFromDate does.
        if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
        out = serialFromDate(y, m, d);
    }
    if (hour >= 0) {
        double t = serialFromTime(hour, minute, second);
        // The time is added away from zero, as join does.
        out = out < 0 ? out - t : out + t;
    }
    serial = out;
    return true;
}

}  // namespace qvs::dt
