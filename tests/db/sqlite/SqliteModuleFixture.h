#pragma once
// The fixture of the SQLite module's tests: a fresh fixture database in a scratch folder, the
// module connected to it with its errors collected, and direct statements on the same file for
// setting up and checking what the module stored.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/QuorRowSet.h"

#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace quortest {

class SqliteModuleTest : public ::testing::Test {
protected:
    // AFileName: the database's name inside the scratch folder.
    explicit SqliteModuleTest(const char *AFileName) : m_fileName(AFileName) {}
    void SetUp() override;
    // Runs one statement on the file through a connection of its own.
    void exec(const QString &sql, const QVariantList &binds = {});
    // Reads rows from the file through a read-only connection of its own.
    TQuorRowSet select(const QString &sql, const QVariantList &binds = {});

    ScratchDir dir;
    QString file;
    std::unique_ptr<TQuorDMBase> dm;
    ErrorSink errors;

private:
    const char *m_fileName;
};

} // namespace quortest
