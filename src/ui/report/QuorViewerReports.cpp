/*
 * Runs the viewer frame's table report and statistics dialog. Each does nothing without a kernel
 * and its DM, and keeps a TQuorLogOutHold for as long as it runs.
 */
#include "ui/report/QuorViewerReports.h"

#include "kernel/TQuorViewerKernel.h"
#include "ui/viewer/TfrQuorViewer.h"
#include "ui/report/QuorReportPreview.h"
#include "ui/statistics/uQuorUiStatistics.h"
#include "ui/report/uQuorViewerPrint.h"

void RunTableReport(TfrQuorViewer &AFrame, int AMode)
{
    TQuorViewerKernel *k = AFrame.Kernel();
    if (!k || !k->DM)
        return;
    const TQuorLogOutHold hold(AFrame);
    AFrame.Busy = true;
    AFrame.UpdateControls();
    // Clears Busy in a destructor, so the frame becomes usable again even when PrintReport throws.
    // Being declared after hold, it runs before the hold ends.
    struct Done {
        TfrQuorViewer &f;
        ~Done()
        {
            f.Busy = false;
            f.UpdateControls();
        }
    } done{AFrame};
    TDMViewerPrint print;
    print.LowInk = k->Settings && k->Settings->LowInkPrint;
    print.OutputKind = AMode;
    print.Kernel = k;
    print.Parent = &AFrame;
    print.PrintReport();
}

void ShowStatisticsDialog(TfrQuorViewer &AFrame)
{
    TQuorViewerKernel *k = AFrame.Kernel();
    if (!k || !k->DM)
        return;
    const TQuorLogOutHold hold(AFrame);
    TfQuorStatistics dialog(k, &AFrame);
    ExecReportDialog(dialog);
}
