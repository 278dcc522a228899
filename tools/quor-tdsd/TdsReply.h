#pragma once
// What one request produces, before it is written as tokens: messages, result sets, a return
// status and output parameters, and a change of database.
#include "TdsWire.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace tds {

struct Column {
    QString name;
    TypeInfo type;
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<QVariantList> rows;
};

struct Message {
    bool error = true;
    int number = 0;
    int state = 1;
    int severity = 16;
    QString text;
    QString proc;
};

struct OutParam {
    QString name;   // without "@"
    TypeInfo type;
    QVariant value;
};

// A typed value as a request carries it.
struct Value {
    QString name;   // without "@"; empty for a positional one
    TypeInfo type;
    QVariant value;
    bool output = false;
};

struct Reply {
    std::vector<Message> messages;
    std::vector<ResultSet> sets;
    std::optional<int> returnStatus;
    std::vector<OutParam> outs;
    QString newDatabase;      // not empty: the session's database changed to this one
    int rowCount = -1;        // rows touched by a statement without a result, -1: none
    bool failed() const
    {
        for (const Message &m : messages)
            if (m.error)
                return true;
        return false;
    }
    static Reply error(int number, const QString &text, int severity = 16, int state = 1)
    {
        Reply r;
        r.messages.push_back({true, number, state, severity, text, {}});
        return r;
    }
};

} // namespace tds
