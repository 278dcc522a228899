#include "kernel/QuorSelectOutcome.h"

#include "db/TQuorSelectDataThread.h"

namespace QuorSelectOutcome {

bool Read(TSelectDataThreadResult *ASender, int &AResult, QString &AMessage)
{
    if (!ASender)
        return false;
    AResult = int(ASender->GetResult());
    AMessage = ASender->GetErrorMessage();
    return true;
}

} // namespace QuorSelectOutcome
