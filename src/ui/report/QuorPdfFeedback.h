#pragma once
// Every PDF file the program writes (table report, statistics, report preview, the graph and
// its report) goes through here, so that the user is asked the same way before a file is
// replaced and told the same way what came of it: "PDF export" with the file written, or why
// it failed.
#include <QString>

#include <functional>

class QWidget;

// True when the file may be written: it is not there yet, or the user agreed to replace it
// (No is the default answer).
bool ConfirmPdfReplace(QWidget *AParent, const QString &AFileName);
// "PDF export successfully finished." with the file.
void ShowPdfWritten(QWidget *AParent, const QString &AFileName);
// "PDF export failed." with the reason in square brackets.
void ShowPdfFailed(QWidget *AParent, const QString &AReason);

// Asks before replacing, writes and tells. AWrite writes the file; it returns true when the
// user cancelled on the way (nothing is told then) and raises on a failure. True when the file
// was written.
bool WritePdfWithFeedback(QWidget *AParent, const QString &AFileName, const std::function<bool()> &AWrite);
