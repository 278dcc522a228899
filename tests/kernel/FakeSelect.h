#pragma once
// A stand-in for a select-data thread's result, made where the thread classes are known.
#include <QString>

class TSelectDataThreadResult;

namespace fakeselect {
TSelectDataThreadResult *newResult(int AResult, const QString &AMessage);
void deleteResult(TSelectDataThreadResult *AResult);
} // namespace fakeselect
