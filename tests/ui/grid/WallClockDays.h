#pragma once
// Days of clock changes for the tests of sample times: five-minute samples of one analog
// channel from an hour before to two hours after each change of a zone, with the date and time
// texts the rows must show, made from the stored fields alone.
#include "test_HistoryGridFixture.h"

#include "LocalZone.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace gridfix {

struct ZoneCase {
    const char *zone;
    // The first minute of the skipped hour (spring) and of the repeated hour (autumn).
    int springMonth, springDay, autumnMonth, autumnDay, hour, minute;
};

inline const ZoneCase Zones[] = {
    {quortest::Berlin, 3, 29, 10, 25, 2, 0},
    {quortest::Chatham, 9, 27, 4, 5, 2, 45},
};

// The samples of both changes of a zone in time order (the autumn change comes first in the
// year south of the equator).
struct ChangeDays {
    TableFixture f;
    TFinalDataSetPtr table;
    QStringList dateTimes;  // "dd.MM.yyyy  hh:mm:ss", in row order
    QStringList dates, times;
    std::vector<TDateTime> stamps;
    explicit ChangeDays(const ZoneCase &c)
    {
        addChannel(f.chans, {1, 100, dtRqAnlg, "Dev A", "Temp", 1});
        f.prepare();
        std::vector<TDateTime> starts = {
            dt::encodeDateTime(2026, c.springMonth, c.springDay, c.hour, c.minute) - dt::OneHour,
            dt::encodeDateTime(2026, c.autumnMonth, c.autumnDay, c.hour, c.minute) - dt::OneHour,
        };
        std::sort(starts.begin(), starts.end());
        int n = 0;
        for (const TDateTime start : starts) {
            for (int step = 0; step < 36; ++step) {
                const TDateTime t = dt::incMinute(start, 5 * step);
                f.add<TFlatItemRqAnlg>(0, t).Value = 20 + 0.1 * n++;
                stamps.push_back(t);
                int y, mo, d, h, mi, s, ms;
                dt::decodeDate(t, y, mo, d);
                dt::decodeTime(t, h, mi, s, ms);
                const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
                dates << two(d) + u'.' + two(mo) + u'.' + QString::number(y);
                times << two(h) + u':' + two(mi) + QStringLiteral(":00");
                dateTimes << dates.last() + QStringLiteral("  ") + times.last();
            }
        }
        table = f.finish();
    }
};

} // namespace gridfix
