#include "TestEnv.h"

#include <QDir>

namespace quortest {

QString scratchRoot() { return qEnvironmentVariable("QUOR_TEST_SCRATCH"); }

ScratchDir::ScratchDir() : m_dir(QDir(scratchRoot()).filePath("scratch-XXXXXX")) {}

QString dataDir() { return QStringLiteral(QUOR_TEST_DATA_DIR); }

} // namespace quortest
