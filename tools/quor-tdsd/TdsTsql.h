#pragma once
// The small T-SQL of a procedure call sent as a batch: DECLARE of variables, SET of options
// and variables, EXEC [@rv =] proc with named or positional arguments (OUTPUT into variables)
// and a SELECT of variables and constants. A batch with anything else is not for this.
#include "TdsReply.h"

#include <functional>
#include <optional>

namespace tds {

using ProcCall = std::function<Reply(const QString &proc, const std::vector<Value> &args)>;

// nullopt when the batch holds a statement outside that small T-SQL. params are the batch's
// parameters by name (@P1...).
std::optional<Reply> runCallBatch(const QString &sql, const std::vector<Value> &params, const ProcCall &call);

} // namespace tds
