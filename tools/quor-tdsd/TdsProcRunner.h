#pragma once
// A procedure call as SQL Server takes it: the arguments bound to the procedure's declared
// parameters (by name or by position), refused where the server refuses them (unknown
// procedure or parameter, missing or surplus argument, type clash, failed conversion), then
// carried out by the SQLite module's procedure of the same name, its rows typed by the
// creation script.
#include "TdsCatalog.h"
#include "TdsReply.h"

#include <QSqlDatabase>

class TQuorRowSet;

namespace tds {

class ProcRunner {
public:
    ProcRunner(const Catalog &catalog, const QSqlDatabase &db) : m_catalog(catalog), m_db(db) {}

    Reply call(const QString &name, const std::vector<Value> &args) const;

    // The value converted to the declared type; false with the server's message.
    static bool convert(const Value &v, const TypeInfo &to, QVariant &out, Message &error);
    // Result columns typed by the script, else by their values.
    static ResultSet typed(const Catalog &catalog, const TQuorRowSet &rows);

private:
    bool bind(const ProcDef &p, const std::vector<Value> &args, QVariantMap &in, Reply &r) const;

    const Catalog &m_catalog;
    QSqlDatabase m_db;
};

} // namespace tds
