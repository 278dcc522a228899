#pragma once
// How a data module starts its select-data threads (the module's SelectThreadStarter).
#include "db/uQuorDMBase.h"

// Starts the thread of a prepared history or online chart selection and returns its cancel
// method. The thread fills flat data and a table of its own; they become the module's
// (HistFlatDataLists and mtDataSet, or OnlineFlatDataLists) in the GUI thread right before the
// requester's OnDone, unless the module started or reset another selection meanwhile.
TSelectCancelProc QuorStartSelectDataThread(TQuorDMBase &ADM, TQuorSelectDataRequest ARequest);
