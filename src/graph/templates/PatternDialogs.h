#pragma once
// How the template dialogs are shown: modally, or through hooks that tests set so that
// nothing blocks (the hook gets the dialog, may work its controls, and returns its result).
#include "graph/chart/ChartLook.h"
#include "graph/chart/ChartQt.h"

#include <functional>

class QDialog;
class QWidget;

// Shows a template dialog modally (or runs the hook) and returns QDialog::Accepted or Rejected.
int ExecPatternDialog(QDialog *ADialog);
extern std::function<int(QDialog *)> PatternDialogExecHook;

// The colour dialog preset with a colour; false when cancelled.
bool ChoosePatternColor(QWidget *AParent, TColor &AColor);
extern std::function<bool(TColor &)> PatternColorDialogHook;

