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

QColor PatternQColor(TColor AColor) { return QColor(ColorRed(AColor), ColorGreen(AColor), ColorBlue(AColor)); }

TColor PatternTColor(const QColor &AColor) { return RGBToColor(AColor.red(), AColor.green(), AColor.blue()); }

bool ChoosePatternColor(QWidget *AParent, TColor &AColor)
{
    if (PatternColorDialogHook)
        return PatternColorDialogHook(AColor);
    const QColor c = QColorDialog::getColor(PatternQColor(AColor), AParent);
    if (!c.isValid())
        return false;
    AColor = PatternTColor(c);
    return true;
}
