#pragma once
// What the server knows of the database's objects, read from the creation script: every
// procedure with its parameters (name, type, OUTPUT) and the type of every column a result may
// hold (table columns, and the aliases the script's SELECTs give).
#include "TdsWire.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tds {

struct ProcParam {
    QString name;      // without "@", as declared
    QString decl;      // the declared type, e.g. "datetime2(3)"
    TypeInfo type;
    bool output = false;
};

struct ProcDef {
    QString schema;
    QString name;
    std::vector<ProcParam> params;
    QString fullName() const { return schema + QLatin1Char('.') + name; }
    const ProcParam *param(const QString &name) const;
};

class Catalog {
public:
    // Reads the script; false with a reason when it holds no procedure.
    bool load(const QString &scriptFile, QString *error);
    void loadText(const QString &script);

    // "procX", "dbo.procX", "[dbo].[procX]", "db.dbo.procX": the procedure, or null.
    const ProcDef *proc(const QString &name) const;
    const std::vector<ProcDef> &procs() const { return m_procs; }
    // The column's type by its name, when the script declares or casts it.
    std::optional<TypeInfo> columnType(const QString &column) const;
    // The script's batches, as the lines between "go" lines give them.
    const QStringList &batches() const { return m_batches; }

private:
    std::vector<ProcDef> m_procs;
    QHash<QString, TypeInfo> m_columns;
    QStringList m_batches;
};

// Takes the brackets and the database/schema parts off a procedure name: "procX".
QString bareName(const QString &name);

} // namespace tds
