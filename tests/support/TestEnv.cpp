#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <stdexcept>

namespace quortest {

QString scratchRoot() { return qEnvironmentVariable("QUOR_TEST_SCRATCH"); }

ScratchDir::ScratchDir() : m_dir(QDir(scratchRoot()).filePath("scratch-XXXXXX")) {}

QString dataDir() { return QStringLiteral(QUOR_TEST_DATA_DIR); }

QString sqliteScriptPath() { return QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql"); }

QStringList sqliteScriptLines()
{
    QFile f(sqliteScriptPath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("creation script not found");
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace quortest
