#pragma once
// A date-time column as either module delivers it: SQL Server gives date-time values (or, from
// some drivers, their ISO text), SQLite keeps the day count itself. Every reader of a
// date-time column goes through here, so that no row reads a date-time as a plain number.
#include "platform/TDateTime.h"

#include <QVariant>

namespace quordb {

// The value as TDateTime; 0 for a null or an unreadable value.
inline TDateTime timeOf(const QVariant &AValue)
{
    if (AValue.isNull())
        return 0;
    switch (AValue.metaType().id()) {
    case QMetaType::QDateTime:
        return dt::fromQDateTime(AValue.toDateTime());
    case QMetaType::QDate:
        return dt::fromQDate(AValue.toDate());
    case QMetaType::QString: {
        const QString text = AValue.toString().trimmed();
        bool isNumber = false;
        const double days = text.toDouble(&isNumber);
        if (isNumber)
            return days;
        const QDateTime d = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
        return d.isValid() ? dt::fromQDateTime(d) : 0;
    }
    default:
        return AValue.toDouble();
    }
}

} // namespace quordb
