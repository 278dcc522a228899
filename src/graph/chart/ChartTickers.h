#pragma once
// The tickers of the chart view's axes. Only the chart view includes this header: each file
// that includes the chart library's header costs seconds to compile.
#include "platform/TDateTime.h"

#include <QString>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

// How an axis shows its labels beyond their format: the first one at a round value or at the
// axis' minimum itself, and every second one moved out by one row so that long labels do not
// touch (Side: 0 below or above the plot, 1 left of it, 2 right of it).
struct TLabelOptions {
    bool RoundFirst = true;
    bool Alternate = false;
    int Side = 0;

    // Ticks from the range's lower end instead of from a multiple of the step.
    bool FromLower() const { return !RoundFirst; }
    void Apply(QVector<QString> &labels) const
    {
        if (!Alternate || labels.size() < 2)
            return;
        int widest = 0;
        for (const QString &l : labels)
            widest = std::max(widest, int(l.size()));
        // A figure space is as wide as a digit: the moved labels clear the others.
        const QString pad(widest + 1, QChar(0x2007));
        for (int i = 1; i < labels.size(); i += 2) {
            if (Side == 0)
                labels[i].prepend(QLatin1Char('\n'));
            else if (Side == 1)
                labels[i].append(pad);
            else
                labels[i].prepend(pad);
        }
    }
};

inline QVector<double> TicksFrom(double lower, double upper, double step)
{
    QVector<double> ticks;
    if (!(step > 0) || !std::isfinite(lower) || !std::isfinite(upper) || (upper - lower) / step > 1000)
        return ticks;
    for (double v = lower; v <= upper + step * 1e-9; v += step)
        ticks.append(v);
    return ticks;
}

// Ticks on TDateTime days at round steps of seconds, minutes, hours and days; labels in the
// axis' date-time format.
class TDaysDateTimeTicker : public QCPAxisTicker {
public:
    QString Format = QStringLiteral("hh:mm:ss dd.MM.yyyy");
    bool MultiLine = false;
    TLabelOptions Labels;

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
        if (tickLabels)
            Labels.Apply(*tickLabels);
    }

protected:
    double getTickStep(const QCPRange &range) override
    {
        static const double steps[] = {1 * dt::OneSecond,
                                       2 * dt::OneSecond,
                                       5 * dt::OneSecond,
                                       10 * dt::OneSecond,
                                       15 * dt::OneSecond,
                                       30 * dt::OneSecond,
                                       dt::OneMinute,
                                       2 * dt::OneMinute,
                                       5 * dt::OneMinute,
                                       10 * dt::OneMinute,
                                       15 * dt::OneMinute,
                                       30 * dt::OneMinute,
                                       dt::OneHour,
                                       2 * dt::OneHour,
                                       3 * dt::OneHour,
                                       6 * dt::OneHour,
                                       12 * dt::OneHour,
                                       1,
                                       2,
                                       7,
                                       14,
                                       28,
                                       56,
                                       91,
                                       182,
                                       364};
        const double want = range.size() / std::max(1, tickCount());
        for (double s : steps)
            if (s >= want)
                return s;
        // Beyond a year: round multiples of years.
        double years = std::ceil(want / 365.0);
        return years * 365.0;
    }
    int getSubTickCount(double) override { return 0; }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        // Ticks a rounding error short of a whole second still show that second.
        const double t = std::round(tick * dt::SecsPerDay) / dt::SecsPerDay;
        QString s = dt::toQDateTime(t).toString(Format);
        if (MultiLine)
            s.replace(QLatin1Char(' '), QLatin1Char('\n'));
        return s;
    }
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        if (Labels.FromLower())
            return TicksFrom(range.lower, range.upper, tickStep);
        QVector<double> ticks;
        if (!(tickStep > 0) || !std::isfinite(range.lower) || !std::isfinite(range.upper))
            return ticks;
        const double first = std::ceil(range.lower / tickStep - 1e-9);
        const double last = std::floor(range.upper / tickStep + 1e-9);
        if (last - first > 1000)
            return ticks;
        for (double k = first; k <= last; k += 1)
            ticks.append(k * tickStep);
        return ticks;
    }
};

// A value ticker that keeps its ticks inside the axis' own range when the axis covers only a
// part of the plot height.
class TSpanTicker : public QCPAxisTicker {
public:
    double Lo = 0, Hi = 1;
    bool Off = false; // the span is too short for one label
    int SubTicks = -1; // minor ticks between two ticks; -1: the library's choice
    TLabelOptions Labels;
    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        QCPRange own(std::max(range.lower, Lo), std::min(range.upper, Hi));
        if (Off || own.upper <= own.lower) {
            ticks.clear();
            if (subTicks)
                subTicks->clear();
            if (tickLabels)
                tickLabels->clear();
            return;
        }
        QCPAxisTicker::generate(own, locale, formatChar, precision, ticks, subTicks, tickLabels);
        const double eps = (Hi - Lo) * 1e-9;
        QVector<double> t2;
        QVector<QString> l2;
        for (int i = 0; i < ticks.size(); ++i) {
            if (ticks[i] < Lo - eps || ticks[i] > Hi + eps)
                continue;
            t2.append(ticks[i]);
            if (tickLabels && i < tickLabels->size())
                l2.append(tickLabels->at(i));
        }
        ticks = t2;
        if (tickLabels) {
            Labels.Apply(l2);
            *tickLabels = l2;
        }
        if (subTicks) {
            QVector<double> s2;
            for (double s : *subTicks)
                if (s >= Lo && s <= Hi)
                    s2.append(s);
            *subTicks = s2;
        }
    }

protected:
    int getSubTickCount(double tickStep) override
    {
        return SubTicks >= 0 ? SubTicks : QCPAxisTicker::getSubTickCount(tickStep);
    }
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        if (Labels.FromLower())
            return TicksFrom(range.lower, range.upper, tickStep);
        return QCPAxisTicker::createTickVector(tickStep, range);
    }
};
