#pragma once
// The loaded history table written as a new CSV file for spreadsheets: three header rows
// (devices, channels, sub-columns), then one row per table row with the time and the readable
// value of every exported column.
//
// File form: UTF-8 with a byte-order mark (spreadsheets then read it as Unicode), CR LF line
// ends, every value in double quotes with inner quotes doubled (RFC 4180), and the separator of
// the locale (";" where the decimal separator is ",", else ","). The export never overwrites a
// file.
//
// The rows are written in the progress dialog's worker. Everything the worker reads is its own:
// a shared handle of the table (which keeps the loaded samples alive) and copies of the
// exported channels, so a log-out in the GUI thread meanwhile frees nothing it uses.
#include "db/load/QuorFinalDataSet.h"
#include "ui/RunWithProgress.h"
#include "ui/grid/TQuorGridColumnBuilder.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QWidget;
class QuorHistoryTableModel;
class TQuorChannelInfo;
class TQuorChannelInfoList;

struct TQuorCsvOptions {
    QChar Separator = QLatin1Char(',');
    bool TwoColsForDateTime = false;  // the viewer setting CsvExport2ColsForDateTime
    // Qt formats of the kernel's display formats.
    QString DateTimeFormat = QStringLiteral("dd.MM.yyyy  hh:mm:ss");
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QString TimeFormat = QStringLiteral("hh:mm:ss");

    // The kernel's display formats, the locale's separator and the viewer setting.
    static TQuorCsvOptions FromDisplayFormats(bool ATwoColsForDateTime);
    // The list separator of a locale: ";" where its decimal separator is ",", else ",".
    static QChar LocaleSeparator(const QLocale &ALocale);
};

class TQuorHistoryCsvExport {
public:
    // Resolves the exported columns in the GUI thread; a column whose channel is not among the
    // shown channels raises EQuorAppView "[TfrQuorViewer.sbExportCsvClick-GetHeader]...".
    TQuorHistoryCsvExport(TFinalDataSetPtr ATable, const TQuorChannelInfoList &AShown, TQuorCsvOptions AOptions);
    // The value columns the history grid shows (its layout, made when the table was loaded):
    // the export then follows the grid, whatever was ticked or unticked since.
    TQuorHistoryCsvExport(TFinalDataSetPtr ATable, const TQuorGridLayout &AGrid, TQuorCsvOptions AOptions);
    ~TQuorHistoryCsvExport();

    int ExportedColumnCount() const { return int(m_columns.size()); }

    // The three header lines, each ending with CR LF.
    QString ExportCsvHeader() const;
    // The line of one table row, ending with CR LF.
    QString ExportCsvRow(int ARow) const;
    // Writes the header and the rows to ADevice; returns true when a cancel stopped it before
    // the end of the table (the rows written so far stay). A failed write raises.
    bool ExportCsvRows(QIODevice &ADevice, const TWorkProgressFunc &AProgressFunc) const;
    // Creates AFileName (never replacing an existing file) and writes the whole export.
    bool ExportToFile(const QString &AFileName, const TWorkProgressFunc &AProgressFunc) const;

    // Cell formatters of the alarm state bytes; a digit is 0 (no level), 1 (level 0 only),
    // 2 (level 1 only) or 3 (both).
    static QString FormatStates16(const QByteArray &AStates);
    static QString FormatStates8(const QByteArray &AStates);
    static QString FormatSensStates(const QByteArray &AStates, int ADevType);
    static QString FormatMulCounted(const QByteArray &AStates);
    static QString FormatTarnCounted(const QByteArray &AStates);
    static QString FormatWifiCounted(const QByteArray &AStates);

    // A value in double quotes with inner quotes doubled.
    static QString Quoted(const QString &AValue);

private:
    struct Column {
        int Field = -1;
        QString Name;
        bool Join = false;
        std::shared_ptr<const TQuorChannelInfo> Channel;  // a copy, owned by the export
        int ChannelId = 0;
        int Serial = 0;
        QString DeviceText;
        QString ChannelLabel;
    };
    void AddColumn(int AField, const QString &AName, const TQuorChannelInfo &AChannel);
    QString CellText(int ARow, const Column &AColumn) const;
    QString Cell(const QString &ALine, const QString &AValue) const;

    TFinalDataSetPtr m_table;
    TQuorCsvOptions m_options;
    std::vector<Column> m_columns;
};

// The export button's work: "No data." for an empty table, the save dialog (starting in
// FilesFolder, which then follows the chosen folder), "File already exists." for an existing
// file, then the export under the progress dialog and its outcome in an information box.
void RunHistoryCsvExport(QWidget *AParent, const TFinalDataSetPtr &ATable, const TQuorChannelInfoList *AShown,
                         const TQuorCsvOptions &AOptions);
// The same for the table and the columns of the history grid.
void RunHistoryCsvExport(QWidget *AParent, const TFinalDataSetPtr &ATable, const TQuorGridLayout &AGrid,
                         const TQuorCsvOptions &AOptions);
void RunHistoryCsvExport(QWidget *AParent, const QuorHistoryTableModel &AGrid, const TQuorCsvOptions &AOptions);
