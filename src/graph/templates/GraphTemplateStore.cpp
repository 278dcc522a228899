/*
 * Moves a graph template between its settings file and a chart. Applying lets the chart property
 * store load the look, puts the remembered axes back, then lays the template's own keys on top:
 * ranges, pen width, colours, title and limit lines. Applying, saving and the editor's reading
 * share the same section and key names, so a key changed for one must change for all three. They
 * work on the document the store already has open; without one, chart and settings stay as they
 * are. An axis range that fails its checks when applied leaves the axis automatic.
 */
#include "graph/templates/GraphTemplateStore.h"

#include "graph/chart/ChartModel.h"
#include "graph/store/ChartSections.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/TfLightGraphPatternXRangeRequest.h"
#include "graph/window/TGraphSeriesModel.h"
#include "graph/window/uLightGraphGlob.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const QString secLeft = QStringLiteral("LeftAxis");
const QString secRight = QStringLiteral("RightAxis");
const QString secBottom = QStringLiteral("BottomAxis");
const QString secSeries = QStringLiteral("Series");
const QString secColors = QStringLiteral("ColorSchema");
const QString secAdditional = QStringLiteral("Additional");
const QString secEditor = QStringLiteral("PatternEditor");
const QString kRangeEnabled = QStringLiteral("AxisRangeEnabled");
const QString kAutomatic = QStringLiteral("Automatic");
const QString kMinimum = QStringLiteral("Minimum");
const QString kMaximum = QStringLiteral("Maximum");
const QString kInterval = QStringLiteral("PatternInterval");
const QString kIntervalLength = QStringLiteral("PatternIntervalLength");
const QString kPenWidth = QStringLiteral("PenWidth");
const QString kEnabled = QStringLiteral("Enabled");
const QString kTimeInit = QStringLiteral("TimeInit");
const QString kReportTitle = QStringLiteral("ReportTitle");

// The limit lines' key names, in the order of the chart's lines, with their defaults.
struct LineKeys {
    // Prefix of the line's keys; lineKey appends "Enable", "Value" or "Color" to it.
    const char *name;
    double value;
    TColor color;
};
// Index i here is also the index into the chart's LimitLines and the editor's lines, so reordering
// the entries would hand one line's keys and defaults to another.
constexpr LineKeys kLines[4] = {{"LimitLineHi", 100.0, 255},
                                {"LimitLineLo", 0.0, 16711680},
                                {"LimitLine2Hi", 100.0, 255},
                                {"LimitLine2Lo", 0.0, 16711680}};

// For example, lineKey(2, "Value") gives "LimitLine2HiValue". The index must be 0 to 3.
QString lineKey(int i, const char *what) { return QLatin1String(kLines[i].name) + QLatin1String(what); }
QString colorKey(int i) { return QStringLiteral("clr") + QString::number(i); }

// A missing or unreadable date arrives as the default 0, so a value within 0.1 of zero counts as
// not given.
bool nearZero(double v) { return v > -0.1 && v < 0.1; }

// What a template may hold: a file edited by hand or damaged must not give an axis without
// a span (NaN, infinities, values no axis can show) or an interval of no length.
constexpr double MaxAxisValue = 1e15;
constexpr double FirstDate = 2.0;        // 1 Jan 1900
constexpr double LastDate = 2958465.0;   // 31 Dec 9999
// The product is 52,704,000 minutes, or 36,600 days, which still fits an int.
constexpr int MaxIntervalMinutes = 100 * 366 * 1440;

// A value read as it stands when finite, clamped into [lo, hi]; the default otherwise.
double saneValue(double v, double def, double lo = -MaxAxisValue, double hi = MaxAxisValue)
{
    // The finite test has to come first: std::clamp compares with < and would hand a NaN straight
    // through.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : def;
}

double readValue(const TIniFile &ini, const QString &section, const QString &key, double def)
{
    return saneValue(ini.ReadFloat(section, key, def), def);
}

// A range that an axis can show: both ends finite and the start below the end.
bool saneRange(double lo, double hi, double limit = MaxAxisValue)
{
    // The strict comparison also refuses equal ends, so 5 to 5 is no range. The limit applies to
    // the size of each end, whatever its sign.
    return std::isfinite(lo) && std::isfinite(hi) && lo < hi && std::abs(lo) <= limit && std::abs(hi) <= limit;
}

bool saneDates(double lo, double hi)
{
    // Day numbers from 2 up to 2958465 pass. The lower bound needs testing on the start alone,
    // because the end is already known to lie above it.
    return saneRange(lo, hi, LastDate) && lo >= FirstDate;
}

int readIntervalMinutes(const TIniFile &ini)
{
    // A missing, zero or negative length becomes one minute, so the interval built from it never
    // has zero or reversed length.
    return std::clamp(ini.ReadInteger(secBottom, kIntervalLength, 1), 1, MaxIntervalMinutes);
}

void setAutomatic(AxisLook &a)
{
    // All three flags move together here and in setRange, so an axis is never left with one end
    // automatic and the other fixed. Minimum and Maximum keep their old numbers.
    a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = true;
}

void setRange(AxisLook &a, double lo, double hi)
{
    a.Automatic = false;
    a.AutomaticMinimum = a.AutomaticMaximum = false;
    a.Minimum = lo;
    a.Maximum = hi;
}

// A date-time key: the text as a date-time, else as a number of days; the default otherwise.
double readDateTime(const TIniFile &ini, const QString &section, const QString &key, double def)
{
    // An absent key must read as empty text here, which the parser turns into no value and so into
    // the default.
    return TemplateDateTimeFromText(ini, ini.ReadString(section, key)).value_or(def);
}

// The short date of the format locale with a four-digit year, and the time with seconds.
QString dateTimeFormat(const QLocale &loc)
{
    QString date = loc.dateFormat(QLocale::ShortFormat);
    // Only a two-digit year is widened, as in M/d/yy to M/d/yyyy, so that the century survives
    // writing and reading back. Without the test, an existing yyyy would be doubled to eight
    // letters.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date + QStringLiteral(" HH:mm:ss");
}

// The bottom axis steps of ApplyTemplateAxisRanges; true when the axis changed.
bool applyBottomRange(TIniFile &ini, TGraphPropSaveManager &store, TChartModel &chart,
                      const TPatternIntervalPrompt &prompt)
{
    AxisLook &a = chart.Axis(axBottom);
    // A template that does not cover this axis makes it automatic but reports no change, even if
    // the axis had a fixed range before.
    if (!ini.ReadBool(secBottom, kRangeEnabled, false)) {
        setAutomatic(a);
        return false;
    }
    const bool wasAutomatic = a.Automatic;
    bool automatic = ini.ReadBool(secBottom, kAutomatic, true);
    // A fixed axis needs either an interval length or both ends. With only Minimum present, for
    // instance, the axis is treated as automatic whatever the Automatic key says.
    if (!ini.ValueExists(secBottom, kIntervalLength)
        && (!ini.ValueExists(secBottom, kMinimum) || !ini.ValueExists(secBottom, kMaximum)))
        automatic = true;
    if (automatic) {
        setAutomatic(a);
        return !wasAutomatic;
    }
    if (!ini.ReadBool(secBottom, kInterval, false)) {
        double lo = readDateTime(ini, secBottom, kMinimum, 0);
        double hi = readDateTime(ini, secBottom, kMaximum, 0);
        // If either end gave no usable date, both are read again as plain numbers, so the two ends
        // come from the same kind of reading.
        if (nearZero(lo) || nearZero(hi)) {
            lo = ini.ReadFloat(secBottom, kMinimum, 0);
            hi = ini.ReadFloat(secBottom, kMaximum, 0);
        }
        // A range that holds no date leaves the axis to scale itself.
        if (nearZero(lo) || nearZero(hi) || !saneDates(lo, hi))
            setAutomatic(a);
        else
            setRange(a, lo, hi);
        // Reported as a change even when the range was refused and the axis went automatic.
        return true;
    }
    TDateTime start = readDateTime(ini, secEditor, kTimeInit, dt::now());
    // The start alone is being checked; the extra day only supplies an end above it. A stored
    // start outside the date limits is replaced by the current time before the prompt shows it.
    if (!saneDates(start, start + 1))
        start = dt::now();
    int choice = 0;
    const bool answered = prompt ? prompt(start, choice) : PatternIntervalDialog(nullptr)(start, choice);
    // Cancelling leaves the axis as it was on entry and writes nothing to the file.
    if (!answered)
        return false;
    // The answered start is stored in the template at once, so the next prompt is preset with it.
    // This happens for every choice, also when the range is then taken from the data.
    ini.WriteString(secEditor, kTimeInit, TemplateDateTimeText(ini, start));
    store.Save();
    // Converts minutes to the day units of the axis, so 1440 minutes span one day.
    const double length = readIntervalMinutes(ini) * dt::OneMinute;
    double lo = 0, hi = 0;
    // Without points the interval starts where the prompt says.
    const bool hasData = chart.DataExtent(axBottom, lo, hi);
    // With data from day 100 to day 110 and a one-day interval, choice 1 shows 100 to 101 and
    // choice 2 shows 109 to 110. Choice 0, or a chart without data, starts at the prompt's date.
    if (choice == 1 && hasData)
        setRange(a, lo, lo + length);
    else if (choice == 2 && hasData)
        setRange(a, hi - length, hi);
    else
        setRange(a, start, start + length);
    return true;
}

// The left or right axis steps; true when the axis changed.
bool applyValueRange(TIniFile &ini, const QString &section, AxisLook &a)
{
    const bool wasAutomatic = a.Automatic;
    if (!ini.ReadBool(section, kRangeEnabled, false)) {
        setAutomatic(a);
        return false;
    }
    bool automatic = ini.ReadBool(section, kAutomatic, true);
    // One end alone cannot fix the axis, so a missing Minimum or Maximum overrides the Automatic
    // key.
    if (!ini.ValueExists(section, kMinimum) || !ini.ValueExists(section, kMaximum))
        automatic = true;
    bool changed = false;
    if (automatic) {
        setAutomatic(a);
    } else {
        const double lo = ini.ReadFloat(section, kMinimum, 0);
        const double hi = ini.ReadFloat(section, kMaximum, 0);
        // Both ends must be near zero to be refused here, unlike the bottom axis where one is
        // enough: 0 to 100 is an ordinary value range, while 0 to 0.05 goes automatic.
        if ((nearZero(lo) && nearZero(hi)) || !saneRange(lo, hi))
            setAutomatic(a);
        else
            setRange(a, lo, hi);
        changed = true;
    }
    // An automatic template still counts as a change when it releases an axis that had a fixed
    // range.
    return changed || a.Automatic != wasAutomatic;
}

// What ApplyTemplate remembers of an axis while the look is loaded over it.
struct AxisState {
    bool automatic;
    double minimum, maximum;
};

// Resets the store's template flag however the operation ends.
struct TemplateFlag {
    // While the flag is set, the store passes it on to the section readers and writers through its
    // context. The store must outlive this object.
    explicit TemplateFlag(TGraphPropSaveManager &s) : store(s) { store.ApplyingTemplate = true; }
    ~TemplateFlag() { store.ApplyingTemplate = false; }
    TGraphPropSaveManager &store;
};

// The standard look of a series: the series reader's defaults in the palette colour of its
// curve. What makes the series what it is (title, axes, stairs, legend row, thinning) stays.
void applyStandardSeriesLook(TIniFile &ini, const TGraphPropSaveManager &store, TChartModel &chart)
{
    // The template flag is given directly as true, so the result does not depend on the store's
    // own flag.
    const ChartSectionContext ctx{store.Kind, true};
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        TChartSeries &s = chart.Series(i);
        // Works on a copy, so the series' original look is still there to take the kept fields
        // from after the reader has overwritten the copy.
        SeriesLook look = s.Look;
        ChartSectionIo io(ini, QStringLiteral("SeriesX"), ChartSectionIo::Dir::Read);
        SeriesSectionIo(io, look, ctx);
        look.DrawAllPoints = s.Look.DrawAllPoints;
        look.ShowInLegend = s.Look.ShowInLegend;
        const auto *info = static_cast<const TSeriesInfo *>(s.Tag);
        // A series without attached info takes the palette colour of its position in the chart.
        look.Color = SeriesColor(info ? info->CurveNumber : i);
        look.LinePen.Color = look.Color;
        if (look.LinePen.Style == 9)
            look.LinePen.Style = 0;
        s.Look = look;
    }
}

void applyColorList(TIniFile &ini, TChartModel &chart)
{
    if (!ini.ReadBool(secColors, kEnabled, false))
        return;
    std::vector<TColor> colors;
    // The list ends at the first missing number: with clr0, clr1 and clr3 in the file, only two
    // colours are read.
    for (int i = 0; ini.ValueExists(secColors, colorKey(i)); ++i)
        colors.push_back(TColor(ini.ReadInteger(secColors, colorKey(i), 0)));
    std::size_t next = 0;
    for (int i = 0; i < chart.SeriesCount() && next < colors.size(); ++i) {
        TChartSeries &s = chart.Series(i);
        const auto *info = static_cast<const TSeriesInfo *>(s.Tag);
        // An alarm series is passed over without using up a colour. With two colours and an alarm
        // as the second of three series, the first and third series get them. Series left over
        // when the colours run out keep their own.
        if (info && info->IsAlarm)
            continue;
        s.Look.Color = s.Look.LinePen.Color = colors[next++];
    }
}

void applyAdditional(TIniFile &ini, TChartModel &chart)
{
    const QString title = ini.ReadString(secAdditional, kReportTitle);
    // An empty report title clears the chart's title instead of leaving the previous one.
    chart.Title.Text = title.isEmpty() ? QStringList{} : QStringList{title};
    for (int i = 0; i < 4; ++i) {
        ColorLineLook &l = chart.LimitLines[std::size_t(i)];
        l.Active = ini.ReadBool(secAdditional, lineKey(i, "Enable"), false);
        // Only lines on the right axis have their Tag updated; the Tag of the others is left
        // alone.
        if (l.Axis == axRight)
            l.Tag = l.Active ? 1 : 0;
        l.Value = readValue(ini, secAdditional, lineKey(i, "Value"), kLines[i].value);
        l.Pen.Color = TColor(ini.ReadInteger(secAdditional, lineKey(i, "Color"), kLines[i].color));
    }
}

void writeValueAxis(TIniFile &ini, const QString &section, bool enabled, bool automatic, double lo, double hi)
{
    ini.WriteBool(section, kRangeEnabled, enabled);
    ini.WriteBool(section, kAutomatic, automatic);
    // For a disabled axis the old limits are not touched, so a Minimum and Maximum already in the
    // file stay there.
    if (enabled) {
        ini.WriteFloat(section, kMinimum, lo);
        ini.WriteFloat(section, kMaximum, hi);
    }
}

void writeAxisKeys(TIniFile &ini, const TPatternAxesSettings &ax)
{
    using A = TPatternAxesSettings;
    writeValueAxis(ini, secLeft, ax.Enabled(A::reLeft), ax.LeftAutomatic, ax.LeftMin, ax.LeftMax);
    writeValueAxis(ini, secRight, ax.Enabled(A::reRight), ax.RightAutomatic, ax.RightMin, ax.RightMax);
    const bool bottom = ax.Enabled(A::reBottom);
    ini.WriteBool(secBottom, kRangeEnabled, bottom);
    ini.WriteBool(secBottom, kAutomatic, ax.BottomAutomatic);
    if (!bottom)
        return;
    // The bottom axis is either an interval or a fixed range, and only the keys of the chosen form
    // are written. Limits already in the file stay when an interval is saved, since the interval
    // key is tested before them on reading.
    ini.WriteBool(secBottom, kInterval, ax.PatternInterval);
    if (ax.PatternInterval) {
        ini.WriteInteger(secBottom, kIntervalLength, ax.PatternIntervalLength);
    } else {
        // A fixed range: an interval length of an earlier save would make it variable again.
        ini.DeleteKey(secBottom, kIntervalLength);
        ini.WriteFloat(secBottom, kMinimum, ax.BottomMin);
        ini.WriteFloat(secBottom, kMaximum, ax.BottomMax);
    }
}

} // namespace

QString TemplateDateTimeText(const TIniFile &AIni, TDateTime AValue)
{
    // Uses the file's format locale and the format that TemplateDateTimeFromText tries first, so
    // written text reads back, to the second.
    const QLocale loc = AIni.FormatLocale();
    return loc.toString(dt::toQDateTime(AValue), dateTimeFormat(loc));
}

std::optional<TDateTime> TemplateDateTimeFromText(const TIniFile &AIni, const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QLocale loc = AIni.FormatLocale();
    // The order matters: the written form with its four-digit year comes first, then the locale's
    // own short form, then a fixed form independent of the locale. A plain number is tried last.
    for (const QString &format : {dateTimeFormat(loc), loc.dateTimeFormat(QLocale::ShortFormat),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")}) {
        const QDateTime d = loc.toDateTime(text, format);
        if (d.isValid())
            return dt::fromQDateTime(d);
    }
    if (const std::optional<double> v = ChartSectionIo::ParseFloat(text, loc))
        return *v;
    return std::nullopt;
}

TTemplateAxes ApplyTemplateAxisRanges(TGraphPropSaveManager &AStore, TChartModel &AChart,
                                      const TPatternIntervalPrompt &APrompt)
{
    TTemplateAxes changed;
    TIniFile *ini = AStore.Document();
    if (!ini)
        return changed;
    // The bottom axis may ask the user and save the file. A cancelled prompt only leaves its bit
    // clear; the left and right axes are still applied.
    changed[taBottom] = applyBottomRange(*ini, AStore, AChart, APrompt);
    changed[taLeft] = applyValueRange(*ini, secLeft, AChart.Axis(axLeft));
    changed[taRight] = applyValueRange(*ini, secRight, AChart.Axis(axRight));
    AChart.Touch();
    return changed;
}

void ApplyTemplate(TGraphPropSaveManager &AStore, TChartModel &AChart, bool AApplySeriesLook,
                   bool AReadCaption, TTemplateAxes &AChanged, const TPatternIntervalPrompt &APrompt)
{
    // Cleared before anything can fail, so a caller that catches an error sees no changed axes.
    AChanged.reset();
    TIniFile *ini = AStore.Document();
    if (!ini)
        return;
    TemplateFlag flag(AStore);
    const int axes[] = {axLeft, axRight, axBottom};
    AxisState before[3];
    // Taken before the look is loaded, because loading assigns the axes too.
    for (int k = 0; k < 3; ++k) {
        const AxisLook &a = AChart.Axis(axes[k]);
        before[k] = {a.Automatic, a.Minimum, a.Maximum};
    }
    auto restoreAxes = [&] {
        for (int k = 0; k < 3; ++k) {
            AxisLook &a = AChart.Axis(axes[k]);
            a.Automatic = before[k].automatic;
            // An automatic axis gets only its flag back; its limits matter only while it is fixed.
            if (!a.Automatic) {
                a.Minimum = before[k].minimum;
                a.Maximum = before[k].maximum;
            }
        }
    };
    try {
        // The loader hands back a display width, which a template does not apply, so it is
        // dropped.
        double scratchWidth = 1.0;
        AStore.LoadChartLook(AChart, scratchWidth, AReadCaption);
        if (AApplySeriesLook)
            applyStandardSeriesLook(*ini, AStore, AChart);
    } catch (...) {
        restoreAxes();
        throw;
    }
    // The axes must be back before the ranges are applied: the range steps compare with the state
    // before the template, and a cancelled prompt leaves the bottom axis in that state.
    restoreAxes();
    AChanged = ApplyTemplateAxisRanges(AStore, AChart, APrompt);
    // Width and colours come after the standard look, which would otherwise overwrite them. A
    // missing or too small width gives 1, and anything above 20 gives 20.
    const int width = std::clamp(ini->ReadInteger(secSeries, kPenWidth, 1), 1, 20);
    for (int i = 0; i < AChart.SeriesCount(); ++i)
        AChart.Series(i).Look.LinePen.Width = width;
    applyColorList(*ini, AChart);
    applyAdditional(*ini, AChart);
    AChart.Touch();
}

bool SaveTemplate(TGraphPropSaveManager &AStore, const TChartModel &AChart,
                  const TPatternAxesSettings &AAxes, const TColorSchema &AColors,
                  const TPatternAdditionalSettings &AAdditional,
                  const TPatternSeriesSettings &ASeries, unsigned AParts)
{
    TIniFile *ini = AStore.Document();
    if (!ini)
        return false;
    TemplateFlag flag(AStore);
    // AParts governs only the look and the axis keys. Series width, colours, title and limit lines
    // are written on every call. The look is written without the series.
    if (AParts & (tpAll | tpLook))
        AStore.SaveChartLook(AChart, false, 0);
    if (AParts & (tpAll | tpAxes))
        writeAxisKeys(*ini, AAxes);
    ini->WriteInteger(secSeries, kPenWidth, ASeries.PenWidth);
    // Readers take colours up to the first gap, so leftovers must go: saving three colours over
    // five would otherwise leave clr3 and clr4 to be read as part of the list. Saving a disabled
    // schema drops its colours from the file.
    ini->EraseSection(secColors);
    ini->WriteBool(secColors, kEnabled, AColors.Enabled);
    if (AColors.Enabled)
        for (int i = 0; i < AColors.Count(); ++i)
            ini->WriteInteger(secColors, colorKey(i), AColors.Items(i)->Color);
    ini->WriteString(secAdditional, kReportTitle, AAdditional.ReportTitle);
    // Must follow the order of kLines, which supplies the key names by the same index.
    const TPatternLimitLine *lines[4] = {&AAdditional.LimitLineHi, &AAdditional.LimitLineLo,
                                         &AAdditional.LimitLine2Hi, &AAdditional.LimitLine2Lo};
    for (int i = 0; i < 4; ++i) {
        ini->WriteBool(secAdditional, lineKey(i, "Enable"), lines[i]->Enabled);
        ini->WriteFloat(secAdditional, lineKey(i, "Value"), lines[i]->Value);
        ini->WriteInteger(secAdditional, lineKey(i, "Color"), lines[i]->Color);
    }
    return AStore.Save();
}

void ReadTemplateSettings(TGraphPropSaveManager &AStore, TPatternAxesSettings &AAxes,
                          TColorSchema &AColors, TPatternAdditionalSettings &AAdditional,
                          TPatternSeriesSettings &ASeries)
{
    const TIniFile *ini = AStore.Document();
    if (!ini)
        return;
    using A = TPatternAxesSettings;
    // Starts from fresh settings, so nothing of a template shown earlier remains and the range
    // bits below can simply be added.
    AAxes = A{};
    AAxes.PatternIntervalLength = 1;
    // Leaves 0 to 100 in place unless the axis is enabled, fixed and holds a valid range. The
    // automatic flag is read even for a disabled axis.
    auto valueAxis = [&](const QString &section, unsigned bit, bool &automatic, double &lo, double &hi) {
        lo = 0;
        hi = 100;
        automatic = ini->ReadBool(section, kAutomatic, true);
        if (!ini->ReadBool(section, kRangeEnabled, false))
            return;
        AAxes.RangeEnabled |= bit;
        if (!automatic) {
            const double readLo = ini->ReadFloat(section, kMinimum, lo);
            const double readHi = ini->ReadFloat(section, kMaximum, hi);
            if (saneRange(readLo, readHi)) {
                lo = readLo;
                hi = readHi;
            }
        }
    };
    valueAxis(secLeft, A::reLeft, AAxes.LeftAutomatic, AAxes.LeftMin, AAxes.LeftMax);
    valueAxis(secRight, A::reRight, AAxes.RightAutomatic, AAxes.RightMin, AAxes.RightMax);
    AAxes.BottomAutomatic = true;
    // Limits shown when the template has no fixed bottom range; an interval template shows them
    // too.
    AAxes.BottomMin = 4000.0;
    AAxes.BottomMax = dt::now();
    if (ini->ReadBool(secBottom, kRangeEnabled, false)) {
        AAxes.RangeEnabled |= A::reBottom;
        AAxes.BottomAutomatic = ini->ReadBool(secBottom, kAutomatic, true);
        if (!AAxes.BottomAutomatic) {
            AAxes.PatternInterval = ini->ReadBool(secBottom, kInterval, false);
            if (AAxes.PatternInterval) {
                AAxes.PatternIntervalLength = readIntervalMinutes(*ini);
            } else {
                AAxes.BottomMin = saneValue(ini->ReadFloat(secBottom, kMinimum, 36526.0), 36526.0, FirstDate, LastDate);
                // A missing or non-finite end becomes 0, falls below the 32874 threshold and is
                // therefore shown as the current time.
                const double hi = saneValue(ini->ReadFloat(secBottom, kMaximum, 0), 0, 0, LastDate);
                AAxes.BottomMax = hi >= 32874.0 ? hi : dt::now();
            }
        }
    }
    ASeries.PenWidth = std::clamp(ini->ReadInteger(secSeries, kPenWidth, 1), 1, 20);
    ASeries.ShowInLegend = ini->ReadBool(secSeries, QStringLiteral("ShowInLegend"), false);
    AAdditional.ReportTitle = ini->ReadString(secAdditional, kReportTitle);
    const std::array<TPatternLimitLine *, 4> lines = AAdditional.Lines();
    for (int i = 0; i < 4; ++i) {
        lines[std::size_t(i)]->Enabled = ini->ReadBool(secAdditional, lineKey(i, "Enable"), false);
        lines[std::size_t(i)]->Value = readValue(*ini, secAdditional, lineKey(i, "Value"), kLines[i].value);
        lines[std::size_t(i)]->Color = TColor(ini->ReadInteger(secAdditional, lineKey(i, "Color"), kLines[i].color));
    }
    // The old colours go first, since Add appends. The colours are listed even when the schema is
    // disabled, so the editor can still show them.
    AColors.Clear();
    AColors.Enabled = ini->ReadBool(secColors, kEnabled, false);
    for (int i = 0; ini->ValueExists(secColors, colorKey(i)); ++i)
        AColors.Add(TColor(ini->ReadInteger(secColors, colorKey(i), 0)));
}
