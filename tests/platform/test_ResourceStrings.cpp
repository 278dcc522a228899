/*
 * Tests the table of English texts, looked up by number, and the language modules that translate
 * it. The helpers write a .ts file from a few translations, compile it with lrelease and hand back
 * the .qm path for loadLanguageModule. From then on rs answers from the module and falls back to
 * English, rsEnglish ignores the module, and rsOfActiveModule leaves out the fallback. The loaded
 * module is state of the whole process, so the fixture unloads it after each test. The remaining
 * tests cover the table itself, the template for translators and the folders searched for modules.
 */
#include "platform/ResourceStrings.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <QXmlStreamReader>

#include <thread>
#include <utility>
#include <vector>

namespace {

// Unloads whatever a test installed, so tests do not see each other's modules.
class ResourceStringsTest : public ::testing::Test {
protected:
    // Runs after a fatal assertion too, so a test that stops halfway does not leave its module to
    // the next one.
    void TearDown() override { unloadLanguageModule(); }
};

// Looks in Qt's own folder first, then on the PATH, where the Qt 6 name goes ahead of the plain
// one because plain lrelease may belong to another Qt. The last path is returned unchecked; if
// nothing is there, runLrelease fails.
QString lreleasePath()
{
    const QString qtBin = QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease";
    if (QFileInfo(qtBin).isExecutable())
        return qtBin;
    for (const char *name : {"lrelease-qt6", "lrelease"}) {
        const QString p = QStandardPaths::findExecutable(name);
        if (!p.isEmpty())
            return p;
    }
    return "/usr/lib/qt6/bin/lrelease";
}

// Compiles a .ts into a .qm with Qt's own tool, as a translator's build would.
bool runLrelease(const QString &ts, const QString &qm, QString *log = nullptr)
{
    QProcess p;
    // Puts error messages into the same stream as normal output, so log holds both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(lreleasePath(), {ts, "-qm", qm});
    // Also false when the program cannot be started. The log stays untouched then, and a process
    // still running after two minutes is killed when p is destroyed.
    if (!p.waitForFinished(120000))
        return false;
    if (log)
        *log = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFile::exists(qm);
}

// An XML reader turns a bare CR into LF, which would change texts such as "\r(%d records found)",
// so CR goes out as a character reference. This has to follow the escaping, or the & of the
// reference would be escaped itself.
QString xml(const QString &s)
{
    QString r = s.toHtmlEscaped();
    r.replace("\r", "&#13;");
    return r;
}

// The id is written as the comment of the message, which tells apart two ids with the same English
// text.
struct Translation {
    int id;
    QString translated;
};

// A language module translating the given ids (source text taken from the English table).
QString makeModule(const quortest::ScratchDir &dir, const QString &name,
                   const std::vector<Translation> &items)
{
    QString ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                 "<TS version=\"2.1\" language=\"cs\">\n<context>\n<name>Quor</name>\n";
    // The three arguments are filled in by one arg call, so a place marker such as %1 inside a
    // text is not replaced by the next argument.
    for (const auto &t : items)
        ts += QString("<message><source>%1</source><comment>%2</comment>"
                      "<translation>%3</translation></message>\n")
                  .arg(xml(rsEnglish(t.id)), QString::number(t.id), xml(t.translated));
    ts += "</context>\n</TS>\n";
    const QString tsPath = dir.file(name + ".ts");
    QFile f(tsPath);
    // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a QString.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ts.toUtf8());
    // Flushes the text to disk before lrelease, a separate process, reads it.
    f.close();
    const QString qm = dir.file(name + ".qm");
    QString log;
    EXPECT_TRUE(runLrelease(tsPath, qm, &log)) << log.toStdString();
    // Returned even when compiling failed; the caller then sees the load fail.
    return qm;
}

} // namespace

TEST_F(ResourceStringsTest, TableIsSortedUniqueAndHasNoEmptyText)
{
    ASSERT_GT(quor::rstable::kTableSize, 0u);
    for (std::size_t i = 0; i < quor::rstable::kTableSize; ++i) {
        const auto &e = quor::rstable::kTable[i];
        EXPECT_NE(e.text[0], '\0') << e.id;
        // Strictly rising ids prove order and uniqueness at once. The first entry has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_LT(quor::rstable::kTable[i - 1].id, e.id) << "at index " << i;
        }
    }
    EXPECT_EQ(rsIds().size(), qsizetype(quor::rstable::kTableSize));
}

TEST_F(ResourceStringsTest, EveryIdOfTheSystemBlockAndOfTheUnitGroupsHasATextAndNoOtherIdExists)
{
    // Both ends are inclusive, so {65008, 65015} stands for 8 ids. The groups must not overlap, or
    // expected would count an id twice.
    const std::vector<std::pair<int, int>> ranges = {
        // the system's own block
        {65008, 65015}, {65024, 65231}, {65237, 65260},
        // texts of the user-interface and graph units
        {64140, 64140}, {64144, 64147}, {64165, 64168}, {64174, 64175}, {64224, 64227},
        {64240, 64319}, {64334, 64337}, {64652, 64655}, {64660, 64661}, {64683, 64686},
    };
    int expected = 0;
    for (const auto &[first, last] : ranges) {
        expected += last - first + 1;
        for (int id = first; id <= last; ++id)
            EXPECT_TRUE(rsExists(id)) << id;
    }
    // Nothing outside the groups: the gaps belong to the platform.
    EXPECT_EQ(rsIds().size(), expected);
    for (int id : rsIds()) {
        bool inGroup = false;
        for (const auto &[first, last] : ranges)
            inGroup = inGroup || (id >= first && id <= last);
        EXPECT_TRUE(inGroup) << id;
    }
}

TEST_F(ResourceStringsTest, TextsStandAsTheProgramShowsThem)
{
    // Compared character by character, so trailing blanks, lone CRs and CR LF pairs count as much
    // as the words.
    const std::vector<std::pair<int, QString>> cases = {
        {64140, "Quorscope"},
        {64683, "EN"},
        {65011, "Bad login or password. Can not log in."},
        {65013, "Insert note"},
        {65015, "Note"},
        {65073, "online"},
        {65074, "record"},
        {65075, "No data found for selected channels"},
        {65076, "No channels choosed"},
        {65088, "<None>"},
        {rsid::StatJoinSuffix, " [join]"},
        {rsid::StatRepPrintedOn, "Printed On"},
        {rsid::RepPrintedOn, "Printed on"},
        {65111, "No data."},
        {65112, "CSV files"},
        {65113, "Exporting to CSV..."},
        {65120, "%d records found."},
        {65122, "Data mining would take too much time or it could result in SQL server collapse.\r"
                "(%d records found)\r\rData mining will be canceled. Please choose less count of "
                "channels or shorter interval."},
        {65142, "Starting..."},
        {65145, "Mining data..."},
        {65149, "Data obtained..."},
        {65150, "Step %d from %d."},
        {65152, "Uknown"},
        {65161, "Date and time"},
        {65167, "States"},
        {65238, "Initializing QUOR system"},
        {65239, "Information"},
        {65240, "Warning"},
        {65241, "Error"},
        {65242, "DB API version"},
        {65243, "Interrupted by user"},
        {65244, "Program version"},
        {65247, "Error"},
        {rsid::LenUserDefined, "User defined"},
        {rsid::Len1Year, "1 Year (365 days)"},
        {rsid::ChTypePhys16, "16th physical channel"},
        {rsid::ChTypeLumoCo2Alarms, "Lumo CO2 alarms"},
        {rsid::OnlRefreshAge, "last refresh was before %d seconds     "},
        {rsid::IntervalFromAfterTo,
         "Can not show data: Interval bound \"From\" is higher then \"To\"."},
        // graph
        {64144, "Database view"},
        {64145, "Database online view"},
        {64168, "Template editor"},
        {64175, "You must restart the application for the language changes to take effect."},
        {64224, "Created"},
        {64225, "Approved"},
        {64255, "Invalid path"},
        {64652, "PDF export"},
        {64684, "Error"},
        {64685, "Information"},
        {64686, "Warning"},
        {rsid::GrModified, "Modified"},
        {rsid::GrClosing, "Graph closing, wait please..."},
        {rsid::GrZoomLimit, "You can't zoom in graph any more.\r\nZoom limit achieved."},
        {rsid::GrPartAnnotation, "Annotation"},
        {rsid::TplNameTooShort,
         "Minimum lenght of the name must be at least one character except spacing."},
        {rsid::edCaption(9), "Y axis range"},
        {rsid::edCaption(14), "Series mark text"},
    };
    for (const auto &[id, text] : cases) {
        // No module is loaded, so both lookups must give the table's text.
        EXPECT_EQ(rs(id), text) << id;
        EXPECT_EQ(rsEnglish(id), text) << id;
    }
    // One past the last caption, 14, gives id 0, which has no text.
    EXPECT_EQ(rsid::edCaption(15), 0);
    // Non-ASCII survives the UTF-8 table: the bullets of the record-count question and the
    // wizard's own button texts.
    EXPECT_EQ(rs(64165), QString::fromUtf8("&Dokon\u010dit"));
    EXPECT_EQ(rs(64166), QString::fromUtf8("&Dal\u0161\u00ed >"));
    EXPECT_EQ(rs(64167), QString::fromUtf8("< &Zp\u011bt"));
    EXPECT_TRUE(rs(65121).contains(QString(QChar(0x2022)) + " Press \"Yes\" button to continue.\r"));
}

TEST_F(ResourceStringsTest, StepCaptionsFollowTheStepOrder)
{
    // The ids of the steps are consecutive, so a caption is found by adding its index:
    // "Starting..." is 65142 and "Data obtained..." is 65149, seven further on. A text inserted
    // between them would shift the rest.
    const QStringList steps = {"Starting...",           "Counting records...",
                               "Searching for last alarm states...", "Mining data...",
                               "Feeding auxiliary lists...", "Preparing dataset...",
                               "Feeding dataset...",    "Data obtained..."};
    for (int i = 0; i < steps.size(); ++i)
        EXPECT_EQ(rs(rsid::StepStarting + i), steps[i]) << i;
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(rs(rsid::chTypePhys(n)).endsWith(" physical channel")) << n;
    EXPECT_EQ(rs(rsid::chTypePhys(11)), "11th physical channel");
    // Numbers outside 1 to 16 give id 0 and not a neighbouring text.
    EXPECT_EQ(rsid::chTypePhys(0), 0);
    EXPECT_EQ(rsid::chTypePhys(17), 0);
}

TEST_F(ResourceStringsTest, ApiMarkerIsABracedGuidFollowedByTheApiVersion)
{
    const QString m = rs(rsid::ApiMarker);
    // 38 characters for the GUID with its braces and 10 for "DBAPI=20.2", so nothing stands
    // between the two.
    EXPECT_EQ(m.size(), 48);
    EXPECT_TRUE(m.endsWith("DBAPI=20.2")) << m.toStdString();
    const QString guid = m.left(38);
    EXPECT_TRUE(guid.startsWith('{') && guid.endsWith('}'));
    // fromString gives a null id for malformed text, so this checks the digits and dashes, not
    // just the braces.
    EXPECT_FALSE(QUuid::fromString(guid).isNull()) << guid.toStdString();
}

TEST_F(ResourceStringsTest, UnknownIdsGiveAnEmptyText)
{
    // Includes the edges of the groups: 65016 follows 65015, 65232 and 65236 bound the gap before
    // 65237, and 65261 follows the last id.
    for (int id : {0, -1, 1, 64000, 65016, 65232, 65236, 65261, 99999}) {
        EXPECT_TRUE(rs(id).isEmpty()) << id;
        EXPECT_TRUE(rsEnglish(id).isEmpty()) << id;
        EXPECT_FALSE(rsExists(id)) << id;
    }
}

TEST_F(ResourceStringsTest, ModuleTranslatesItsIdsAndLeavesTheOthersEnglish)
{
    quortest::ScratchDir dir;
    // 65241 and 65247 share the English "Error": only the id tells them apart.
    const QString qm = makeModule(dir, "QuorViewer.cs",
                                  {{65239, QString::fromUtf8("Informace")},
                                   {65241, QString::fromUtf8("Chyba")},
                                   {65247, QString::fromUtf8("Chyba hodnoty")},
                                   {65121, QString::fromUtf8("Pokra\u010dovat?\r(%d z\u00e1znam\u016f)")},
                                   {64683, "CSY"}});
    ASSERT_TRUE(loadLanguageModule(qm));
    EXPECT_EQ(languageModulePath(), QFileInfo(qm).absoluteFilePath());

    EXPECT_EQ(rs(65239), QString::fromUtf8("Informace"));
    EXPECT_EQ(rs(65241), QString::fromUtf8("Chyba"));
    EXPECT_EQ(rs(65247), QString::fromUtf8("Chyba hodnoty"));
    // The CR and the %d must come through the .ts file and lrelease unchanged, since the text is a
    // format string with its own line breaks.
    EXPECT_EQ(rs(65121), QString::fromUtf8("Pokra\u010dovat?\r(%d z\u00e1znam\u016f)"));
    EXPECT_EQ(rs(rsid::LanguageCode), "CSY");
    // Not in the module, so the English text stands in.
    EXPECT_EQ(rs(65240), "Warning");
    EXPECT_EQ(rs(65238), "Initializing QUOR system");
    EXPECT_EQ(rsEnglish(65239), "Information");

    // Workers (the select threads) read step and error texts too.
    QString fromThread;
    std::thread t([&] { fromThread = rs(65239); });
    // Joined before the comparison, so fromThread is not read while the thread may still write it.
    t.join();
    EXPECT_EQ(fromThread, QString::fromUtf8("Informace"));

    unloadLanguageModule();
    EXPECT_EQ(rs(65239), "Information");
    EXPECT_EQ(rs(65247), "Error");
    EXPECT_TRUE(languageModulePath().isEmpty());
}

TEST_F(ResourceStringsTest, TheActiveModulesOwnTextHasNoEnglishFallback)
{
    EXPECT_EQ(rsOfActiveModule(rsid::ApiMarker), rsEnglish(rsid::ApiMarker)); // no module
    quortest::ScratchDir dir;
    const QString qm = makeModule(dir, "QuorViewer.xx", {{64683, "XX"}, {65239, "Info"}});
    ASSERT_TRUE(loadLanguageModule(qm));
    EXPECT_EQ(rs(rsid::ApiMarker), rsEnglish(rsid::ApiMarker)); // shown texts still fall back
    // The empty result tells a caller that the module has no marker of its own, which the English
    // fallback of rs hides.
    EXPECT_EQ(rsOfActiveModule(rsid::ApiMarker), "");
    EXPECT_EQ(rsOfActiveModule(65239), "Info");
    EXPECT_EQ(rsOfActiveModule(1), "");
    unloadLanguageModule();
    // With the module gone the English table is the active one again.
    EXPECT_EQ(rsOfActiveModule(65239), "Information");
}

TEST_F(ResourceStringsTest, AnUntranslatedTwinTakesTheTranslationOfItsEnglishText)
{
    // lrelease drops the disambiguation of a text that occurs once in a module, so a module
    // that translates only one of two ids with the same English text gives both the same
    // translation (of the same English word), not English for one of them.
    quortest::ScratchDir dir;
    ASSERT_TRUE(loadLanguageModule(makeModule(dir, "partial", {{65247, "Chyba"}})));
    EXPECT_EQ(rs(65247), "Chyba");
    EXPECT_EQ(rs(65241), "Chyba");
    // Its English text differs from "Error", so the translation of the twin does not reach it.
    EXPECT_EQ(rs(65240), "Warning");
}

TEST_F(ResourceStringsTest, ALaterModuleReplacesTheEarlierAndAFailedLoadKeepsIt)
{
    quortest::ScratchDir dir;
    const QString a = makeModule(dir, "a", {{65239, "A-info"}, {65240, "A-warn"}});
    const QString b = makeModule(dir, "b", {{65239, "B-info"}});
    ASSERT_TRUE(loadLanguageModule(a));
    ASSERT_TRUE(loadLanguageModule(b));
    EXPECT_EQ(rs(65239), "B-info");
    EXPECT_EQ(rs(65240), "Warning"); // nothing of module a is left

    QFile junk(dir.file("junk.qm"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a translation file");
    junk.close();
    QFile regular(dir.file("plain"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();

    const QStringList bad = {
        dir.file("missing.qm"),     // no such file
        dir.file("plain/sub.qm"),   // a path under a regular file
        dir.file("junk.qm"),        // not a module
        dir.file("plain"),          // an empty file
        dir.path(),                 // a folder
        "b.qm",                     // relative: never looked up in the current directory
        "",
    };
    const QString cwd = QDir::currentPath();
    // b.qm really exists in this folder, so a relative name looked up here would load and the
    // check for "b.qm" would fail.
    QDir::setCurrent(dir.path());
    for (const QString &p : bad) {
        // EXPECT lets the loop run to its end, so the current directory is restored below even
        // after a failure.
        EXPECT_FALSE(loadLanguageModule(p)) << p.toStdString();
        EXPECT_EQ(rs(65239), "B-info") << p.toStdString();
    }
    QDir::setCurrent(cwd);
    // Failed loads must leave the reported path alone as well as the texts.
    EXPECT_EQ(languageModulePath(), QFileInfo(b).absoluteFilePath());
}

TEST_F(ResourceStringsTest, AModuleIsReadWithoutInstallingIt)
{
    quortest::ScratchDir dir;
    const QString qm = makeModule(dir, "QuorViewer.de",
                                  {{64175, "Neustart erforderlich."}, {64174, "Hinweis"}});
    // Reads straight from the given file. An id the module lacks falls back to English, and an id
    // outside the table gives an empty text.
    EXPECT_EQ(rsFromModule(qm, 64175), "Neustart erforderlich.");
    EXPECT_EQ(rsFromModule(qm, 64174), "Hinweis");
    EXPECT_EQ(rsFromModule(qm, 65240), "Warning");      // not in the module
    EXPECT_EQ(rsFromModule(qm, 65232), "");             // not in the table
    EXPECT_EQ(rs(64175), rsEnglish(64175));              // nothing was installed
    EXPECT_TRUE(languageModulePath().isEmpty());
    EXPECT_EQ(rsFromModule(dir.file("missing.qm"), 64175), rsEnglish(64175));
    // A bare name is never looked up in the current directory.
    const QString cwd = QDir::currentPath();
    // The module lies in this folder under just that name, so an English answer shows that it was
    // not opened.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(rsFromModule("QuorViewer.de.qm", 64175), rsEnglish(64175));
    QDir::setCurrent(cwd);
}

TEST_F(ResourceStringsTest, ModuleStaysInForceWhenItsFileIsTruncatedOnDisk)
{
    quortest::ScratchDir dir;
    const QString qm = makeModule(dir, "gone", {{65240, "Varování"}});
    ASSERT_TRUE(loadLanguageModule(qm));
    // An update overwriting the file in place must not pull the texts away under the program.
    QFile f(qm);
    // Cuts the existing file to zero bytes instead of putting a new one in its place, so a text
    // read after this cannot come from the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    EXPECT_EQ(rs(65240), QString::fromUtf8("Varování"));
    EXPECT_EQ(rs(65239), "Information");
}

TEST_F(ResourceStringsTest, TemplateHoldsTheWholeTableAndRoundTripsThroughLrelease)
{
    quortest::ScratchDir dir;
    const QString ts = dir.file("quorviewer_template.ts");
    ASSERT_TRUE(writeTsTemplate(ts));

    QFile f(ts);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();

    // Read back as XML: every id once, with its English text unchanged (CRs included).
    QXmlStreamReader r(text);
    // Holds the text of the last <source> until the <comment> with its id arrives, so the check
    // relies on source coming before comment in a message.
    QString source;
    QList<int> seen;
    // atEnd is also true after a parse error, so the loop ends on broken XML and hasError below
    // reports it.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("source"))
            source = r.readElementText();
        else if (r.isStartElement() && r.name() == QLatin1String("comment")) {
            const int id = r.readElementText().toInt();
            seen.append(id);
            EXPECT_EQ(source, rsEnglish(id)) << id;
        }
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    // Compared as lists, so a missing id, a repeated one or a changed order fails.
    EXPECT_EQ(seen, rsIds());

    // A translator fills in every message; the compiled module must then cover every id.
    QString filled = text;
    // The id in the comment becomes the translation: 65239 gets "T65239", and the unfinished mark
    // goes. The texts differ by id, so 65241 and 65247, both "Error" in English, must come back as
    // "T65241" and "T65247".
    filled.replace(QRegularExpression("<comment>(\\d+)</comment>(\\s*)"
                                      "<translation type=\"unfinished\"></translation>"),
                   "<comment>\\1</comment>\\2<translation>T\\1</translation>");
    const QString filledTs = dir.file("filled.ts");
    QFile g(filledTs);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(filled.toUtf8());
    // Closed first so that lrelease finds the complete text.
    g.close();
    const QString qm = dir.file("filled.qm");
    QString log;
    ASSERT_TRUE(runLrelease(filledTs, qm, &log)) << log.toStdString();
    ASSERT_TRUE(loadLanguageModule(qm));
    for (int id : rsIds())
        EXPECT_EQ(rs(id), "T" + QString::number(id)) << id;

    // The untouched template compiles as well (translators start from it).
    ASSERT_TRUE(runLrelease(ts, dir.file("template.qm"), &log)) << log.toStdString();
}

TEST_F(ResourceStringsTest, TemplateCannotBeWrittenUnderARegularFile)
{
    quortest::ScratchDir dir;
    QFile regular(dir.file("file"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    // The path uses a regular file as a folder, so it cannot be created and the function has to
    // report that by returning false.
    EXPECT_FALSE(writeTsTemplate(dir.file("file/template.ts")));
}

TEST_F(ResourceStringsTest, ModuleFoldersAreTheProgramFolderThenTheDataFolders)
{
    quortest::ScratchDir dir;
    const QString cwd = QDir::currentPath();
    const QStringList before = languageModuleDirs();
    // The list is taken once before and once after this change, so a folder derived from the
    // current directory would make the two differ.
    QDir::setCurrent(dir.path());
    const QStringList after = languageModuleDirs();
    // Restored before the first ASSERT, which could leave the test and keep the later ones in the
    // scratch folder.
    QDir::setCurrent(cwd);

    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before, after); // the current directory plays no part
    // Cleaned the same way as the expected list entry, so a doubled or trailing slash does not
    // matter.
    EXPECT_EQ(before.first(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    EXPECT_FALSE(after.contains(QDir::cleanPath(dir.path())));
    // At least one entry has to be the folder where an installation keeps its modules, whatever
    // its prefix is.
    bool installed = false;
    for (const QString &d : before) {
        EXPECT_TRUE(QDir::isAbsolutePath(d)) << d.toStdString();
        installed = installed || d.endsWith("share/quorviewer/translations");
    }
    EXPECT_TRUE(installed);
    // A set drops repeats, so equal sizes mean that no folder is listed twice.
    EXPECT_EQ(before.size(), QSet<QString>(before.begin(), before.end()).size());
}
