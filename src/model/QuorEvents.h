#pragma once
// The callback types the frames, the kernel and the data module hand each other. Sender is the
// object that reports.
#include "platform/TDateTime.h"

#include <QString>
#include <functional>

class QObject;

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TMessageEvent = std::function<void(QObject *Sender, const QString &Msg)>;
// A chosen interval of history data.
using TIntervalEvent = std::function<void(QObject *Sender, TDateTime AFrom, TDateTime ATo)>;
