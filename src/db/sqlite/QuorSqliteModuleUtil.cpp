/*
 * Turns a caught exception or an operation number into text: an EQuorBase carries its message,
 * other exceptions give UTF-8 bytes.
 */
#include "db/sqlite/QuorSqliteModuleUtil.h"

#include "model/QuorExceptions.h"

namespace quorsqlite {

QString causeOf(const std::exception &e)
{
    if (auto q = dynamic_cast<const EQuorBase *>(&e))
        return q->message();
    return QString::fromUtf8(e.what());
}

QString opWord(int AOperation)
{
    return AOperation == 1 ? QStringLiteral("Delete") : QStringLiteral("Insert");
}

} // namespace quorsqlite
