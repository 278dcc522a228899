#pragma once
// The viewer frame's report commands: the table report (0 preview, 1 print, 2 PDF) and the
// statistics dialog. Both hold any log-out until they are done, so the loaded data they show
// stays in place.
class TfrQuorViewer;

// Busy while it runs (the tools disabled, closing the main window refused).
void RunTableReport(TfrQuorViewer &AFrame, int AMode);
void ShowStatisticsDialog(TfrQuorViewer &AFrame);
