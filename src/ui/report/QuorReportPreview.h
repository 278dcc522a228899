#pragma once
// The program's own report preview for long reports: it paints only the page shown, so a
// report of thousands of pages opens at once and holds one page picture in memory. Its
// print and PDF commands output the whole report.
#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TQuorReport;

class TQuorReportPreview : public QDialog {
    Q_OBJECT
public:
    TQuorReportPreview(const TQuorReport &AReport, QWidget *AParent = nullptr);

    int CurrentPage() const { return m_page; }
    void ShowPage(int APage);
    // How many pages were painted so far (each once per showing).
    int PaintedPages() const { return m_painted; }

    QToolButton *bFirst = nullptr;
    QToolButton *bPrior = nullptr;
    QSpinBox *sePage = nullptr;
    QLabel *lPageCount = nullptr;
    QToolButton *bNext = nullptr;
    QToolButton *bLast = nullptr;
    QToolButton *bZoomIn = nullptr;
    QToolButton *bZoomOut = nullptr;
    QToolButton *bPrint = nullptr;
    QToolButton *bPdf = nullptr;
    QScrollArea *sbPage = nullptr;
    QLabel *lPage = nullptr;

private:
    const TQuorReport &m_report;
    int m_page = -1;
    int m_painted = 0;
    double m_dpi = 96;
};

// Runs a report dialog (preview, printer dialog) modally. Tests replace it, so that nothing
// blocks; the replacement receives the dialog and returns its result.
std::function<int(QDialog &)> &ReportDialogExec();
int ExecReportDialog(QDialog &ADialog);
