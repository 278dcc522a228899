#pragma once
// Date-time as the database and every stored file hold it: days since 1899-12-30 as a double,
// naive local wall-clock time, the fraction being the time of day. 0 means "no date".
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

using TDateTime = double;

namespace dt {

inline constexpr double HoursPerDay = 24.0;
inline constexpr double MinsPerDay = 24.0 * 60.0;
inline constexpr double SecsPerDay = 24.0 * 60.0 * 60.0;
inline constexpr std::int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;
inline constexpr double OneHour = 1.0 / HoursPerDay;
inline constexpr double OneMinute = 1.0 / MinsPerDay;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMillisecond = 1.0 / double(MSecsPerDay);

// The day 0 of the scale.
QDate epochDate();

// Milliseconds since 1899-12-30 00:00 on a continuous scale. For dates before the epoch the
// stored form keeps the time of day as a positive fraction of a negative day number; this
// conversion takes care of that, so differences of these values are true durations.
std::int64_t toMSecs(TDateTime v);
// Inline: a load converts every sample's time with it.
inline TDateTime fromMSecs(std::int64_t ms)
{
    std::int64_t day = ms / MSecsPerDay;
    std::int64_t rest = ms % MSecsPerDay;
    if (rest < 0) { // before the epoch: floor the day, keep the time of day positive
        day -= 1;
        rest += MSecsPerDay;
    }
    const double frac = double(rest) / double(MSecsPerDay);
    if (day >= 0)
        return double(day) + frac;
    // Negative day numbers carry the time of day as a positive fraction: -1.25 is
    // 1899-12-29 06:00.
    return double(day) - frac;
}

TDateTime encodeDate(int year, int month, int day);               // 0 for an invalid date
TDateTime encodeTime(int hour, int min, int sec, int msec = 0);
TDateTime encodeDateTime(int year, int month, int day, int hour = 0, int min = 0, int sec = 0,
                         int msec = 0);
bool tryEncodeDate(int year, int month, int day, TDateTime &out);
void decodeDate(TDateTime v, int &year, int &month, int &day);
void decodeTime(TDateTime v, int &hour, int &min, int &sec, int &msec);

QDate toQDate(TDateTime v);
QTime toQTime(TDateTime v);
// Local wall-clock interpretation, no time zone conversion.
QDateTime toQDateTime(TDateTime v);
TDateTime fromQDate(const QDate &d);
TDateTime fromQDateTime(const QDateTime &d);       // uses the wall-clock fields of d
TDateTime fromQDateTime(const QDate &d, const QTime &t);

TDateTime now();    // local wall clock
TDateTime today();  // local date, midnight
TDateTime dateOf(TDateTime v);  // midnight of the day of v
TDateTime timeOf(TDateTime v);  // time of day as a fraction of a day

// Adds a number of whole units on the continuous scale.
TDateTime incMilliSecond(TDateTime v, std::int64_t n);
TDateTime incSecond(TDateTime v, std::int64_t n);
TDateTime incMinute(TDateTime v, std::int64_t n);
TDateTime incHour(TDateTime v, std::int64_t n);
TDateTime incDay(TDateTime v, std::int64_t n);

// Whole seconds between two stamps (b - a), rounded to the nearest millisecond first.
std::int64_t secondsBetween(TDateTime a, TDateTime b);
std::int64_t milliSecondsBetween(TDateTime a, TDateTime b);
// Same instant when rounded to milliseconds.
bool sameMSec(TDateTime a, TDateTime b);

} // namespace dt
