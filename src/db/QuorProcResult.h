#pragma once
// What a stored procedure answers, whichever database carried it out: its @RETURN_VALUE, its
// output parameters and its rows.
#include "db/QuorRowSet.h"

#include <QVariantMap>

struct TQuorProcResult {
    int ReturnValue = 0;
    QVariantMap Out;       // output parameters by name, without "@"
    TQuorRowSet Rows;
};
