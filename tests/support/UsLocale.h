#pragma once
// US English as Qt's default locale for the length of a scope, so that texts with numbers and
// dates compare the same on every machine; the previous default comes back at the end.
#include <QLocale>

namespace quortest {

struct UsLocale {
    QLocale prev;
    UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~UsLocale() { QLocale::setDefault(prev); }
    UsLocale(const UsLocale &) = delete;
    UsLocale &operator=(const UsLocale &) = delete;
};

} // namespace quortest
