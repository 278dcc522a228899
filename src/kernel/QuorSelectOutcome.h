#pragma once
// Reads the outcome of a finished select-data thread through its result interface. Kept in a
// unit of its own so that the kernel needs no more of the thread classes than this.
#include <QString>
#include <memory>

class TSelectDataThreadResult;
class TFinalDataSet;

namespace QuorSelectOutcome {
// The thread's result as its number (TSelectDataResult) and its error text; false when
// ASender is not a select-data thread result.
bool Read(TSelectDataThreadResult *ASender, int &AResult, QString &AMessage);
// The final table the history selection hands over in its completion; none when ASender is
// not a select-data thread result or the selection brought none.
std::shared_ptr<TFinalDataSet> FinalDataSet(TSelectDataThreadResult *ASender);
} // namespace QuorSelectOutcome
