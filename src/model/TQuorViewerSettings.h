#pragma once
// The viewer options of the current user and the remembered interval, kept in the settings
// store under "Quor\ViewerSettings" and "Quor\ViewerSettingsAuto".
#include "platform/TDateTime.h"

#include <QString>
#include <bitset>

class AppRegIni;

// Optional columns of the online values, by bit number.
enum TOnlineValuesCol {
    ovcIsWarn = 0,    // "iswarn"    warning mark
    ovcIsFresh = 1,   // "isfresh"   fresh mark
    ovcIsAlrm = 2,    // "isalrm"    alarm
    ovcSmplDate = 3,  // "smpldate"  sample time
    ovcFreshness = 4, // "freshness" age of the value
    ovcMsg = 5,       // "msg"       warning message
    ovcMinVal = 6,    // "minval"    minimum value
    ovcMaxVal = 7,    // "maxval"    maximum value
};
inline constexpr int OnlineValuesColCount = 8;
using TOnlineValuesCols = std::bitset<OnlineValuesColCount>;

class TQuorViewerSettings {
public:
    // Sections of the store.
    static const QString IniSection;       // "Quor\ViewerSettings"
    // Limits of the activation energy (kJ/mol) the options dialog allows; a stored value
    // outside them reads as the default, so that the MKT formula never divides by zero.
    static constexpr double MktActivationEnergyDefault = 83.0;
    static constexpr double MktActivationEnergyMin = 1.0;
    static constexpr double MktActivationEnergyMax = 9999.0;
    static const QString AccSysSndDefault;           // "SystemExclamation"
    static const QString OnlineValuesColsDefaultText; // the six columns read when none is stored

    TQuorViewerSettings() = default;

    bool FlgTimeShiftFromOS = true;
    int TimeShift = 0;
    bool LowInkPrint = false;
    int SelectDevChansOrder = 0;   // 0 by serial number, 1 by name (stored as 1 or 2)
    bool AccAlert = false;
    int AccType = 0;               // 0 a system sound, 1 a sound file
    QString AccSysSnd = QStringLiteral("SystemExclamation");
    QString AccFile;
    bool VisualAlert = false;
    bool VisPnlBlink = false;
    bool VisAppIcoBlink = true;
    int AlertBehaviour = 0;        // 0 until confirmed, 1 while any danger exists
    QString AlertLogFolder;
    TOnlineValuesCols OnlineValuesCols;
    bool CsvExport2ColsForDateTime = false;
    double MktActivationEnergy = MktActivationEnergyDefault;
    bool MktMeasInFahrenheit = false;
    bool OnlineCheckNewDevChansFromHistory = false;
    bool ShowThousandthsSecs = false;
    bool LoadLastIntervalOnFullRefresh = false;

    void ReadFromIni(const AppRegIni &AIni);
    void WriteToIni(AppRegIni &AIni) const;

    // Copies the options the options dialog edits; SelectDevChansOrder, AlertLogFolder and
    // LoadLastIntervalOnFullRefresh keep their values.
    void Assign(const TQuorViewerSettings &ASettings);

    // The stored order number (1 or 2) of an order, and back; also the order number the
    // database expects.
    static int OrderToStored(int AOrder);
    static int OrderFromStored(int AStored);

    static TOnlineValuesCols ColumnsFromText(const QString &AText);
    static QString ColumnsToText(const TOnlineValuesCols &ASet);
    static QString ColumnName(int ABit);
};

class TQuorViewerSettingsAuto {
public:
    static const QString IniSection;       // "Quor\ViewerSettingsAuto"

    TQuorViewerSettingsAuto();

    TDateTime IntervalFrom = 0;
    TDateTime IntervalTo = 0;

    void ReadFromIni(const AppRegIni &AIni);
    void WriteToIni(AppRegIni &AIni) const;

    // The interval offered when none is remembered: the hour up to ANow's minute, or up to the
    // next minute when ANow is not on a whole minute.
    static void DefaultInterval(TDateTime ANow, TDateTime &AFrom, TDateTime &ATo);
};
