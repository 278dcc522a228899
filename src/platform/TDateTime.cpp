#include "TDateTime.h"

#include <cmath>

namespace dt {

QDate epochDate() { return QDate(1899, 12, 30); }

std::int64_t toMSecs(TDateTime v)
{
    // Stored form: integer part = day (may be negative), |fraction| = time of day.
    const double day = std::trunc(v);
    const double frac = std::fabs(v - day);
    std::int64_t ms = std::llround(frac * double(MSecsPerDay));
    return std::int64_t(day) * MSecsPerDay + ms;
}

bool tryEncodeDate(int year, int month, int day, TDateTime &out)
{
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1 || year > 9999)
        return false;
    out = double(epochDate().daysTo(d));
    return true;
}

TDateTime encodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    tryEncodeDate(year, month, day, v);
    return v;
}

TDateTime encodeTime(int hour, int min, int sec, int msec)
{
    const std::int64_t ms = ((std::int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec;
    return double(ms) / double(MSecsPerDay);
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const std::int64_t d = epochDate().daysTo(QDate(year, month, day));
    const std::int64_t ms = ((std::int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec;
    return fromMSecs(d * MSecsPerDay + ms);
}

static void split(TDateTime v, std::int64_t &day, std::int64_t &msOfDay)
{
    std::int64_t ms = toMSecs(v);
    day = ms / MSecsPerDay;
    msOfDay = ms % MSecsPerDay;
    if (msOfDay < 0) {
        day -= 1;
        msOfDay += MSecsPerDay;
    }
}

void decodeDate(TDateTime v, int &year, int &month, int &day)
{
    const QDate d = toQDate(v);
    year = d.year();
    month = d.month();
    day = d.day();
}

void decodeTime(TDateTime v, int &hour, int &min, int &sec, int &msec)
{
    std::int64_t d, ms;
    split(v, d, ms);
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

QDate toQDate(TDateTime v)
{
    std::int64_t d, ms;
    split(v, d, ms);
    return epochDate().addDays(d);
}

QTime toQTime(TDateTime v)
{
    std::int64_t d, ms;
    split(v, d, ms);
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

// The stored wall-clock fields carried in Qt::UTC: a local zone with a skipped or repeated hour
// can neither drop a time (a local time in the skipped hour is invalid and prints empty) nor
// move it, so every stamp formats as it is stored and keeps its order. For formatting and for
// taking date() and time() apart; not the instant of a local clock.
QDateTime toQDateTime(TDateTime v) { return QDateTime(toQDate(v), toQTime(v), Qt::UTC); }

TDateTime fromQDate(const QDate &d) { return d.isValid() ? double(epochDate().daysTo(d)) : 0.0; }

TDateTime fromQDateTime(const QDate &d, const QTime &t)
{
    if (!d.isValid())
        return 0.0;
    const std::int64_t ms = t.isValid() ? t.msecsSinceStartOfDay() : 0;
    return fromMSecs(epochDate().daysTo(d) * MSecsPerDay + ms);
}

TDateTime fromQDateTime(const QDateTime &d) { return fromQDateTime(d.date(), d.time()); }

TDateTime now() { return fromQDateTime(QDateTime::currentDateTime()); }
TDateTime today() { return fromQDate(QDate::currentDate()); }

TDateTime dateOf(TDateTime v) { return fromQDate(toQDate(v)); }

TDateTime timeOf(TDateTime v)
{
    std::int64_t d, ms;
    split(v, d, ms);
    return double(ms) / double(MSecsPerDay);
}

TDateTime incMilliSecond(TDateTime v, std::int64_t n) { return fromMSecs(toMSecs(v) + n); }
TDateTime incSecond(TDateTime v, std::int64_t n) { return incMilliSecond(v, n * 1000); }
TDateTime incMinute(TDateTime v, std::int64_t n) { return incMilliSecond(v, n * 60000); }
TDateTime incHour(TDateTime v, std::int64_t n) { return incMilliSecond(v, n * 3600000); }
TDateTime incDay(TDateTime v, std::int64_t n) { return incMilliSecond(v, n * MSecsPerDay); }

std::int64_t milliSecondsBetween(TDateTime a, TDateTime b) { return toMSecs(b) - toMSecs(a); }
std::int64_t secondsBetween(TDateTime a, TDateTime b) { return milliSecondsBetween(a, b) / 1000; }
bool sameMSec(TDateTime a, TDateTime b) { return toMSecs(a) == toMSecs(b); }

} // namespace dt
