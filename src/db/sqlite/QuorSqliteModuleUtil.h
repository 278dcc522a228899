#pragma once
// Small helpers shared by the SQLite module's sources (uQuorDMSQLite*.cpp): the text of a
// caught failure, the words of an operation in error texts, and the values bound for flags and
// empty columns.
#include <QString>
#include <QVariant>
#include <exception>

namespace quorsqlite {

// The message of a caught failure: an EQuorBase's own text, else what() as UTF-8.
QString causeOf(const std::exception &e);

// The operation word of a bind or configuration call (1 deletes, anything else inserts).
QString opWord(int AOperation);

// A flag as the database stores it (0 or 1).
inline QVariant flag(bool v)
{
    return int(v);
}
// A stored flag read back: NULL counts as false.
inline bool isTrue(const QVariant &v)
{
    return !v.isNull() && v.toLongLong() != 0;
}
// Typed NULLs for integer and real columns.
inline QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}
inline QVariant nullReal()
{
    return QVariant(QMetaType(QMetaType::Double));
}
// An optional id: 0 means none and is stored as NULL.
inline QVariant nullIfZero(int v)
{
    return v == 0 ? nullInt() : QVariant(v);
}

} // namespace quorsqlite
