/*
 * Reads a thread's result through a pointer that may be null: Read then leaves both outputs
 * untouched, and FinalDataSet returns an empty pointer.
 */
#include "kernel/QuorSelectOutcome.h"

#include "db/load/TQuorSelectDataThread.h"

namespace QuorSelectOutcome {

bool Read(TSelectDataThreadResult *ASender, int &AResult, QString &AMessage)
{
    if (!ASender)
        return false;
    AResult = int(ASender->GetResult());
    AMessage = ASender->GetErrorMessage();
    return true;
}

std::shared_ptr<TFinalDataSet> FinalDataSet(TSelectDataThreadResult *ASender)
{
    return ASender ? ASender->FinalDataSet() : nullptr;
}

} // namespace QuorSelectOutcome
