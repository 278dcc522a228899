#pragma once
#include <QString>
#include <QTemporaryDir>

namespace quortest {

// The per-process scratch folder that TestMain made HOME and the XDG folders point into.
QString scratchRoot();

// A fresh folder under the scratch root, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

// Folder of checked-in fixtures (tests/data).
QString dataDir();

} // namespace quortest
