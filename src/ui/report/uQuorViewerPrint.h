#pragma once
// The table report: the loaded history table printed as a measurement protocol (A4
// portrait): title with interval and devices, a column header on every page (device, channel
// and kind of each column), one line per table row with value texts, interruption marks and
// alarm lamps, and "Page n/N" with the print time at the foot. Columns that do not fit the
// page width continue on further pages of the same rows, the date and time repeated.
//
// The viewer frame makes one per print request: sets LowInk, OutputKind and Kernel (or a
// source directly), calls PrintReport and frees it. The layout is code; no template file is
// read.
#include "db/load/QuorFinalDataSet.h"
#include "platform/TDateTime.h"
#include "ui/report/QuorTableReportModel.h"
#include "ui/report/QuorReport.h"

#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TQuorChannelInfoList;
class TQuorViewerKernel;

class TDMViewerPrint {
public:
    TDMViewerPrint() = default;

    TQuorViewerKernel *Kernel = nullptr;  // not owned
    bool LowInk = false;                  // no grey headers, no row shading
    int OutputKind = 0;                   // 0 preview, 1 print, 2 PDF
    QWidget *Parent = nullptr;            // owner of the dialogs
    QStringList DeviceCaptions;
    QStringList HeaderFields;

    // The data to print when no kernel is set (or in place of the kernel's).
    void SetSource(TFinalDataSetPtr ATable, const TQuorChannelInfoList *AShown, TDateTime AFrom, TDateTime ATo);

    // Reports 25, prepares, 50, outputs by OutputKind, 100. A failure raises.
    void PrintReport(const std::function<void(int APercent)> &AProgress = {});
    // Builds the columns, texts and pages; the page count follows.
    void PrepareReport(bool ALowInk);

    TQuorReport &Report() { return m_report; }
    const TQuorTableReportModel *Model() const { return m_model.get(); }
    // The page slices (channel columns per page) of the prepared report.
    const std::vector<std::vector<int>> &Slices() const { return m_slices; }
    // The file the PDF output wrote (empty when none).
    QString PdfFile;

    // Layout in mm.
    static constexpr double ColumnWidth = 37;
    static constexpr double InterruptWidth = 5;
    static constexpr double RowHeight = 4.5;
    static constexpr double HeaderRowHeight = 4;

private:
    void buildReport();
    void paintTitle(const TQuorReportCanvas &AC, const QRectF &AR) const;
    void paintHeader(const TQuorReportCanvas &AC, const QRectF &AR, const TQuorReportPageInfo &AInfo) const;
    void paintRow(const TQuorReportCanvas &AC, const QRectF &AR, int ARow, const TQuorReportPageInfo &AInfo) const;
    void paintFooter(const TQuorReportCanvas &AC, const QRectF &AR, const TQuorReportPageInfo &AInfo) const;
    double titleHeight() const;

    TFinalDataSetPtr m_table;
    const TQuorChannelInfoList *m_shown = nullptr;
    TDateTime m_from = 0;
    TDateTime m_to = 0;
    bool m_haveSource = false;
    bool m_lowInk = false;
    QString m_interval;
    QString m_printedOn;
    std::unique_ptr<TQuorTableReportModel> m_model;
    std::vector<std::vector<int>> m_slices;
    TQuorReport m_report;
};

// Paints a lamp picture of APictureSize pixels into the rectangle (mm) at one pixel per
// APxMm: outlines, white lamps, black lit lamps.
void PaintLamps(const TQuorReportCanvas &AC, const QRectF &AMm, QSize APictureSize, const std::vector<TQuorLamp> &ALamps,
                double APxMm);
