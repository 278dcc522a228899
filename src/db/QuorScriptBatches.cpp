/*
 * Lines gather in a buffer that each go line flushes, and the blank test decides whether the
 * buffer is kept.
 */
#include "db/QuorScriptBatches.h"

namespace quordb {

bool isEmptyBatch(const QString &batch)
{
    // A block comment counts as content and keeps the batch.
    for (const QString &line : batch.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
            return false;
    }
    return true;
}

QStringList splitScriptBatches(const QStringList &lines)
{
    QStringList out;
    QString batch;
    for (const QString &line : lines) {
        if (line.trimmed().compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
            if (!isEmptyBatch(batch))
                out << batch;
            batch.clear();
        } else {
            // The line break is put back so that a dash comment ends before the next statement.
            batch += line;
            batch += QLatin1Char('\n');
        }
    }
    if (!isEmptyBatch(batch))
        out << batch;
    return out;
}

} // namespace quordb
