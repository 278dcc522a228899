/*
 * Wraps the writing of a PDF file in its question and messages. WritePdfWithFeedback asks before
 * an existing file is replaced and then runs the caller's writer. A refusal or a cancel ends
 * silently, an exception ends in a warning, and a finished file ends in a notice.
 */
#include "ui/report/QuorPdfFeedback.h"

#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

bool ConfirmPdfReplace(QWidget *AParent, const QString &AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return true;
    const QString ask = QCoreApplication::translate("QuorPdfFeedback", "The file \"%1\" already exists. Replace it?")
                            .arg(QDir::toNativeSeparators(AFileName));
    return uiSeam().question(AParent, rs(rsid::PdfExportCaption), ask, UiButtons::YesNo, UiAnswer::No) == UiAnswer::Yes;
}

void ShowPdfWritten(QWidget *AParent, const QString &AFileName)
{
    uiSeam().information(AParent, rs(rsid::PdfExportCaption),
                         rs(rsid::PdfExportDone) + "\n\n" + rs(rsid::PdfExportFile) + "\n" + QDir::toNativeSeparators(AFileName));
}

void ShowPdfFailed(QWidget *AParent, const QString &AReason)
{
    uiSeam().warning(AParent, rs(rsid::PdfExportCaption), rs(rsid::PdfExportFailed) + "\n\n[" + AReason + "]");
}

bool WritePdfWithFeedback(QWidget *AParent, const QString &AFileName, const std::function<bool()> &AWrite)
{
    if (!ConfirmPdfReplace(AParent, AFileName))
        return false;
    try {
        // AWrite's result has the opposite sense of this function's: true means cancelled there,
        // so it becomes false here.
        if (AWrite())
            return false;  // cancelled by the user: nothing to tell
    } catch (const std::exception &e) {
        // The exception stops here, so the caller sees a failure just as false, the same as a
        // refusal or a cancel.
        ShowPdfFailed(AParent, QString::fromUtf8(e.what()));
        return false;
    }
    ShowPdfWritten(AParent, AFileName);
    return true;
}
