#pragma once
// The SQL Server module of the program on a connection to the TDS test server, with the errors
// it reported collected.
#include "TdsFixture.h"

#include "db/mssql/uQuorDMMSSQL.h"

#include <QStringList>
#include <memory>

namespace quortest {

class MssqlModuleFixture : public TdsFixture {
protected:
    void SetUp() override
    {
        TdsFixture::SetUp();
        module = makeModule();
    }
    void TearDown() override
    {
        module.reset();
        TdsFixture::TearDown();
    }
    std::unique_ptr<TQuorDMMSSQL> makeModule()
    {
        std::unique_ptr<TQuorDMBase> b = TQuorDMMSSQL::Create(true);
        std::unique_ptr<TQuorDMMSSQL> m(static_cast<TQuorDMMSSQL *>(b.release()));
        m->Options.LoginTimeoutSec = 5;
        m->ApplyConnParams(params());
        m->OnError = [this](QObject *, const QString &t) { errors << t; };
        return m;
    }

    std::unique_ptr<TQuorDMMSSQL> module;
    QStringList errors;
};

} // namespace quortest
