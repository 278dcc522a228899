#pragma once
// Binds the graph window's Copy, Report and PDF buttons to the chart outputs.
#include "graph/print/GraphReport.h"

class TfGraphForm;

// The report contents of the window's chart as it is shown now.
TChartReportSettings GraphFormReportSettings(TfGraphForm &AForm);
void InstallGraphOutputActions(TfGraphForm &AForm);
