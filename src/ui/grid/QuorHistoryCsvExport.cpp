/*
 * Turns a loaded history table into CSV text and writes it to a new file. The constructors settle
 * the exported columns, either from the ticked channels or from the grid's layout, and AddColumn()
 * copies what the worker will need. ExportToFile() then creates the file and ExportCsvRows()
 * writes the byte-order mark, the header and one line per row, with CellText() choosing a
 * formatter by field name and data type. The RunHistoryCsvExport() overloads share runCsvExport(),
 * which asks for the file name, builds the export in the GUI thread and runs it under the progress
 * dialog. Header and rows go through the same column list and date option, which keeps their cells
 * aligned.
 */
#include "ui/grid/QuorHistoryCsvExport.h"

#include "kernel/QuorDisplayFormats.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TQuorGridColumnBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

#include <array>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Level 0 adds 1 and level 1 adds 2 to the character '0', so both together give '3'.
QChar digit(bool ALevel0, bool ALevel1)
{
    return QLatin1Char(char('0' + (ALevel0 ? 1 : 0) + (ALevel1 ? 2 : 0)));
}

QChar bit(bool A) { return A ? QLatin1Char('1') : QLatin1Char('0'); }

// The states in groups of four, each group after a space.
template <std::size_t N> QString formatStates(const QByteArray &AStates)
{
    QString s;
    // The grouping relies on the states arriving in ascending order. A space also comes before the
    // first group: 16 unset states give " 0000 0000 0000 0000".
    TQuorChannelInfo::ForEachAlarmState<N>(AStates, [&s](std::size_t i, bool ALevel0, bool ALevel1) {
        if (i % 4 == 0)
            s += QLatin1Char(' ');
        s += digit(ALevel0, ALevel1);
    });
    return s;
}

// Despite the parameter's name this finds the text anywhere in the field name, not just at its
// end. The comparison is case-sensitive.
bool has(const QString &AName, const char *ASuffix) { return AName.contains(QLatin1String(ASuffix)); }

} // namespace

// The formats are copied when this is called, so a later change of the display formats does not
// reach an export already set up. QLocale() is the application's default locale.
TQuorCsvOptions TQuorCsvOptions::FromDisplayFormats(bool ATwoColsForDateTime)
{
    TQuorCsvOptions o;
    o.Separator = LocaleSeparator(QLocale());
    o.TwoColsForDateTime = ATwoColsForDateTime;
    o.DateTimeFormat = DateTimeDisplayFormat;
    o.DateFormat = DateDisplayFormat;
    o.TimeFormat = TimeDisplayFormat;
    return o;
}

QChar TQuorCsvOptions::LocaleSeparator(const QLocale &ALocale)
{
    // A locale that writes 1,5 gets ";", one that writes 1.5 gets ",".
    return ALocale.decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

// ---- formatters ---------------------------------------------------------------------------

QString TQuorHistoryCsvExport::FormatStates16(const QByteArray &AStates)
{
    return formatStates<16>(AStates);
}

QString TQuorHistoryCsvExport::FormatStates8(const QByteArray &AStates)
{
    return formatStates<8>(AStates);
}

// Unlike the other state formatters, this one puts no space at the start.
QString TQuorHistoryCsvExport::FormatSensStates(const QByteArray &AStates, int ADevType)
{
    std::array<bool, 7> l0{}, l1{};
    TQuorChannelInfo::UnpackSensAlarmStates(AStates, 0, l0);
    TQuorChannelInfo::UnpackSensAlarmStates(AStates, 1, l1);
    const int n = ADevType == 1 || ADevType == 2 || ADevType == 5 || ADevType == 6 ? 4 : 7;
    QString s;
    for (int i = 0; i < n; ++i) {
        // Reached only when seven digits are written: it splits them into four and three, as in
        // "0000 000".
        if (i == 4)
            s += QLatin1Char(' ');
        s += digit(l0[std::size_t(i)], l1[std::size_t(i)]);
    }
    return s;
}

// The first six outputs in order, after one space. With only o[1] set the text is " 010000".
QString TQuorHistoryCsvExport::FormatMulCounted(const QByteArray &AStates)
{
    std::array<bool, 16> o{};
    TQuorChannelInfo::UnpackAlarmOutputs(AStates, o);
    QString s(QLatin1Char(' '));
    for (int k = 0; k < 6; ++k)
        s += bit(o[std::size_t(k)]);
    return s;
}

// Six digits in the order of the lamps that the grid's paintOutputs() draws for this kind. The
// fourth combines five outputs, so o[7] alone gives " 000100". Keep the two in step, or the file
// and the grid will disagree.
QString TQuorHistoryCsvExport::FormatTarnCounted(const QByteArray &AStates)
{
    std::array<bool, 16> o{};
    TQuorChannelInfo::UnpackAlarmOutputs(AStates, o);
    QString s(QLatin1Char(' '));
    s += bit(o[0]);
    s += bit(o[1]);
    s += bit(o[2]);
    s += bit(o[3] || o[4] || o[5] || o[7] || o[8]);
    s += bit(o[6]);
    s += bit(o[11]);
    return s;
}

// Three digits, matching the three squares the grid shows. The last one covers o[11] to o[13], so
// o[12] alone gives " 001"; o[10] is not reported.
QString TQuorHistoryCsvExport::FormatWifiCounted(const QByteArray &AStates)
{
    std::array<bool, 16> o{};
    TQuorChannelInfo::UnpackAlarmOutputs(AStates, o);
    QString s(QLatin1Char(' '));
    s += bit(o[8]);
    s += bit(o[9]);
    s += bit(o[11] || o[12] || o[13]);
    return s;
}

QString TQuorHistoryCsvExport::Quoted(const QString &AValue)
{
    // replace() changes the string in place, so it works on a copy. The value a"b becomes "a""b",
    // and an empty value becomes a pair of quotes, which still counts as a cell.
    QString v = AValue;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// ---- export -------------------------------------------------------------------------------

TQuorHistoryCsvExport::TQuorHistoryCsvExport(TFinalDataSetPtr ATable, const TQuorChannelInfoList &AShown,
                                             TQuorCsvOptions AOptions)
    : m_table(std::move(ATable)), m_options(std::move(AOptions))
{
    // Use m_table from here on, because ATable has been moved from. Without a table the export
    // simply has no columns.
    if (!m_table)
        return;
    for (int f = 0; f < m_table->FieldCount(); ++f) {
        const QString name = m_table->FieldName(f);
        if (!IsValueFieldName(name))
            continue;
        const TQuorChannelInfo *ch = nullptr;
        try {
            // The result is used below without a null test, so this relies on the lookup raising
            // for a field it cannot match. The error is raised again with the export's own prefix.
            ch = AShown.GetByDSFieldName(name);
        } catch (const EQuorBase &e) {
            throw EQuorAppView(QStringLiteral("[TfrQuorViewer.sbExportCsvClick-GetHeader]") + e.message());
        }
        // A channel's join field has its own tick, so one channel can contribute its join columns,
        // its normal ones, or both.
        const bool join = TQuorChannelInfo::IsJoinFieldName(name);
        // Only what was chosen: companion channels added without a tick are left out.
        if (join ? !ch->JoinSelected : !ch->Selected)
            continue;
        AddColumn(f, name, *ch);
    }
}

TQuorHistoryCsvExport::TQuorHistoryCsvExport(TFinalDataSetPtr ATable, const TQuorGridLayout &AGrid,
                                             TQuorCsvOptions AOptions)
    : m_table(std::move(ATable)), m_options(std::move(AOptions))
{
    if (!m_table)
        return;
    for (const TQuorGridColumn &g : AGrid.Columns) {
        // A field drawn in several grid columns is exported once.
        if (!g.Channel || !IsValueFieldName(g.FieldName) || g.Field < 0 || g.Field >= m_table->FieldCount()
            || (!m_columns.empty() && m_columns.back().Field == g.Field))
            continue;
        AddColumn(g.Field, g.FieldName, *g.Channel);
    }
}

// Ids and texts are read from the channel now, in the thread that builds the export, so the header
// can be written later without going back to the caller's object.
void TQuorHistoryCsvExport::AddColumn(int AField, const QString &AName, const TQuorChannelInfo &ch)
{
    const bool join = TQuorChannelInfo::IsJoinFieldName(AName);
    Column c;
    c.Field = AField;
    c.Name = AName;
    c.Join = join;
    // The export keeps its own channel object, because ch belongs to the caller and may be gone
    // before the worker has finished.
    c.Channel = std::make_shared<const TQuorChannelInfo>(ch.DeviceChannel);
    c.ChannelId = ch.GetDbIdChannel();
    c.Serial = ch.GetSerialNumber();
    c.DeviceText = ch.GetDeviceText();
    // A normal column of a channel that takes part in a join, as master or slave, is labelled with
    // the channel's caption. Join columns and all other channels use the channel text.
    c.ChannelLabel = !join && (ch.IsJoinMaster() || ch.IsJoinSlave()) ? ch.GetChannelCaption() : ch.GetChannelText();
    m_columns.push_back(std::move(c));
}

TQuorHistoryCsvExport::~TQuorHistoryCsvExport() = default;

// Puts the separator before the value, so ALine must already hold the first cell of the line.
QString TQuorHistoryCsvExport::Cell(const QString &ALine, const QString &AValue) const
{
    return ALine + m_options.Separator + Quoted(AValue);
}

// Builds the three lines in one pass over the columns. The first two grow directly, but the third
// is collected in r3, because the title of a channel's first column depends on whether a second
// one follows.
QString TQuorHistoryCsvExport::ExportCsvHeader() const
{
    const QString empty = Quoted(QString());
    QString r1, r2;
    std::vector<QString> r3;  // cells after the date and time
    if (m_options.TwoColsForDateTime) {
        r1 = empty + m_options.Separator + empty;
        r2 = QStringLiteral("date") + m_options.Separator + QStringLiteral("time");
    } else {
        r1 = empty;
        r2 = QStringLiteral("date_time");
    }
    // One or two empty cells, as many as the date and time take in the rows, so that the
    // sub-titles stand over their values.
    const QString r3Start = r1;

    const Column *prev = nullptr;
    bool prevWasFirst = false;
    for (const Column &c : m_columns) {
        const TDataType t = c.Channel->GetDataType();
        // The device text appears once per run of neighbouring columns with the same serial
        // number. A device that comes up again after another one is named again.
        r1 = Cell(r1, prev && prev->Serial == c.Serial ? QString() : c.DeviceText);
        // Same channel and same join state as the column before: the label is not repeated and the
        // column gets a sub-title. Join and normal columns of one channel count as separate
        // groups.
        if (prev && prev->ChannelId == c.ChannelId && prev->Join == c.Join) {
            r2 = Cell(r2, QString());
            // Only now is it known that the group has more than one column, so the first one
            // receives its title afterwards. For a dtMulAnlg channel whose second and third fields
            // are analog_min and analog_max, the titles are ColValue, ColMin and ColMax. A channel
            // with a single column keeps an empty third row.
            if (prevWasFirst)
                r3.back() = IsMultiAlarmType(t) ? rs(rsid::ColStates) : rs(rsid::ColValue);
            const bool multi = IsMultiAlarmType(t);
            // This title stays when no pair of field name and data type below matches.
            QString sub = rs(rsid::ColUnknown);
            if (has(c.Name, "text") && t == dtRqAnlg)
                sub = rs(rsid::ColProfile);
            else if (has(c.Name, "states") && (t == dtRqAlrm || t == dtSensAlrm))
                sub = rs(rsid::ColStates);
            else if (has(c.Name, "analog_min") && (t == dtMulAnlg || t == dtTarnAnlg))
                sub = rs(rsid::ColMin);
            else if (has(c.Name, "analog_max") && (t == dtMulAnlg || t == dtTarnAnlg))
                sub = rs(rsid::ColMax);
            else if (has(c.Name, "text") && multi)
                sub = rs(rsid::ColDetails);
            else if (has(c.Name, "states") && multi)
                sub = rs(rsid::ColAlarms);
            r3.push_back(sub);
            prevWasFirst = false;
        } else {
            r2 = Cell(r2, c.ChannelLabel);
            r3.emplace_back();
            prevWasFirst = true;
        }
        prev = &c;
    }
    QString line3 = r3Start;
    for (const QString &s : r3)
        line3 = Cell(line3, s);
    return r1 + kCrLf + r2 + kCrLf + line3 + kCrLf;
}

// The field name decides how the value is read and the data type decides whether that reading
// applies. The first matching name wins, so the order of the tests matters. A null value or a type
// that does not fit gives empty text, which is still written as a cell and so keeps later columns
// in place.
QString TQuorHistoryCsvExport::CellText(int ARow, const Column &AColumn) const
{
    const QVariant v = m_table->Value(ARow, AColumn.Field);
    if (!v.isValid() || v.isNull())
        return {};
    const TQuorChannelInfo &ch = *AColumn.Channel;
    const TDataType t = ch.GetDataType();
    const QString &n = AColumn.Name;
    if (has(n, "stts_mul_alrm")) {
        switch (t) {
        case dtMulAlrm: return FormatMulCounted(v.toByteArray());
        case dtTarnAlrm: return FormatTarnCounted(v.toByteArray());
        case dtWifiSensAlrm: return FormatWifiCounted(v.toByteArray());
        default: return {};
        }
    }
    if (has(n, "anlg") || has(n, "analog_min") || has(n, "analog_max")) {
        if (t == dtRqAnlg || t == dtSensAnlg || t == dtLoggerAnlg || t == dtMulAnlg || t == dtTarnAnlg
            || t == dtWifiSensAnlg)
            return ch.GetValueText(v.toDouble());
        return {};
    }
    if (has(n, "text")) {
        if (t == dtRqAnlg || t == dtRqAlrm || IsMultiAlarmType(t))
            return v.toString();
        return {};
    }
    if (has(n, "bin")) {
        if (TQuorChannelInfo::IsBinaryType(t))
            return ch.GetBinDesc(v.toBool());
        return {};
    }
    // The data type sets how many states are read from the bytes: 16 for dtRqAlrm and dtMulAlrm, 8
    // for dtTarnAlrm and dtWifiSensAlrm. For dtSensAlrm the device type decides.
    if (has(n, "states")) {
        switch (t) {
        case dtRqAlrm:
        case dtMulAlrm: return FormatStates16(v.toByteArray());
        case dtTarnAlrm:
        case dtWifiSensAlrm: return FormatStates8(v.toByteArray());
        case dtSensAlrm: return FormatSensStates(v.toByteArray(), ch.GetDeviceType());
        default: return {};
        }
    }
    return {};
}

// Needs a table and a row from 0 to RowCount() - 1, neither of which is checked here.
// ExportCsvRows() stays within this by treating a missing table as having no rows.
QString TQuorHistoryCsvExport::ExportCsvRow(int ARow) const
{
    const QDateTime when = dt::toQDateTime(m_table->RowTime(ARow));
    QString line;
    // This must follow the same option as ExportCsvHeader(), otherwise the values shift by one
    // column against their titles.
    if (m_options.TwoColsForDateTime)
        line = Cell(Quoted(when.toString(m_options.DateFormat)), when.toString(m_options.TimeFormat));
    else
        line = Quoted(when.toString(m_options.DateTimeFormat));
    for (const Column &c : m_columns)
        line = Cell(line, CellText(ARow, c));
    return line + kCrLf;
}

bool TQuorHistoryCsvExport::ExportCsvRows(QIODevice &ADevice, const TWorkProgressFunc &AProgressFunc) const
{
    auto write = [&ADevice](const QByteArray &ABytes) {
        // write() returns -1 on failure, and a short count is treated as an error too. QFile
        // buffers its data, so success here does not yet mean the bytes have reached the disk;
        // ExportToFile() checks that at the end.
        if (ADevice.write(ABytes) != ABytes.size())
            throw EQuorAppView(QStringLiteral("[TfrQuorViewer.sbExportCsvClick]writing the file failed: ")
                               + ADevice.errorString());
    };
    // The byte-order mark has to be the first thing written, as it only counts at the very start
    // of a file.
    write(QByteArrayLiteral("\xEF\xBB\xBF"));
    write(ExportCsvHeader().toUtf8());
    const int total = m_table ? m_table->RowCount() : 0;
    bool cancelled = false;
    int row = 0;
    for (; row < total && !cancelled; ++row) {
        write(ExportCsvRow(row).toUtf8());
        // The callback gets a rounded percentage and returns true to cancel. With 3 rows it sees
        // 33, 67 and 100.
        if (AProgressFunc)
            cancelled = AProgressFunc(int(std::lround(double(row + 1) / total * 100.0)), QString());
    }
    // The loop still increments row after a cancel, so row equals the number of rows written. A
    // cancel after row index 1 of 3 leaves row = 2 and returns true; one on the last row leaves
    // row = 3 and counts as complete.
    return cancelled && row < total;
}

bool TQuorHistoryCsvExport::ExportToFile(const QString &AFileName, const TWorkProgressFunc &AProgressFunc) const
{
    QFile file(AFileName);
    // NewOnly: created here or not at all, so a file that appeared since the check is kept.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EQuorAppView(QStringLiteral("[TfrQuorViewer.sbExportCsvClick]cannot create the file \"%1\": %2")
                               .arg(AFileName, file.errorString()));
    // A file that could not be written whole is removed (it was created here): left behind, it
    // would refuse the next export to the same name. A cancelled export keeps its rows.
    try {
        const bool cancelled = ExportCsvRows(file, AProgressFunc);
        // QFile::close() ignores errors from its own flush, so the buffer is flushed and checked
        // explicitly first. A full disk may show up only at this point.
        if (!file.flush() || file.error() != QFileDevice::NoError)
            throw EQuorAppView(QStringLiteral("[TfrQuorViewer.sbExportCsvClick]writing the file failed: ") +
                               file.errorString());
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw EQuorAppView(QStringLiteral("[TfrQuorViewer.sbExportCsvClick]writing the file failed: ") +
                               file.errorString());
        return cancelled;
    } catch (...) {
        // Reached only after the file was opened, so a file that existed before is not deleted. It
        // also covers exceptions thrown by the progress callback. The original exception goes on
        // to the caller.
        file.close();
        file.remove();
        throw;
    }
}

namespace {
using TCsvJobFactory = std::function<std::shared_ptr<const TQuorHistoryCsvExport>()>;

// AJob builds the export only when it is called, after the checks and the save dialog, so a
// cancelled dialog costs no column lookup and an error while building is reported by the handler
// below.
void runCsvExport(QWidget *AParent, const TFinalDataSetPtr &ATable, bool AHaveColumns, const TCsvJobFactory &AJob)
{
    IUiSeam &ui = uiSeam();
    // The order matters: the pointer is tested before it is used. AHaveColumns also protects the
    // factory of the first overload, which dereferences the channel list.
    if (!ATable || !ATable->Active() || ATable->RowCount() == 0 || !AHaveColumns) {
        ui.warning(AParent, rs(rsid::Warning), rs(rsid::NoData));
        return;
    }
    const QString fileName =
        ui.saveFileName(AParent, QString(), QuorAppFolders::FilesFolder, rs(rsid::CsvFiles) + QStringLiteral(" (*.csv)"),
                        QStringLiteral("csv"), false);
    // An empty name means that no file was chosen, and the remembered folder then stays as it was.
    if (fileName.isEmpty())
        return;
    // The folder is remembered even if the export is then refused because the file exists, so the
    // next dialog opens there.
    QuorAppFolders::FilesFolder = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    // An early check for a clear message. ExportToFile() still refuses to replace a file that
    // appears between this test and its open.
    if (QFileInfo::exists(fileName)) {
        ui.warning(AParent, rs(rsid::Warning), rs(rsid::FileAlreadyExists));
        return;
    }
    try {
        // Resolved here, in the GUI thread; the worker then reads only the export's own data.
        std::shared_ptr<const TQuorHistoryCsvExport> job = AJob();
        // The job and the file name are captured by value, so the worker holds its own share of
        // the export and touches none of this function's variables.
        const bool cancelled = RunWithProgress(rs(rsid::ExportingToCsv), true, [job, fileName](const TWorkProgressFunc &p) {
            return job->ExportToFile(fileName, p);
        });
        ui.information(AParent, rs(rsid::Information),
                       cancelled ? rs(rsid::InterruptedByUser) : rs(rsid::ProcessFinishedCompletely));
    } catch (const std::exception &e) {
        // Errors from building the export and errors from writing it both end here and are shown
        // to the user, not passed on.
        ui.information(AParent, rs(rsid::Information), rs(rsid::ErrorWord) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

void RunHistoryCsvExport(QWidget *AParent, const TFinalDataSetPtr &ATable, const TQuorChannelInfoList *AShown,
                         const TQuorCsvOptions &AOptions)
{
    // Capturing by reference works because runCsvExport() calls the factory before it returns.
    // AShown may be null: the third argument then stops the export before *AShown is evaluated.
    runCsvExport(AParent, ATable, AShown != nullptr, [&] {
        return std::make_shared<const TQuorHistoryCsvExport>(ATable, *AShown, AOptions);
    });
}

void RunHistoryCsvExport(QWidget *AParent, const TFinalDataSetPtr &ATable, const TQuorGridLayout &AGrid,
                         const TQuorCsvOptions &AOptions)
{
    // A layout without columns is reported as no data, in the same way as an empty table.
    runCsvExport(AParent, ATable, !AGrid.Columns.empty(), [&] {
        return std::make_shared<const TQuorHistoryCsvExport>(ATable, AGrid, AOptions);
    });
}

void RunHistoryCsvExport(QWidget *AParent, const QuorHistoryTableModel &AGrid, const TQuorCsvOptions &AOptions)
{
    // Table and layout come from the same model, so the field numbers in the layout belong to this
    // table.
    RunHistoryCsvExport(AParent, AGrid.Table(), AGrid.Layout(), AOptions);
}
