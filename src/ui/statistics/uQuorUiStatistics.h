#pragma once
// The modal dialog "Statistics of currently viewed historical data": per chosen analog
// channel count, minimum, maximum, average, mean kinetic temperature and standard deviation,
// per chosen two-state channel the text, duration and count of both states. It exports both
// tables to CSV and outputs them as a one-protocol report (preview, print, PDF).
#include "platform/TDateTime.h"
#include "ui/statistics/QuorStatisticsTable.h"

#include <QDialog>

#include <array>

#include <memory>

class QLabel;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TQuorReport;
class TQuorViewerKernel;

class TfQuorStatistics : public QDialog {
    Q_OBJECT
public:
    // The kernel's loaded history (its flat data lists, MKT options and interval).
    explicit TfQuorStatistics(TQuorViewerKernel *AKernel, QWidget *AParent = nullptr);
    // A load given directly.
    TfQuorStatistics(std::shared_ptr<const TFlatDataLists> ALists, TFlatStatSettings ASettings, TDateTime AFrom,
                     TDateTime ATo, QWidget *AParent = nullptr);
    ~TfQuorStatistics() override;

    TQuorViewerKernel *Kernel = nullptr;  // not owned

    // Builds the row lists and fills the grids; the tab of a table without rows is hidden.
    void FormShow();
    QString GetAnalogText(int ACol, int ARow) const { return m_table->GetAnalogText(ACol, ARow); }
    QString GetBinaryText(int ACol, int ARow) const { return m_table->GetBinaryText(ACol, ARow); }
    const TQuorStatisticsTable &Table() const { return *m_table; }

    void sbPrintPreviewClick() { OutputReport(0); }
    void sbPrintClick() { OutputReport(1); }
    void sbExportPDFClick() { OutputReport(2); }
    void sbExportToCSVClick();
    // 0 preview, 1 print, 2 PDF.
    void OutputReport(int AMode);
    // The protocol of both tables (A4 landscape), prepared.
    std::unique_ptr<TQuorReport> PrepareReport() const;

    QToolButton *sbPrintPreview = nullptr;
    QToolButton *sbPrint = nullptr;
    QToolButton *sbExportPDF = nullptr;
    QToolButton *sbExportToCSV = nullptr;
    QLabel *lLegend = nullptr;
    QTabWidget *pgMain = nullptr;
    QWidget *pgAnalog = nullptr;
    QWidget *pgBinary = nullptr;
    QTableWidget *dgStatistics = nullptr;
    QTableWidget *dgStatisticsBin = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void build();
    void fillGrid(QTableWidget *AGrid, int ARows, bool AAnalog);
    // On a narrow screen the columns give up width, so that all of them, the marks "*" last,
    // stay in view: the caption column first (the whole caption is in its tooltip), then the
    // others, none below what its title and texts need.
    void fitColumns(QTableWidget *AGrid);

    std::shared_ptr<const TFlatDataLists> m_lists;
    TFlatStatSettings m_settings;
    TDateTime m_from = 0;
    TDateTime m_to = 0;
    std::unique_ptr<TQuorStatisticsTable> m_table;
    // Per grid (analog, two-state) and column: the width as filled (design width or what the
    // title and texts ask for, if more) and the least it may give up to.
    struct TColumnRoom {
        std::array<int, 8> Natural{};
        std::array<int, 8> Least{};
    };
    std::array<TColumnRoom, 2> m_room{};
};

// Writes the statistics CSV text as a new file (UTF-8 with a byte-order mark, as the history
// export): never over an existing file, and no partial file when writing fails (raises
// EQuorAppView then).
void WriteStatisticsCsv(const QString &AFileName, const QString &AText);
// The statistics protocol of a table and an interval, prepared.
std::unique_ptr<TQuorReport> BuildStatisticsReport(const TQuorStatisticsTable &ATable, TDateTime AFrom, TDateTime ATo);
