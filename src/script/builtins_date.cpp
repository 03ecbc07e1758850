// Built-in date and time functions: Date, Now, DateAdd, DateDiff, DatePart, FormatDateTime, ...
#include "builtins_impl.h"
#include "datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace qvs::bi {

// Flooring the serial drops the time of day. Time keeps only the fraction.
Value fDate(Interp&, A, int) { return Value::date(std::floor(dt::now())); }
Value fNow(Interp&, A, int) { return Value::date(dt::now()); }
Value fTime(Interp&, A, int) {
    double n = dt::now();
    return Value::date(n - std::floor(n));
}
// Seconds since local midnight, with the microseconds taken from the same time point. The result
// is truncated to hundredths, so 3661.237 becomes 3661.23.
Value fTimer(Interp&, A, int) {
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count() % 1000000;
    double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + static_cast<double>(us) / 1e6;
    return Value::single(std::floor(secs * 100) / 100);
}

// Part selects year, month, day, hour, minute or second, counting from 0. Null is passed through
// unchanged.
template <int Part>
Value datePart(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    dt::Parts p = dt::split(dateArg(a[0]));
    int r = Part == 0 ? p.year : Part == 1 ? p.month : Part == 2 ? p.day : Part == 3 ? p.hour : Part == 4 ? p.minute : p.second;
    return Value::integer(r);
}

// The first day of the week defaults to 1, and 0 also maps to 1. Values outside 0..7 raise
// InvalidProcedureCall.
int firstDayArg(A a, int n, int i) {
    int32_t f = has(a, n, i) ? conv::toLong(a[i]) : 1;
    if (f < 0 || f > 7) raise(Err::InvalidProcedureCall);
    return f == 0 ? 1 : f;
}

// The first-day argument is validated before the Null date test, so a bad option raises even when
// the date is Null. The weekday is renumbered from the first day: with weekday 1 and first day 2
// the result is (1-2+7)%7+1 = 7.
Value fWeekday(Interp&, A a, int n) {
    if (has(a, n, 1) && a[1].isNull()) raise(Err::InvalidUseOfNull);
    int first = firstDayArg(a, n, 1);
    if (a[0].isNull()) return a[0];
    int wd = dt::weekday(dateArg(a[0]));
    return Value::integer((wd - first + 7) % 7 + 1);
}
// This reverses Weekday's renumbering: with position 1 and first day 2, the name of weekday 2 is
// returned.
Value fWeekdayName(Interp&, A a, int n) {
    int32_t wd = conv::toLong(a[0]);
    bool abbrev = has(a, n, 1) && conv::toBool(a[1]);
    int first = firstDayArg(a, n, 2);
    if (wd < 1 || wd > 7) raise(Err::InvalidProcedureCall);
    return Value::str(dt::weekdayName((wd - 1 + first - 1) % 7 + 1, abbrev));
}
Value fMonthName(Interp&, A a, int n) {
    if (a[0].isNull() || (has(a, n, 1) && a[1].isNull())) raise(Err::InvalidUseOfNull);
    int32_t m = conv::toLong(a[0]);
    if (m < 1 || m > 12) raise(Err::InvalidProcedureCall);
    return Value::str(dt::monthName(m, has(a, n, 1) && conv::toBool(a[1])));
}
// Years 0..29 become 2000..2029 and years 30..99 become 1930..1999. Month and day go to
// serialFromDate unchecked, and only the resulting serial is range-tested.
Value fDateSerial(Interp&, A a, int) {
    int32_t y = conv::toInteger(a[0]), m = conv::toInteger(a[1]), d = conv::toInteger(a[2]);
    if (y >= 0 && y < 30) y += 2000;
    else if (y >= 30 && y < 100) y += 1900;
    double s = dt::serialFromDate(y, m, d);
    if (!dt::inRange(s)) raise(Err::InvalidProcedureCall);
    return Value::date(s);
}
// The total seconds become a fraction of a day.
Value fTimeSerial(Interp&, A a, int) {
    int32_t h = conv::toInteger(a[0]), m = conv::toInteger(a[1]), s = conv::toInteger(a[2]);
    double t = (static_cast<double>(h) * 3600 + static_cast<double>(m) * 60 + s) / 86400.0;
    if (t < 0) {
        // Negative times count back from midnight the way the date format expects.
        double days = std::floor(t);
        double frac = t - days;
        // A negative fraction is recast so the time part counts forward within the earlier day.
        // Six hours back gives t = -0.25, then days = -1 and frac = 0.75, so t = -1.75, which is
        // 18:00. Whole negative days are kept as they are.
        t = days - 1 + (1 - frac);
        if (frac == 0) t = days;
    }
    return Value::date(t);
}
// Truncating toward zero keeps the date part of negative serials as well. TimeValue takes the
// absolute fraction, so the time it returns is never negative.
Value fDateValue(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    return Value::date(std::trunc(dateArg(a[0])));
}
Value fTimeValue(Interp&, A a, int) {
    if (a[0].isNull()) return a[0];
    double d = dateArg(a[0]);
    return Value::date(std::fabs(d - std::trunc(d)));
}

// Intervals are compared lower-cased, so "YYYY" and "yyyy" match.
std::string intervalArg(const Value& v) { return lower(text(v)); }

// Months are counted from year 0, and the result must fall from January of year 100 to December of
// 9999. The day is clamped to the new month's length, so January 31, 2024 plus one month gives
// February 29.
double addMonths(double serial, int64_t months) {
    dt::Parts p = dt::split(serial);
    int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
    if (total < 100 * 12 || total > 9999 * 12 + 11) raise(Err::InvalidProcedureCall);
    int y = static_cast<int>(total / 12), m = static_cast<int>(total % 12) + 1;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int maxd = dim[m - 1] + ((m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
    p.year = y;
    p.month = m;
    p.day = std::min(p.day, maxd);
    return dt::join(p);
}

// Days come from daysFromCivil, so a serial's sign never mixes with its time of day.
int64_t absSeconds(double serial) {
    dt::Parts p = dt::split(serial);
    int64_t days = static_cast<int64_t>(dt::daysFromCivil(p.year, p.month, p.day));
    return days * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}
int64_t absDays(double serial) {
    dt::Parts p = dt::split(serial);
    return dt::daysFromCivil(p.year, p.month, p.day);
}
// This rounds toward negative infinity for positive b: floorDiv(-1, 86400) is -1, where plain
// division gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The interval and number are read before a Null date returns Null, and the number is truncated
// toward zero. The y, d and w intervals add days, and ww adds weeks.
Value fDateAdd(Interp&, A a, int) {
    std::string iv = intervalArg(a[0]);
    double num = conv::toDouble(a[1]);
    if (a[2].isNull()) return a[2];
    double d = dateArg(a[2]);
    int64_t k = static_cast<int64_t>(std::trunc(num));
    if (std::fabs(num) > 1e9) raise(Err::InvalidProcedureCall);
    double r;
    if (iv == "yyyy") r = addMonths(d, k * 12);
    else if (iv == "q") r = addMonths(d, k * 3);
    else if (iv == "m") r = addMonths(d, k);
    else if (iv == "y" || iv == "d" || iv == "w") r = d + static_cast<double>(k);
    else if (iv == "ww") r = d + static_cast<double>(k) * 7;
    else if (iv == "h" || iv == "n" || iv == "s") {
        int64_t unit = iv == "h" ? 3600 : iv == "n" ? 60 : 1;
        // Hours, minutes and seconds are added as absolute seconds and the date is rebuilt from
        // whole days. One second before the epoch gives days = -1 and rem = 86399, which is
        // 23:59:59 of the previous day.
        int64_t secs = absSeconds(d) + k * unit;
        int64_t days = floorDiv(secs, 86400);
        int64_t rem = secs - days * 86400;
        if (days < -1000000 || days > 4000000) raise(Err::InvalidProcedureCall);
        dt::Parts p;
        dt::civilFromDays(days, p.year, p.month, p.day);
        p.hour = static_cast<int>(rem / 3600);
        p.minute = static_cast<int>(rem / 60 % 60);
        p.second = static_cast<int>(rem % 60);
        r = dt::join(p);
    } else raise(Err::InvalidProcedureCall);
    if (!dt::inRange(r)) raise(Err::InvalidProcedureCall);
    return Value::date(r);
}

// A Null date returns Null before the interval is tested. The yyyy, q and m intervals count field
// boundaries crossed, so December 31 to January 1 gives a yyyy difference of 1. The w interval
// counts whole weeks of days truncated toward zero, and h and n count hour and minute boundaries
// through floorDiv.
Value fDateDiff(Interp&, A a, int n) {
    std::string iv = intervalArg(a[0]);
    if (a[1].isNull() || a[2].isNull()) return Value::null();
    double d1 = dateArg(a[1]), d2 = dateArg(a[2]);
    int first = firstDayArg(a, n, 3);
    dt::Parts p1 = dt::split(d1), p2 = dt::split(d2);
    int64_t r;
    if (iv == "yyyy") r = p2.year - p1.year;
    else if (iv == "q") r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
    else if (iv == "m") r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
    else if (iv == "y" || iv == "d") r = absDays(d2) - absDays(d1);
    else if (iv == "w") r = (absDays(d2) - absDays(d1)) / 7;
    else if (iv == "ww") {
        // Count the first-day-of-week boundaries between the two dates.
        auto weekIndex = [&](double s) {
            // Days are shifted back to the start of their week, so floorDiv gives a week index
            // that rises by one at each first day of the week.
            int64_t days = absDays(s);
            int wd = dt::weekday(s);
            int offset = (wd - first + 7) % 7;
            return floorDiv(days - offset, 7);
        };
        r = weekIndex(d2) - weekIndex(d1);
    } else if (iv == "h") r = floorDiv(absSeconds(d2), 3600) - floorDiv(absSeconds(d1), 3600);
    else if (iv == "n") r = floorDiv(absSeconds(d2), 60) - floorDiv(absSeconds(d1), 60);
    else if (iv == "s") r = absSeconds(d2) - absSeconds(d1);
    else raise(Err::InvalidProcedureCall);
    // Only differences that fit in 32 bits are returned; any other raises Overflow.
    if (r < INT32_MIN || r > INT32_MAX) raise(Err::Overflow);
    return Value::lng(static_cast<int32_t>(r));
}

// Week number of a day in its year. Week 1 holds January 1 (vbFirstJan1), or is the first
// with four days of the year (vbFirstFourDays), or the first full week (vbFirstFullWeek).
// Days before week 1 belong to the last week of the year before; like the language, days at
// the end of a year never count as week 1 of the next.
int weekOfYear(int64_t day, int year, int firstDay, int firstWeek) {
    int64_t jan1 = dt::daysFromCivil(year, 1, 1);
    // Weekday of January 1, 1 = Sunday; days since epoch 1970-01-01 (a Thursday).
    int jan1Weekday = static_cast<int>(((jan1 + 4) % 7 + 7) % 7) + 1;
    int off = (jan1Weekday - firstDay + 7) % 7;  // days of its week before January 1
    int64_t start = jan1 - off;                    // first day of the week holding January 1
    // The week holding January 1 has 7-off days of the new year. If it has fewer than 4, week 1 is
    // the following week.
    if (firstWeek == 2 && 7 - off < 4) start += 7;
    // A full first week requires January 1 to be the first day of its week.
    if (firstWeek == 3 && off != 0) start += 7;
    // Days before week 1 are numbered within the previous year's weeks, found by recursion.
    if (day < start) return weekOfYear(day, year - 1, firstDay, firstWeek);
    return static_cast<int>((day - start) / 7) + 1;
}

// The y interval gives the day of the year, counted from January 1 as day 1. The w interval is the
// weekday renumbered from the first day. For ww, the first-week option must be 0..3, with 0 and a
// missing value meaning January 1.
Value fDatePart(Interp&, A a, int n) {
    std::string iv = intervalArg(a[0]);
    if (a[1].isNull()) return a[1];
    double d = dateArg(a[1]);
    int first = firstDayArg(a, n, 2);
    dt::Parts p = dt::split(d);
    int r;
    if (iv == "yyyy") r = p.year;
    else if (iv == "q") r = (p.month - 1) / 3 + 1;
    else if (iv == "m") r = p.month;
    else if (iv == "y") r = static_cast<int>(absDays(d) - dt::daysFromCivil(p.year, 1, 1)) + 1;
    else if (iv == "d") r = p.day;
    else if (iv == "w") r = (dt::weekday(d) - first + 7) % 7 + 1;
    else if (iv == "ww") {
        int32_t firstWeek = has(a, n, 3) ? conv::toLong(a[3]) : 1;
        if (firstWeek < 0 || firstWeek > 3) raise(Err::InvalidProcedureCall);
        r = weekOfYear(absDays(d), p.year, first, firstWeek == 0 ? 1 : firstWeek);
    } else if (iv == "h") r = p.hour;
    else if (iv == "n") r = p.minute;
    else if (iv == "s") r = p.second;
    else raise(Err::InvalidProcedureCall);
    return Value::integer(r);
}

// Null checks come from formatArgs. Format 2 is built here as month/day/year without padding, for
// example "3/7/2024". Formats 0, 1, 3 and 4 go to dt, and any other value raises
// InvalidProcedureCall.
Value fFormatDateTime(Interp&, A a, int n) {
    formatArgs(a, n);
    double d = dateArg(a[0]);
    int32_t f = has(a, n, 1) ? conv::toLong(a[1]) : 0;
    switch (f) {
    case 0: return Value::str(dt::formatDate(d));
    case 1: return Value::str(dt::formatLongDate(d));
    case 2: {
        dt::Parts p = dt::split(d);
        return Value::str(std::to_string(p.month) + "/" + std::to_string(p.day) + "/" + std::to_string(p.year));
    }
    case 3: return Value::str(dt::formatLongTime(d));
    case 4: return Value::str(dt::formatShortTime(d));
    default: raise(Err::InvalidProcedureCall);
    }
}

// The template is defined only in this file. These explicit instantiations let other files call
// the six variants through the declaration in builtins_impl.h.
template Value datePart<0>(Interp&, A, int);
template Value datePart<1>(Interp&, A, int);
template Value datePart<2>(Interp&, A, int);
template Value datePart<3>(Interp&, A, int);
template Value datePart<4>(Interp&, A, int);
template Value datePart<5>(Interp&, A, int);

}  // namespace qvs::bi
