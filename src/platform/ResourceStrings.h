#pragma once
// The message table: every text a person sees, by numeric id. rs(id) gives the text of the
// active language (a loaded language module) or the built-in English text.
//
// Language modules are Qt .qm files. Each message lives in the context "Quor"; its source text
// is the English text and its disambiguation the decimal id, so two ids with the same English
// word can still be translated apart. (lrelease keeps the id only where a module holds the
// English text more than once: a module translating just one of two such ids gives both that
// translation.)
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>

// Ids of the message table. The numbers are fixed: language modules and the start-up check of
// the API marker rely on them.
namespace rsid {

// Main window, splash, about
constexpr int QuorscopeTitle = 64140;          // "Quorscope"
constexpr int LanguageRestartCaption = 64174;  // "Information"
constexpr int LanguageRestartNotice = 64175;   // "You must restart the application ..."
constexpr int LanguageCode = 64683;            // "EN"; a language module gives its own code
constexpr int SplashInitializing = 65238;      // "Initializing QUOR system"
constexpr int DbApiVersion = 65242;            // "DB API version"
constexpr int ProgramVersion = 65244;          // "Program version"
constexpr int ApiMarker = 65237;               // "{GUID}DBAPI=20.2", checked at start

// Message box captions
constexpr int Information = 65239;
constexpr int Warning = 65240;
constexpr int Error = 65241;
constexpr int ErrorWord = 65247;  // "Error": an invalid value's word and a second caption

// Statistics dialog: caption suffixes, grid headers, CSV and report texts
constexpr int StatJoinSuffix = 65008;    // " [join]"
constexpr int StatOnlineSuffix = 65009;  // " [online]"
constexpr int StatDeviceChannel = 65010;
constexpr int StatCountOfSamples = 65024;
constexpr int StatMinimum = 65031;
constexpr int StatMaximum = 65032;
constexpr int StatAverage = 65033;
constexpr int StatMkt = 65034;
constexpr int StatStdDev = 65035;
constexpr int StatStateDescription = 65036;
constexpr int StatDuration = 65037;
constexpr int StatCount = 65038;
constexpr int StatAnalogChannels = 65039;
constexpr int StatBinaryChannels = 65043;
constexpr int ProcessFinishedCompletely = 65044;
constexpr int StatRepFromTo = 65045;
constexpr int StatRepTitle = 65046;
constexpr int StatRepTitleSub = 65047;
constexpr int StatRepInterval = 65048;
constexpr int StatRepDeviceChannel = 65049;
constexpr int StatRepMin = 65050;
constexpr int StatRepMax = 65051;
constexpr int StatRepAvg = 65052;
constexpr int StatRepStateDescription = 65053;
constexpr int StatRepPage = 65054;
constexpr int StatRepPrintedOn = 65055;
// The report shows these with the grid's own texts.
constexpr int StatRepCountOfSamples = StatCountOfSamples;
constexpr int StatRepMkt = StatMkt;
constexpr int StatRepStdDev = StatStdDev;
constexpr int StatRepDuration = StatDuration;
constexpr int StatRepCount = StatCount;

// Log-in, channel list change, notes
constexpr int LoginFailed = 65011;
constexpr int ChannelsChangedReconnect = 65012;
constexpr int InsertNote = 65013;
constexpr int UpdateNote = 65014;
constexpr int Note = 65015;
constexpr int NoteRightsRequired = 65115;
constexpr int NoteTooLong = 65248;

// Viewer options: sound
constexpr int SoundTest = 65027;
constexpr int SoundTestStop = 65028;
constexpr int SoundFileFilter = 65029;
constexpr int SoundFileOnlyWav = 65030;

// Table report
constexpr int RepTitle = 65040;
constexpr int RepTitleSub = 65041;
constexpr int RepInterval = 65042;
constexpr int RepDevices = 65067;
constexpr int RepInterrupt = 65068;
constexpr int RepPage = 65069;
constexpr int RepPrintedOn = 65070;
constexpr int RepFromTo = 65071;

// Column titles of the grid, the CSV export and the table report
constexpr int ColDateTime = 65161;
constexpr int ColValue = 65162;
constexpr int ColAvg = 65163;
constexpr int ColMin = 65164;
constexpr int ColMax = 65165;
constexpr int ColProfile = 65166;
constexpr int ColStates = 65167;
constexpr int ColState = 65136;
constexpr int ColAlarmText = 65137;
constexpr int ColAlarms = 65138;
constexpr int ColUnknown = 65139;
constexpr int ColDetails = 65140;

// Interval lengths (interval frame and online chart history), in list order
constexpr int Len1Minute = 65056;
constexpr int Len5Minutes = 65057;
constexpr int Len15Minutes = 65058;
constexpr int Len30Minutes = 65059;
constexpr int Len1Hour = 65060;
constexpr int Len2Hours = 65061;
constexpr int Len3Hours = 65062;
constexpr int Len6Hours = 65063;
constexpr int Len12Hours = 65064;
constexpr int Len1Day = 65065;
constexpr int Len2Days = 65066;
constexpr int Len3Days = 65077;
constexpr int Len4Days = 65078;
constexpr int Len5Days = 65079;
constexpr int Len6Days = 65080;
constexpr int Len7Days = 65081;
constexpr int Len1Month = 65082;
constexpr int Len2Months = 65083;
constexpr int Len3Months = 65084;
constexpr int LenHalfYear = 65085;
constexpr int Len1Year = 65086;
constexpr int LenUserDefined = 65087;

// Channel selection
constexpr int MaxChannelsSelected = 65072;
constexpr int MaxChannelsFirst100 = 65116;
constexpr int Online = 65073;  // "online": word of an online channel's caption
constexpr int Record = 65074;  // "record"
constexpr int NoDataForChannels = 65075;
constexpr int NoChannelsChosen = 65076;

// Channel presets
constexpr int PresetNone = 65088;  // "<None>"
constexpr int PresetOverwriteAsk = 65089;
constexpr int PresetNameTooLong = 65090;
constexpr int PresetNameEmpty = 65091;
constexpr int PresetNoItemSelected = 65092;
constexpr int PresetDeleteAsk = 65093;
constexpr int PresetNameExists = 65094;
constexpr int PresetCloseImportAsk = 65095;
constexpr int PresetFilesFilter = 65096;
constexpr int FileAlreadyExists = 65097;
constexpr int PresetSaved = 65098;
constexpr int PresetSaveFailed = 65099;
constexpr int FileDoesntExist = 65100;
constexpr int PresetNoneInFile = 65101;
constexpr int PresetOpenFailed = 65102;
constexpr int PresetImportNameExists = 65103;
constexpr int PresetsOpenedFromFile = 65117;
constexpr int PresetImportSelectedHint = 65118;
constexpr int PresetImportAllHint = 65119;

// Online values frame
constexpr int OnlUnitHour = 65104;
constexpr int OnlUnitMinute = 65105;
constexpr int OnlUnitSecond = 65106;
constexpr int OnlUnitDay = 65107;
constexpr int OnlColWarning = 65108;
constexpr int OnlColFresh = 65109;
constexpr int OnlColDevice = 65110;
constexpr int OnlColChannel = 65123;
constexpr int OnlColValue = 65124;
constexpr int OnlColMinValue = 65125;
constexpr int OnlColMaxValue = 65126;
constexpr int OnlColAlarm = 65127;
constexpr int OnlColSampleDate = 65128;
constexpr int OnlColDelivered = 65129;
constexpr int OnlColWarningMsg = 65130;
constexpr int OnlValueNotFresh = 65131;
constexpr int OnlDeviceAlarmOn = 65132;
constexpr int OnlChartMax100 = 65133;
constexpr int OnlChartNoChannels = 65134;
constexpr int OnlRefreshAge = 65135;

// History CSV export
constexpr int NoData = 65111;
constexpr int CsvFiles = 65112;
constexpr int ExportingToCsv = 65113;
constexpr int InterruptedByUser = 65243;

// Viewer frame questions
constexpr int IntervalFromAfterTo = 65114;
constexpr int RecordsFound = 65120;
constexpr int RecordsAskContinue = 65121;
constexpr int RecordsTooMany = 65122;

// Load progress; StepStarting + TSelectDataStep gives the step caption
constexpr int LoadedIn = 65141;
constexpr int StepStarting = 65142;
constexpr int StepCounting = 65143;
constexpr int StepLastAlarmStates = 65144;
constexpr int StepMining = 65145;
constexpr int StepFeedingAuxLists = 65146;
constexpr int StepPreparingDataset = 65147;
constexpr int StepFeedingDataset = 65148;
constexpr int StepDone = 65149;
constexpr int StepXFromY = 65150;
constexpr int StepPreparingGridColumns = 65151;

// Channel type names (the table of channel type codes picks from these)
constexpr int ChTypeUnknown = 65152;
constexpr int ChTypePhys1 = 65153;
constexpr int ChTypePhys2 = 65154;
constexpr int ChTypePhys3 = 65155;
constexpr int ChTypePhys4 = 65156;
constexpr int ChTypePhys5 = 65168;
constexpr int ChTypePhys6 = 65169;
constexpr int ChTypePhys7 = 65170;
constexpr int ChTypePhys8 = 65171;
constexpr int ChTypePhys9 = 65172;
constexpr int ChTypePhys10 = 65173;
constexpr int ChTypePhys11 = 65174;
constexpr int ChTypePhys12 = 65175;
constexpr int ChTypePhys13 = 65176;
constexpr int ChTypePhys14 = 65177;
constexpr int ChTypePhys15 = 65178;
constexpr int ChTypePhys16 = 65179;
constexpr int ChTypeAlarm = 65180;
constexpr int ChTypeTemperature = 65181;
constexpr int ChTypeRelHumidity = 65182;
constexpr int ChTypeComputed = 65183;
constexpr int ChTypePressure = 65184;
constexpr int ChTypeLumoAlarms = 65185;
constexpr int ChTypeTempOnCh1 = 65186;
constexpr int ChTypeTempOnCh2 = 65187;
constexpr int ChTypeTempOnCh3 = 65188;
constexpr int ChTypeTempOnCh4 = 65189;
constexpr int ChTypeVarpoAlarms = 65190;
constexpr int ChTypeRelay1 = 65191;
constexpr int ChTypeRelay2 = 65192;
constexpr int ChTypeBinInput1 = 65193;
constexpr int ChTypeBinInput2 = 65194;
constexpr int ChTypeBinInput3 = 65195;
constexpr int ChTypeDunmoAlarms = 65196;
constexpr int ChTypeCo2 = 65197;
constexpr int ChTypeLevel1 = 65198;
constexpr int ChTypeLevel2 = 65199;
constexpr int ChTypeLevel3 = 65213;
constexpr int ChTypeDunmoCo2Alarms = 65214;
constexpr int ChTypeLumoCo2Alarms = 65215;
// Id of the text "<n>th physical channel", n = 1..16 (0 for any other n).
constexpr int chTypePhys(int n)
{
    return n >= 1 && n <= 4 ? ChTypePhys1 + n - 1 : n >= 5 && n <= 16 ? ChTypePhys5 + n - 5 : 0;
}

// Database verification and upgrade
constexpr int DbVerifyFailed = 65157;
constexpr int DbUpgradeVerifying = 65158;
constexpr int DbUpgradeUpgrading = 65159;
constexpr int DbUpgradePartDone = 65160;

// Database connection settings
constexpr int DbAuthSql = 65025;
constexpr int DbAuthWindows = 65026;
constexpr int DbServerTypeNone = 65200;
constexpr int DbServerTypeMssql = 65201;
constexpr int DbNoServerType = 65202;
constexpr int DbMssqlTooOld = 65203;
constexpr int DbMssqlLoginFailed = 65204;
constexpr int DbServerUnreachable = 65205;
constexpr int DbMysqlTooOld = 65206;
constexpr int DbMysqlLoginFailed = 65207;
constexpr int DbNameMissing = 65208;
constexpr int DbNoAccess = 65209;
constexpr int DbSystemChosen = 65210;
constexpr int DbNoRights = 65211;
constexpr int DbViewOnlyRights = 65212;
constexpr int DbOlderVersion = 65216;
constexpr int DbNewerVersion = 65217;
constexpr int DbCorrupted = 65218;
constexpr int DbOtherProject = 65219;
constexpr int DbNotEmpty = 65220;
constexpr int DbProcessing = 65221;
constexpr int DbUsableForViewing = 65222;
constexpr int DbUsableForInserting = 65223;
constexpr int DbNoCreateRights = 65224;
constexpr int DbIsSystem = 65225;
constexpr int DbCanBeCreated = 65226;
constexpr int DbExistsUsable = 65227;
constexpr int DbEmptyCanBeCreated = 65228;
constexpr int DbBadName = 65229;
constexpr int DbCreating = 65230;
constexpr int DbCreated = 65231;
constexpr int DbConnTestFailed = 65245;
constexpr int DbConnReadOnly = 65246;
// Why a database file is refused (%s: the file; the second %s of DbRefusedTableMissing: tables)
constexpr int DbRefusedNoFile = 65249;
constexpr int DbRefusedFolder = 65250;
constexpr int DbRefusedEmpty = 65251;
constexpr int DbRefusedNotSqlite = 65252;
constexpr int DbRefusedTruncated = 65253;
constexpr int DbRefusedTableMissing = 65254;
constexpr int DbRefusedUnreadable = 65255;
constexpr int DbRefusedOlder = 65256;
constexpr int DbRefusedNewer = 65257;
constexpr int DbRefusedDamaged = 65258;
constexpr int DbRefusedNoFolder = 65259;
constexpr int DbRefusedConnValueTooLong = 65260;

// Graph window: captions and online-graph errors
constexpr int GrDatabaseView = 64144;
constexpr int GrDatabaseOnlineView = 64145;
constexpr int GrOnlineDataCriticalError = 64146;
constexpr int GrInvalidDataFunction = 64147;
// Captions of the graph's message boxes
constexpr int GrError = 64684;
constexpr int GrInformation = 64685;
constexpr int GrWarning = 64686;

// Graph window, series, zoom and element selection
constexpr int GrModified = 64240;
constexpr int GrClosing = 64241;
constexpr int GrAlarm1Item = 64242;        // "[%d] Alarm 1", item of an alarm band
constexpr int GrAlarm2Item = 64243;
constexpr int GrAlarmSeriesTitle = 64244;  // "%s %s - Alarm %d"
constexpr int GrLegendOff = 64245;
constexpr int GrLegendOn = 64246;
constexpr int GrFullDisplay = 64247;
constexpr int GrFloatingDisplay = 64248;
constexpr int GrZoomLimit = 64249;
constexpr int GrZoomHint = 64250;
constexpr int GrHandHint = 64251;
constexpr int GrZoomOutLimit = 64252;
constexpr int GrZoomInLimit = 64256;
constexpr int GrPartChart = 64257;         // items of the part combo box, in order
constexpr int GrPartLegend = 64258;
constexpr int GrPartTitle = 64259;
constexpr int GrPartSeries = 64260;
constexpr int GrPartLeftAxis = 64261;
constexpr int GrPartRightAxis = 64262;
constexpr int GrPartBottomAxis = 64263;
constexpr int GrPartAnnotation = 64264;    // "Annotation", also a new annotation's text
constexpr int GrSizeStatus = 64265;
constexpr int GrPositionStatus = 64266;
constexpr int GrTitleEditorCaption = 64267;
constexpr int GrTitleEditorPrompt = 64268;
constexpr int GrFileCannotBeOpened = 64269;
constexpr int GrSelectPointForAnnotation = 64297;

// Graph templates: manager, name prompt, editor
constexpr int TplNoneInList = 64270;
constexpr int TplNew = 64271;
constexpr int TplInvalidObjects = 64272;
constexpr int TplNoValidSelected = 64273;
constexpr int TplDeletingCaption = 64274;
constexpr int TplNewCaption = 64275;
constexpr int TplNamePrompt = 64276;
constexpr int TplNameExists = 64277;
constexpr int TplNameCaption = 64278;
constexpr int TplCannotEditDefault = 64279;
constexpr int TplCannotDeleteDefault = 64280;
constexpr int TplNameTooShort = 64281;
constexpr int TplInvalidNameCaption = 64282;
constexpr int TplInfoNew = 64283;
constexpr int TplInfoEdit = 64284;
constexpr int TplNameLabel = 64285;
constexpr int TplSettingsError = 64286;
constexpr int TplEditorErrorCaption = 64287;
constexpr int TplColorGridNumber = 64288;
constexpr int TplColorGridColor = 64289;
constexpr int TplColorGridSeries = 64290;
constexpr int TplInvalidRanges = 64291;
constexpr int TplLeftYAxis = 64292;
constexpr int TplRightYAxis = 64293;
constexpr int TplBottomXAxis = 64294;
constexpr int TplAxesMinBelowMax = 64295;
constexpr int TplAxesRangeCaption = 64296;
constexpr int TplEditorCaption = 64168;

// Wizard buttons (the page container's own texts)
constexpr int WizFinish = 64165;
constexpr int WizNext = 64166;
constexpr int WizBack = 64167;

// Graph printing and PDF export
constexpr int GrAllFilesFilter = 64298;
constexpr int GrPrinterSearch = 64299;
constexpr int GrNoPrinter = 64300;
constexpr int GrPrinterChanging = 64301;
constexpr int GrPrintPreviewCaption = 64302;
constexpr int PdfExportCaption = 64652;
constexpr int PdfExportDone = 64653;
constexpr int PdfExportFile = 64654;
constexpr int PdfExportFailed = 64655;

// Graph report
constexpr int RptCreated = 64224;
constexpr int RptApproved = 64225;
constexpr int RptObjectName = 64226;
constexpr int RptFrom = 64227;
constexpr int RptTo = 64253;
constexpr int RptCreatedIn = 64254;
constexpr int RptInvalidPath = 64255;
constexpr int RptUnexpectedPathError = 64303;

// Element property editor: host captions by kind 0..14, then the back image page
constexpr int EdTitle = 64304;
constexpr int EdBevel = 64305;
constexpr int EdBackImage = 64306;
constexpr int EdMargins = 64307;
constexpr int EdAxisTitle = 64308;
constexpr int EdAxisLabel = 64309;
constexpr int EdAxisTicks = 64310;
constexpr int EdAxisMinorTicks = 64311;
constexpr int EdAxisPosition = 64312;
constexpr int EdYAxisRange = 64313;
constexpr int EdXAxisRange = 64314;
constexpr int EdMarkStyle = 64315;
constexpr int EdMarkArrow = 64316;
constexpr int EdMarkFormat = 64317;
constexpr int EdMarkText = 64318;
constexpr int EdBrowse = 64319;
constexpr int EdBackImageFilter = 64334;
constexpr int EdClear = 64335;
// The back picture's file filter, every type the chart can show and keep, and the refusal of
// any other picture (%s: the file name).
constexpr int EdBackImageFilterAll = 64336;
constexpr int EdBackImageRefused = 64337;
// Id of the host caption of an editor kind (0 for kind 15 and others without one).
constexpr int edCaption(int kind) { return kind >= 0 && kind <= 14 ? EdTitle + kind : 0; }

// Notes of samples written from the graph
constexpr int GrNoteReplaceQuestion = 64660;  // %s: the note the sample has
constexpr int GrNoteRefused = 64661;

} // namespace rsid

// The built-in table (ResourceStringTable.cpp): English UTF-8 texts, sorted by id.
namespace quor::rstable {
struct Entry {
    int id;
    const char *text;
};
extern const Entry kTable[];
extern const std::size_t kTableSize;
} // namespace quor::rstable

// Text of a resource id in the active language; an unknown id gives an empty string.
QString rs(int id);
// The built-in English text of an id, whatever language is active ("" when unknown).
QString rsEnglish(int id);
// True when the table has the id.
bool rsExists(int id);
// Every id of the table, ascending.
QList<int> rsIds();

// Installs the language module (a .qm file, given by its absolute path) in place of an earlier
// one. False, with the earlier module kept, when the file cannot be read or is no module.
bool loadLanguageModule(const QString &qmPath);
// Text of an id from the given module without installing it (the built-in English text when
// the module cannot be read or does not translate the id; "" for an unknown id). Lets the
// language menu speak the chosen language, and the start-up check read a module's marker.
QString rsFromModule(const QString &qmPath, int id);
// Text of an id as the given module itself carries it: "" when the module cannot be read or
// lacks the id. Tells whether a module was made for this build before it is offered or used.
QString rsOwnFromModule(const QString &qmPath, int id);
// Text of an id as the installed module itself carries it: "" when the module lacks the id
// (where rs() would give the English text instead), the built-in text when no module is
// installed. The start-up check reads the API marker this way, so that a module is accepted
// only with its own marker.
QString rsOfActiveModule(int id);
// Back to the built-in English texts.
void unloadLanguageModule();
// Path of the installed language module, empty when none.
QString languageModulePath();
// Folders searched for language modules, in order: the executable's folder, then the installed
// data folders (share/quorviewer/translations). Never the current directory.
QStringList languageModuleDirs();

// Writes the whole English table as a Qt Linguist .ts file, the template for translators.
bool writeTsTemplate(const QString &path);
