#pragma once
// What a selection of readings reports to its requester: its outcome, its steps and its
// record-count questions, and the callbacks through which the data module serves the threads.
#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

enum TSelectDataResult : std::uint8_t { sdrDone = 0, sdrCancelled = 1, sdrError = 2, sdrRunning = 3 };

enum TSelectDataStep : std::uint8_t {
    ssStarting = 0,
    ssCounting = 1,
    ssLastAlarmStates = 2,
    ssMining = 3,
    ssFeedingAuxLists = 4,
    ssPreparingDataset = 5,
    ssFeedingDataset = 6,
    ssDone = 7,
};

enum TSelectConfirmKind : std::uint8_t { sckInfo = 0, sckAskContinue = 1, sckTooMuch = 2 };
// Records of a history selection above which the user is asked whether to go on, and above
// which it is refused.
constexpr int kSelectAskRecords = 500000;
constexpr int kSelectMaxRecords = 1500000;

class TSelectDataThreadResult;
class TFlatDataLists;
class TQuorSelectDataset;

using TSelectProgressEvent = std::function<void(TSelectDataStep AStep, int APercent)>;
using TSelectConfirmEvent = std::function<void(int ACount, TSelectConfirmKind AKind, bool &AContinue)>;
// The completion; Sender is the thread's result interface, which also carries what the
// selection loaded.
using TSelectDoneEvent = std::function<void(TSelectDataThreadResult *Sender)>;
// The cancel method a started selection hands back to its requester.
using TSelectCancelProc = std::function<void()>;

// Data-module callbacks run in the worker thread.
using TGetDataCntFunc = std::function<int(int AChannelId, TDateTime AFrom, TDateTime ATo)>;
using TGetOnlineDataCntFunc = std::function<int(int AChannelId, int AHistLenInSec)>;
using TGetLastAlarmStatesFunc = std::function<void(const QString &AIds, TFlatDataLists &ALists, TDateTime AFrom)>;
using TGetMarginSampleBinDateStateFunc = std::function<void(TFlatDataLists &ALists, bool APreMargin, TDateTime ATime)>;

// A data module's select procedure in the form a select-data thread reads it, prepared for one
// selection in the GUI thread: the dataset the thread opens and walks in its worker, and the
// callbacks the thread calls there (the record count of its kind; the history selection also
// reads the last alarm states and the margin states).
struct TQuorSelectThreadForm {
    std::shared_ptr<TQuorSelectDataset> Dataset;
    TGetDataCntFunc GetDataCnt;             // history selection
    TGetOnlineDataCntFunc GetOnlineDataCnt; // online chart selection
    TGetLastAlarmStatesFunc GetLastAlarmStates;
    TGetMarginSampleBinDateStateFunc GetMarginSampleBinDateState;
};
