#pragma once
// What a selection of readings reports to its requester: its outcome, its steps and its
// record-count questions, and the callbacks through which the data module serves the threads.
#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>
#include <functional>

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

class TSelectDataThreadResult;

using TSelectProgressEvent = std::function<void(TSelectDataStep AStep, int APercent)>;
using TSelectConfirmEvent = std::function<void(int ACount, TSelectConfirmKind AKind, bool &AContinue)>;
// The completion; Sender is the thread's result interface.
using TSelectDoneEvent = std::function<void(TSelectDataThreadResult *Sender)>;
// The cancel method a started selection hands back to its requester.
using TSelectCancelProc = std::function<void()>;
