#pragma once
// Turning the rows of a select procedure into the per-channel flat data (with the joined
// online/record pairs) and laying the flat data out as the final history table. The select-data
// threads call these in their worker; progress goes through a callback that is the calling
// thread's cancellation point (it may raise to end the work).
#include "db/QuorRowSet.h"
#include "model/TFlatData.h"
#include "platform/TDateTime.h"

#include <functional>
#include <memory>

class TQuorChannelInfoList;
class TQuorSelectDataset;
class TFinalDataSet;

namespace quorflat {

// Percent of the current step; may raise (the thread's cancel).
using TFillProgress = std::function<void(int APercent)>;

// History form: one plain entry per channel and, for each chosen online/record pair, a join
// entry right before the master's and the slave's plain entries.
void PrepareHistoryFlatDataLists(TFlatDataLists *AList, const TQuorChannelInfoList &AChannels);
// Online form: one plain entry per channel, no joins.
void PrepareOnlineFlatDataLists(TFlatDataLists *AList, const TQuorChannelInfoList &AChannels);

// Reads every row of the (open) dataset into the entries, keeps the statistics, builds the
// joined series and drops the pair parts that were not chosen themselves. The dataset is
// closed afterwards, also on failure.
void FillFlatDataLists(TFlatDataLists *AList, TQuorSelectDataset &ADataset, const TFillProgress &AProgress,
                       const TFlatStatSettings &ASettings, TDateTime AFrom, TDateTime ATo, int &AChannelCount);

// Lays out the table's fields for the entries (sets every entry's FirstFieldIndex).
void DefineFinalFields(TFlatDataLists &AList, TFinalDataSet &ATable, const TFillProgress &AProgress);
// Merges all entries by time into the rows of the table (opened over ALists).
void MergeToFinalDataSet(const std::shared_ptr<TFlatDataLists> &ALists, TFinalDataSet &ATable,
                         const TFillProgress &AProgress);

// The state bytes of an alarm sample given as an integer: four-byte states are B1 B0 B3 B2 of
// the 32-bit value, two-byte states B1 B0 of its low 16 bits.
QByteArray StatesFromInteger(quint32 AValue, int ALength);
// The state bytes of a stored states value as the history rows read it: bytes as they are, an
// integer by StatesFromInteger with the length of the channel's data type, null as none.
QByteArray StatesFromValue(const QVariant &AValue, TDataType ADataType);
// The start states of every alarm entry from the rows (channel id, states) of the last alarm
// states before the interval; an entry without a row starts with no states.
void SetLastAlarmStates(TFlatDataLists &ALists, const TQuorRowSet &ARows);

} // namespace quorflat
