/*
 * Moves the viewer options and the remembered interval between memory and the settings store.
 * Reading supplies a default for a missing key and corrects some values that are out of range;
 * writing stores the fields without checking them. Two options have a stored form of their own:
 * the channel order is shifted to 1 or 2, and the column set becomes a list of names separated by
 * semicolons. The key names in each ReadFromIni and WriteToIni pair must stay identical, or a
 * saved option would no longer be found.
 */
#include "TQuorViewerSettings.h"

#include "platform/AppRegIni.h"

#include <QStringList>
#include <array>

const QString TQuorViewerSettings::IniSection = QStringLiteral("Quor\\ViewerSettings");
const QString TQuorViewerSettings::AccSysSndDefault = QStringLiteral("SystemExclamation");
const QString TQuorViewerSettings::OnlineValuesColsDefaultText =
    QStringLiteral("iswarn;isfresh;isalrm;smpldate;freshness;msg");
const QString TQuorViewerSettingsAuto::IniSection = QStringLiteral("Quor\\ViewerSettingsAuto");

namespace {

// The position in the array is the bit number of TOnlineValuesCol, so both must be changed
// together. The names are also the stored text: renaming one makes settings already saved lose
// that column.
const std::array<QString, OnlineValuesColCount> &columnNames()
{
    static const std::array<QString, OnlineValuesColCount> names = {
        QStringLiteral("iswarn"),    QStringLiteral("isfresh"), QStringLiteral("isalrm"),
        QStringLiteral("smpldate"),  QStringLiteral("freshness"), QStringLiteral("msg"),
        QStringLiteral("minval"),    QStringLiteral("maxval"),
    };
    return names;
}

// Anything else, such as 2 or -1, becomes 0, the default of both options read through it.
int zeroOrOne(int v) { return v == 0 || v == 1 ? v : 0; }

} // namespace

// 0 becomes 1 and 1 becomes 2; any other order is stored as 1.
int TQuorViewerSettings::OrderToStored(int AOrder) { return AOrder == 1 ? 2 : 1; }

// The inverse for 0 and 1; an unknown stored number falls back to order 0.
int TQuorViewerSettings::OrderFromStored(int AStored) { return AStored == 2 ? 1 : 0; }

QString TQuorViewerSettings::ColumnName(int ABit)
{
    // The range test comes before the array access; a bit outside 0 to 7 yields a null string.
    return ABit >= 0 && ABit < OnlineValuesColCount ? columnNames()[std::size_t(ABit)] : QString();
}

// Names must match exactly, including case and spaces. Unknown names are ignored and repeated ones
// set the same bit again: "isalrm;other;msg" sets bits 2 and 5.
TOnlineValuesCols TQuorViewerSettings::ColumnsFromText(const QString &AText)
{
    TOnlineValuesCols set;
    if (AText.isEmpty())
        return set;
    const QStringList pieces = AText.split(u';');
    for (const QString &piece : pieces)
        for (int bit = 0; bit < OnlineValuesColCount; ++bit)
            if (piece == columnNames()[std::size_t(bit)])
                set.set(std::size_t(bit));
    return set;
}

// Writes the names in bit order whatever order they were read in: "msg;iswarn" comes back as
// "iswarn;msg". An empty set gives an empty text.
QString TQuorViewerSettings::ColumnsToText(const TOnlineValuesCols &ASet)
{
    QStringList names;
    for (int bit = 0; bit < OnlineValuesColCount; ++bit)
        if (ASet.test(std::size_t(bit)))
            names << columnNames()[std::size_t(bit)];
    return names.join(u';');
}

void TQuorViewerSettings::ReadFromIni(const AppRegIni &AIni)
{
    const QString &s = IniSection;
    FlgTimeShiftFromOS = AIni.ReadBool(s, "FlgTimeShiftFromOS", true);
    TimeShift = AIni.ReadInteger(s, "TimeShift", 0);
    LowInkPrint = AIni.ReadBool(s, "LowInkPrint", false);
    // The default 1 is in stored form and becomes order 0, the same as the member's initial value.
    SelectDevChansOrder = OrderFromStored(AIni.ReadInteger(s, "SelectDevChansOrder", 1));
    AccAlert = AIni.ReadBool(s, "AccAlert", false);
    AccType = zeroOrOne(AIni.ReadInteger(s, "AccType", 0));
    AccSysSnd = AIni.ReadString(s, "AccSysSnd", AccSysSndDefault);
    AccFile = AIni.ReadString(s, "AccFile", QString());
    VisualAlert = AIni.ReadBool(s, "VisualAlert", false);
    VisPnlBlink = AIni.ReadBool(s, "VisPnlBlink", false);
    VisAppIcoBlink = AIni.ReadBool(s, "VisAppIcoBlink", true);
    AlertBehaviour = zeroOrOne(AIni.ReadInteger(s, "AlertBehaviour", 0));
    AlertLogFolder = AIni.ReadString(s, "AlertLogFolder", QString());
    // Without a stored value this turns on six columns, whereas a newly constructed object has
    // none until it is read.
    OnlineValuesCols =
        ColumnsFromText(AIni.ReadString(s, "OnlineValuesCols", OnlineValuesColsDefaultText));
    CsvExport2ColsForDateTime = AIni.ReadBool(s, "CsvExport2ColsForDateTime", false);
    // The options dialog keeps the energy within its limits; a value from elsewhere (0, a
    // negative) would make the MKT term meaningless, so it reads as the default.
    const double e = AIni.ReadFloat(s, "MktActivationEnergy", MktActivationEnergyDefault);
    // Both limits are themselves accepted. A NaN fails both comparisons and so also reads as 83.
    MktActivationEnergy = e >= MktActivationEnergyMin && e <= MktActivationEnergyMax
                              ? e
                              : MktActivationEnergyDefault;
    MktMeasInFahrenheit = AIni.ReadBool(s, "MktMeasInFahrenheit", false);
    OnlineCheckNewDevChansFromHistory = AIni.ReadBool(s, "OnlineCheckNewDevChansFromHistory", false);
    ShowThousandthsSecs = AIni.ReadBool(s, "ShowThousandthsSecs", false);
    LoadLastIntervalOnFullRefresh = AIni.ReadBool(s, "LoadLastIntervalOnFullRefresh", false);
}

void TQuorViewerSettings::WriteToIni(AppRegIni &AIni) const
{
    const QString &s = IniSection;
    AIni.WriteBool(s, "FlgTimeShiftFromOS", FlgTimeShiftFromOS);
    AIni.WriteInteger(s, "TimeShift", TimeShift);
    AIni.WriteBool(s, "LowInkPrint", LowInkPrint);
    AIni.WriteInteger(s, "SelectDevChansOrder", OrderToStored(SelectDevChansOrder));
    AIni.WriteBool(s, "AccAlert", AccAlert);
    AIni.WriteInteger(s, "AccType", AccType);
    AIni.WriteString(s, "AccSysSnd", AccSysSnd);
    AIni.WriteString(s, "AccFile", AccFile);
    AIni.WriteBool(s, "VisualAlert", VisualAlert);
    AIni.WriteBool(s, "VisPnlBlink", VisPnlBlink);
    AIni.WriteBool(s, "VisAppIcoBlink", VisAppIcoBlink);
    AIni.WriteInteger(s, "AlertBehaviour", AlertBehaviour);
    AIni.WriteString(s, "AlertLogFolder", AlertLogFolder);
    AIni.WriteString(s, "OnlineValuesCols", ColumnsToText(OnlineValuesCols));
    AIni.WriteBool(s, "CsvExport2ColsForDateTime", CsvExport2ColsForDateTime);
    AIni.WriteFloat(s, "MktActivationEnergy", MktActivationEnergy);
    AIni.WriteBool(s, "MktMeasInFahrenheit", MktMeasInFahrenheit);
    AIni.WriteBool(s, "OnlineCheckNewDevChansFromHistory", OnlineCheckNewDevChansFromHistory);
    AIni.WriteBool(s, "ShowThousandthsSecs", ShowThousandthsSecs);
    AIni.WriteBool(s, "LoadLastIntervalOnFullRefresh", LoadLastIntervalOnFullRefresh);
}

void TQuorViewerSettings::Assign(const TQuorViewerSettings &ASettings)
{
    // Set aside because the whole-object assignment below overwrites every member. A member added
    // later is therefore copied automatically; one that has to keep its value needs the same
    // saving and restoring here.
    const int order = SelectDevChansOrder;
    const QString logFolder = AlertLogFolder;
    const bool loadLast = LoadLastIntervalOnFullRefresh;
    *this = ASettings;
    SelectDevChansOrder = order;
    AlertLogFolder = logFolder;
    LoadLastIntervalOnFullRefresh = loadLast;
}

TQuorViewerSettingsAuto::TQuorViewerSettingsAuto()
{
    // Replaces the zero initial values, so the interval is usable even if ReadFromIni is never
    // called.
    DefaultInterval(dt::now(), IntervalFrom, IntervalTo);
}

// Works in whole milliseconds, which keeps the rounding exact. 10:15:20.400 loses its 400 ms,
// gains 40 seconds and gives 09:16:00 to 10:16:00.
void TQuorViewerSettingsAuto::DefaultInterval(TDateTime ANow, TDateTime &AFrom, TDateTime &ATo)
{
    std::int64_t ms = dt::toMSecs(ANow);
    // Cuts off the milliseconds. In C++ the remainder of a negative number is not positive, so
    // 1000 is added and the remainder taken again: -1 gives 999 and is rounded down to -1000. The
    // seconds below use the same method.
    ms -= ((ms % 1000) + 1000) % 1000;
    const std::int64_t secs = ((ms / 1000) % 60 + 60) % 60;
    // Milliseconds alone do not advance the minute: 10:15:00.900 is already cut to 10:15:00 and
    // stays there.
    if (secs != 0)
        ms += (60 - secs) * 1000;
    ATo = dt::fromMSecs(ms);
    AFrom = dt::incHour(ATo, -1);
}

void TQuorViewerSettingsAuto::ReadFromIni(const AppRegIni &AIni)
{
    TDateTime defFrom = 0, defTo = 0;
    // Both defaults come from one reading of the clock, so they lie exactly an hour apart. Each
    // end falls back separately if its key is missing.
    DefaultInterval(dt::now(), defFrom, defTo);
    IntervalFrom = AIni.ReadDateTime(IniSection, "IntervalFrom", defFrom);
    IntervalTo = AIni.ReadDateTime(IniSection, "IntervalTo", defTo);
}

void TQuorViewerSettingsAuto::WriteToIni(AppRegIni &AIni) const
{
    AIni.WriteDateTime(IniSection, "IntervalFrom", IntervalFrom);
    AIni.WriteDateTime(IniSection, "IntervalTo", IntervalTo);
}
