#pragma once
// The plain statements the SQL Server module sends (besides its procedure calls and the
// creation and alter scripts' batches), as one table: a name, the text with a "?" for every
// bound value, and the T-SQL types of those values. The module takes its texts from here only,
// so that the whole set can be walked and tried against a server.
#include <QString>
#include <QStringList>
#include <vector>

struct TMssqlStatement {
    const char *Name;
    const char *Sql;
    // T-SQL types of the bound values, in order.
    std::vector<const char *> ParamTypes;
    // The texts that stand for "%1" where the text has one (fixed table names, an identifier).
    QStringList Fills = {};
};

namespace quormssql {

const std::vector<TMssqlStatement> &statements();
// The text of the statement of that name; raises EQuor for a name the table does not hold.
QString statement(const char *name);

} // namespace quormssql
