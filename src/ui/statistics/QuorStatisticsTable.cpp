/*
 * Turns channel statistics into two text tables, one for analog and one for two-state channels,
 * readable cell by cell or as one CSV text. The constructor picks the chosen entries and keeps
 * their list indexes in AnalogRows and BinaryRows; the cell methods look the entry up by row and
 * format it on each call. CsvText is built from the same headers and cell methods, so a change to
 * a column or a format shows in both outputs. The shared pointer keeps the lists alive as long as
 * the table.
 */
#include "ui/statistics/QuorStatisticsTable.h"

#include "model/TQuorChannelInfo.h"
#include "platform/ResourceStrings.h"

#include <cmath>
#include <cstdint>

namespace {

const QString kNone = QStringLiteral("---");
const QString kCrLf = QStringLiteral("\r\n");

// Encloses a CSV field in quotes and doubles the quotes inside it, so a semicolon or a quote in a
// channel name does not break the row: 5" pipe becomes "5"" pipe".
QString quoted(const QString &AValue)
{
    QString v = AValue;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// Decides whether an entry gets a row in the analog or the two-state table. An entry without
// channel information gets none, which is why the row methods can use ChannelInfo without a check.
bool chosenAsRow(const TFlatData &AData, bool AAnalog)
{
    const TQuorChannelInfo *c = AData.ChannelInfo;
    if (!c)
        return false;
    if (AAnalog)
        // A pair chosen as a pair is listed through its join entry, as for two-state pairs.
        return c->IsAnalog() && (c->Selected || (AData.IsJoin() && c->JoinSelected));
    return c->IsBinary() && (c->Selected || c->JoinSelected);
}

} // namespace

TQuorStatisticsTable::TQuorStatisticsTable(std::shared_ptr<const TFlatDataLists> ALists, TFlatStatSettings ASettings,
                                           QLocale ALocale)
    : m_lists(std::move(ALists)), m_settings(ASettings), m_locale(std::move(ALocale))
{
    // Group separators are left out because CsvText turns commas into points: a grouped 1,234.5
    // would become 1.234.5.
    m_locale.setNumberOptions(m_locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (!m_lists)
        return;
    // Rows keep the order of the list, and an entry lands in one table at most. Without lists both
    // tables stay empty.
    for (int i = 0; i < m_lists->Count(); ++i) {
        const TFlatData &d = *m_lists->GetItem(i);
        if (chosenAsRow(d, true))
            AnalogRows.push_back(i);
        else if (chosenAsRow(d, false))
            BinaryRows.push_back(i);
    }
}

// Gives up to three decimals and at least one: 1.23456 reads 1.235, 2.5 reads 2.5 and 3 reads 3.0.
// Infinite and undefined values read "---".
QString TQuorStatisticsTable::FormatNumber(double AValue, const QLocale &ALocale)
{
    if (!std::isfinite(AValue))
        return kNone;
    QLocale l = ALocale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    // Rounded first, so that -0.0001 reads 0.0 and not -0.0.
    double v = std::round(AValue * 1000.0) / 1000.0;
    // Negative zero compares equal to zero, so this assignment removes its sign.
    if (v == 0)
        v = 0;
    QString s = l.toString(v, 'f', 3);
    const int dp = s.lastIndexOf(l.decimalPoint());
    if (dp < 0)
        return s;
    // Trailing zeros go, down to one decimal.
    const int keep = dp + int(l.decimalPoint().size()) + 1;
    // For "2.500" the point is at index 1 and keep is 3, so two zeros are cut and "2.5" remains.
    // The locale's own zero digit is compared, as not every locale writes "0".
    while (s.size() > keep && s.endsWith(l.zeroDigit()))
        s.chop(1);
    return s;
}

QString TQuorStatisticsTable::FormatDuration(double ADays)
{
    if (!std::isfinite(ADays))
        return kNone;
    // Sums of day fractions carry rounding noise: 0.1 days can arrive as 0.0999999999985.
    std::int64_t ms = std::llround(ADays * 86400000.0);
    QString sign;
    if (ms < 0) {
        sign = QStringLiteral("-");
        ms = -ms;
    }
    // The rounding to whole milliseconds has to come before this division, which cuts off:
    // 0.0999999999985 days is 8640000 ms after rounding and gives 8640 s, where the unrounded
    // value would give 8639.
    const std::int64_t secs = ms / 1000;
    // Hours run on past a day and no part is padded: 0.1 days reads 2:24:0 and 1.5 days reads
    // 36:0:0.
    return sign + QStringLiteral("%1:%2:%3").arg(secs / 3600).arg((secs / 60) % 60).arg(secs % 60);
}

QString TQuorStatisticsTable::Caption(const TFlatData &AData)
{
    const TQuorChannelInfo &c = *AData.ChannelInfo;
    QString s = c.GetDeviceText() + QStringLiteral(" - ") + c.GetChannelText();
    // The join suffix takes precedence, so a joined entry of an online channel is not marked as
    // online.
    if (AData.IsJoin())
        s += rs(rsid::StatJoinSuffix);
    else if (c.IsOnline())
        s += rs(rsid::StatOnlineSuffix);
    return s;
}

QString TQuorStatisticsTable::GetMarksText(const TFlatData &AData)
{
    QString s;
    if (AData.HasInterrupt)
        s += QLatin1Char('I');
    if (AData.HasError)
        s += QLatin1Char('E');
    return s;
}

QString TQuorStatisticsTable::AnalogHeader(int ACol)
{
    // The order here is the column order and must match the cases in analogText; column 7 holds
    // the marks from GetMarksText.
    static const int ids[] = {rsid::StatDeviceChannel, rsid::StatCountOfSamples, rsid::StatMinimum, rsid::StatMaximum,
                              rsid::StatAverage,       rsid::StatMkt,            rsid::StatStdDev};
    if (ACol >= 0 && ACol < 7)
        return rs(ids[ACol]);
    return ACol == 7 ? QStringLiteral("*") : QString();
}

QString TQuorStatisticsTable::BinaryHeader(int ACol)
{
    static const int ids[] = {rsid::StatDeviceChannel, rsid::StatStateDescription, rsid::StatDuration, rsid::StatCount,
                              rsid::StatStateDescription, rsid::StatDuration, rsid::StatCount};
    if (ACol >= 0 && ACol < 7)
        return rs(ids[ACol]);
    return ACol == 7 ? QStringLiteral("*") : QString();
}

QString TQuorStatisticsTable::analogText(int ACol, const TFlatData &AData, const QLocale &ALocale) const
{
    // Name, sample count and marks are answered before the check for samples, so a channel without
    // any still shows its name and a count of 0.
    switch (ACol) {
    case 0: return Caption(AData);
    case 1: return QString::number(AData.StatCount);
    case 7: return GetMarksText(AData);
    default: break;
    }
    if (ACol < 2 || ACol > 6)
        return {};
    // No valid sample: no figure, rather than the zeros the statistics start from.
    if (!AData.ChannelInfo->IsAnalog() || AData.StatCount <= 0)
        return kNone;
    switch (ACol) {
    case 2: return FormatNumber(AData.StatMin, ALocale);
    case 3: return FormatNumber(AData.StatMax, ALocale);
    case 4: return FormatNumber(AData.StatMean, ALocale);
    case 5: {
        double mkt = 0;
        // The result arrives through mkt and counts only when StatMkt returns true; otherwise the
        // cell reads "---".
        return AData.StatMkt(m_settings, mkt) ? FormatNumber(mkt, ALocale) : kNone;
    }
    default: return FormatNumber(AData.StatStdDev(), ALocale);
    }
}

QString TQuorStatisticsTable::GetAnalogText(int ACol, int ARow) const
{
    // A row outside the table gives an empty text, not an error.
    if (ARow < 0 || ARow >= int(AnalogRows.size()))
        return {};
    return analogText(ACol, AnalogEntry(ARow), m_locale);
}

QString TQuorStatisticsTable::GetBinaryText(int ACol, int ARow) const
{
    if (ARow < 0 || ARow >= int(BinaryRows.size()))
        return {};
    const TFlatData &d = BinaryEntry(ARow);
    const TQuorChannelInfo &c = *d.ChannelInfo;
    // Columns 1 to 3 describe state 1 and columns 4 to 6 state 0, each as description, duration
    // and count.
    switch (ACol) {
    case 0: return Caption(d);
    case 1: return c.GetBinDesc1();
    case 2: return FormatDuration(d.State1Duration);
    case 3: return QString::number(d.State1Count);
    case 4: return c.GetBinDesc0();
    case 5: return FormatDuration(d.State0Duration);
    case 6: return QString::number(d.State0Count);
    case 7: return GetMarksText(d);
    default: return {};
    }
}

// Writes a title line, a header line and the rows for each table that has rows; without any rows
// the text is empty. Fields are separated by semicolons and lines end with CR LF.
QString TQuorStatisticsTable::CsvText() const
{
    QString out;
    const QChar sep = QLatin1Char(';');
    if (!AnalogRows.empty()) {
        out += rs(rsid::StatAnalogChannels) + kCrLf;
        QString h;
        for (int c = 0; c < ColumnCount; ++c)
            h += (c ? QString(sep) : QString()) + quoted(AnalogHeader(c));
        out += h + kCrLf;
        for (int r = 0; r < int(AnalogRows.size()); ++r) {
            QString line = quoted(GetAnalogText(0, r)) + sep + GetAnalogText(1, r);
            // The figures are written with a decimal point whatever the locale, so 21,5 on screen
            // becomes 21.5 here.
            for (int c = 2; c <= 6; ++c)
                line += sep + GetAnalogText(c, r).replace(QLatin1Char(','), QLatin1Char('.'));
            out += line + sep + GetAnalogText(7, r) + kCrLf;
        }
    }
    // The blank line separates the two tables and is written only when both are present.
    if (!AnalogRows.empty() && !BinaryRows.empty())
        out += kCrLf;
    if (!BinaryRows.empty()) {
        out += rs(rsid::StatBinaryChannels) + kCrLf;
        QString h;
        for (int c = 0; c < ColumnCount; ++c)
            h += (c ? QString(sep) : QString()) + quoted(BinaryHeader(c));
        out += h + kCrLf;
        for (int r = 0; r < int(BinaryRows.size()); ++r) {
            QString line = quoted(GetBinaryText(0, r));
            line += sep + quoted(GetBinaryText(1, r)) + sep + quoted(GetBinaryText(2, r)) + sep + GetBinaryText(3, r);
            line += sep + quoted(GetBinaryText(4, r)) + sep + quoted(GetBinaryText(5, r)) + sep + GetBinaryText(6, r);
            out += line + sep + GetBinaryText(7, r) + kCrLf;
        }
    }
    return out;
}
