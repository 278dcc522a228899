#pragma once
// What the database modules share of compressing stored readings: which data kinds are
// compressed and where they are stored, and the run over a channel's parts (one after another,
// each starting where the last one ended, until a part reports the channel done or the progress
// callback asks to stop).
#include "db/uQuorDMBase.h"

#include <optional>

// A compressible data kind: its data table, whether it holds analog values, and the SQL
// Server procedure that compresses one part of it.
struct TCompressKind {
    TDataType Kind;
    const char *Table;
    bool Analog;
    const char *Proc;
};
// The kind's entry; nullptr for the kinds that are not compressed.
const TCompressKind *compressKindOf(TDataType AKind);

// Runs the parts of AIdVirtualChannel through ADm.CompressDataPart, up to ALimitTime when
// AUseLimit, on a channel holding ATotal readings: adds up AProcessed and AErased (both start at
// 0) and reports after each part. Nothing runs when ATotal is 0. Returns True when the progress
// callback cancelled the run.
bool RunCompressParts(TQuorDMBase &ADm, TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit,
                      TDateTime ALimitTime, const TCompressProgressFunc &AProgress, void *AProgressData, int ATotal,
                      int &AProcessed, int &AErased);
