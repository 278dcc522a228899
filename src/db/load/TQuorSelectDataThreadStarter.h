#pragma once
// How a data module starts its select-data threads (the module's SelectThreadStarter).
#include "db/uQuorDMBase.h"

// Starts the thread of a prepared history or online chart selection over the request's form of
// the select procedure and returns its cancel method. The thread fills flat data and a table of
// its own and hands them over in the completion (the result interface).
TSelectCancelProc QuorStartSelectDataThread(TQuorSelectDataRequest ARequest);
