/*
 * Runs the template dialogs modally unless a hook is set, in which case the hook's result is
 * returned instead.
 */
#include "graph/templates/PatternDialogs.h"

#include <QColor>
#include <QColorDialog>
#include <QDialog>

std::function<int(QDialog *)> PatternDialogExecHook;
std::function<bool(TColor &)> PatternColorDialogHook;

int ExecPatternDialog(QDialog *ADialog)
{
    if (PatternDialogExecHook)
        return PatternDialogExecHook(ADialog);
    return ADialog->exec();
}

bool ChoosePatternColor(QWidget *AParent, TColor &AColor)
{
    if (PatternColorDialogHook)
        return PatternColorDialogHook(AColor);
    const QColor c = QColorDialog::getColor(ToQColor(AColor), AParent);
    // Cancelling yields an invalid colour; returning here keeps the caller's colour unchanged.
    if (!c.isValid())
        return false;
    AColor = FromQColor(c);
    return true;
}
