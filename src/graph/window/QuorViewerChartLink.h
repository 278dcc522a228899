#pragma once
// Opens the graph windows from the viewer frame: the history graph of the loaded interval
// (the history page's chart button) and the live online graph started on the online page.
class TfrQuorViewer;

// Sets the frame's chart entry points. Each window is modal and holds any log-out of the
// frame until it has closed, so the samples it shows stay alive.
void InstallViewerCharts(TfrQuorViewer &AFrame);
