/*
 * Makes and destroys a select-data result with a preset code and message for callers that see only
 * a forward declaration of its class. The code is cast without a range check, and the caller owns
 * the object until deleteResult takes it.
 */
#include "FakeSelect.h"

#include "db/load/TQuorSelectDataThread.h"

namespace fakeselect {

namespace {
class FakeResult : public TSelectDataThreadResult {
public:
    FakeResult(int r, const QString &m) : m_result(TSelectDataResult(r)), m_msg(m) {}
    TSelectDataResult GetResult() override { return m_result; }
    void SetResult(TSelectDataResult AResult) override { m_result = AResult; }
    QString GetErrorMessage() override { return m_msg; }
    void SetErrorMessage(const QString &AMessage) override { m_msg = AMessage; }

private:
    TSelectDataResult m_result;
    QString m_msg;
};
} // namespace

TSelectDataThreadResult *newResult(int AResult, const QString &AMessage) { return new FakeResult(AResult, AMessage); }
void deleteResult(TSelectDataThreadResult *AResult) { delete AResult; }

} // namespace fakeselect
