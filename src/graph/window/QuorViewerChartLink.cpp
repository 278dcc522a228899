#include "graph/window/QuorViewerChartLink.h"

#include "db/uQuorDMBase.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/TFlatData.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/online/TfQuorAlertStrip.h"
#include "ui/online/TfrQuorOnlineValues.h"
#include "ui/viewer/TfrQuorViewer.h"

#include <QLabel>
#include <QPointer>
#include <memory>

namespace {

// Writes a note edited in the history graph through the kernel; true when the database took
// it. A refused note is shown over the graph and leaves the session as it was (no log-out).
bool WriteGraphNote(TfrQuorViewer &AFrame, int AChannelIndex, const QString &ANote, TDateTime ASampleTime)
{
    QString error;
    bool written = false;
    try {
        if (TQuorViewerKernel *k = AFrame.Kernel())
            written = k->SearchFlatItemInsUpdNote(AChannelIndex, ANote, ASampleTime, error);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        written = false;
    }
    if (!error.isEmpty()) {
        QWidget *parent = HistoryGraphForm ? static_cast<QWidget *>(HistoryGraphForm.data()) : &AFrame;
        uiSeam().error(parent, rs(rsid::Error), error);
    }
    return written && error.isEmpty();
}

void ShowHistoryChart(TfrQuorViewer &AFrame)
{
    TQuorViewerKernel *k = AFrame.Kernel();
    TQuorDMBase *dm = k ? k->DM : nullptr;
    if (!dm || !dm->HistFlatDataLists)
        return;
    // The lists stay alive for the window's time whatever happens to the module's pointer.
    const std::shared_ptr<TFlatDataLists> lists = dm->HistFlatDataLists;
    const TQuorLogOutHold hold(AFrame);  // a log-out waits until the window has closed
    // Notes are written from the graph only where the login may write them, as in the grid.
    TFlatItemNoteEvent onNote;
    if (k->RestrictedWriteAvail())
        onNote = [&AFrame](int AChannelIndex, const QString &ANote, TDateTime ASampleTime) {
            return WriteGraphNote(AFrame, AChannelIndex, ANote, ASampleTime);
        };
    TQUORViewerChart::ShowChart(&AFrame, std::shared_ptr<const TFlatDataLists>(lists), std::move(onNote));
}

void ShowOnlineChart(TfrQuorViewer &AFrame, TfrQuorOnlineValues &AOnline, const TFlatDataLists &ALists,
                     int AHistLenInSec, int ATimeShift)
{
    const TQuorLogOutHold hold(AFrame);  // a log-out waits until the window has closed
    TQuorOnlineGraph graph;
    // The new points come from the online rows the kernel has just read.
    graph.OnGetData = [&AFrame](TFlatDataLists &ANew) {
        if (TQuorViewerKernel *k = AFrame.Kernel())
            k->SelectOnlineFlatDataAddition(ANew);
    };
    // Each online refresh feeds the open chart; unhooked before the feeder goes.
    AOnline.OnRefreshChart = [&graph](QObject *) { graph.RefreshChart(); };
    struct Unhook {
        TfrQuorOnlineValues &online;
        ~Unhook() { online.OnRefreshChart = nullptr; }
    } unhook{AOnline};
    graph.ShowChart(ALists, AHistLenInSec, ATimeShift);
}

// The alert strip's state on a graph window, which is modal and may cover the strip.
void MirrorAlert(TfrQuorAlerting &AStrip, TfGraphForm &AForm)
{
    AForm.ShowAlarm(AStrip.IsShown(), AStrip.ConfirmOffered(), AStrip.lInfo->text());
}

} // namespace

void InstallViewerCharts(TfrQuorViewer &AFrame)
{
    if (TfrQuorAlerting *strip = AFrame.frQuorAlerting) {
        // An alarm that starts or is confirmed while a graph window is open shows there too,
        // and the window's Confirm confirms it as the strip's button does.
        const QPointer<TfrQuorAlerting> kept(strip);  // the strip may go before the last window
        TfGraphForm::AlarmSource = [kept](TfGraphForm &AForm) {
            if (!kept)
                return;
            MirrorAlert(*kept, AForm);
            AForm.OnConfirmAlarm = [kept] {
                if (kept)
                    kept->bConfirmClick();
            };
        };
        strip->OnAlertChanged = [strip] {
            for (TfGraphForm *form : {HistoryGraphForm.data(), OnlineGraphForm.data()})
                if (form)
                    MirrorAlert(*strip, *form);
        };
    }
    AFrame.ShowChart = [&AFrame] { ShowHistoryChart(AFrame); };
    AFrame.frOnlineValues->OnShowOnlineChart = [&AFrame](TfrQuorOnlineValues &AOnline, const TFlatDataLists &ALists,
                                                         int AHistLenInSec, int ATimeShift) {
        ShowOnlineChart(AFrame, AOnline, ALists, AHistLenInSec, ATimeShift);
    };
    AFrame.UpdateControls();
}
