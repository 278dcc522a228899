#pragma once
// The batches of a creation or alter script, as both database modules send them.
#include <QStringList>

namespace quordb {

// Batches of a script: lines that read "go" (trimmed, any case) end a batch; batches holding
// nothing but blanks and comments are left out.
QStringList splitScriptBatches(const QStringList &lines);
bool isEmptyBatch(const QString &batch);

} // namespace quordb
