#pragma once
// The date and time display formats the grid, the reports and the CSV export use, in Qt's
// format letters (QDateTime::toString). Built from the user's locale by BuildDateTimeFormats
// whenever the viewer options are applied.
#include <QLocale>
#include <QString>

extern QString DateTimeDisplayFormat; // date, two blanks, time
extern QString DateDisplayFormat;
extern QString TimeDisplayFormat;

// The locale's short date and long time formats with two-digit days, months and hours, without
// the time-zone letter, and with milliseconds after the seconds when AThousandths is set.
void BuildDateTimeFormats(bool AThousandths, const QLocale &ALocale = QLocale::system());

namespace QuorDisplayFormats {
// The two steps, exposed for tests.
QString DateFormatOf(const QString &ALocaleShortDate);
QString TimeFormatOf(const QString &ALocaleLongTime, bool AThousandths);
} // namespace QuorDisplayFormats
