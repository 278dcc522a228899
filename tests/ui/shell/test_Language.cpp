// The language menu over language modules compiled for the test: captions in each language's
// own name, one entry per language, the built-in language, the stored choice and the restart
// notice in the chosen language.
#include "ui/shell/uLang.h"

#include "TestEnv.h"
#include "platform/AppRegIni.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString lreleasePath()
{
    const QString qtBin = QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease";
    if (QFileInfo(qtBin).isExecutable())
        return qtBin;
    const QString p = QStandardPaths::findExecutable("lrelease-qt6");
    return p.isEmpty() ? QStringLiteral("/usr/lib/qt6/bin/lrelease") : p;
}

// A language module "<program>_<code>.qm" in AFolder translating the restart notice, with
// this build's API marker unless another one (a null text: none at all) is given.
QString makeModule(const QString &AFolder, const QString &ACode, const QString &ACaption, const QString &ANotice,
                   const QString &AMarker = rsEnglish(rsid::ApiMarker))
{
    QString ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n<context>\n<name>Quor</name>\n";
    const auto msg = [&ts](int id, const QString &tr) {
        ts += QString("<message><source>%1</source><comment>%2</comment><translation>%3</translation></message>\n")
                  .arg(rsEnglish(id).toHtmlEscaped(), QString::number(id), tr.toHtmlEscaped());
    };
    msg(rsid::LanguageRestartCaption, ACaption);
    msg(rsid::LanguageRestartNotice, ANotice);
    if (!AMarker.isNull())
        msg(rsid::ApiMarker, AMarker);
    ts += "</context>\n</TS>\n";
    const QString base = AFolder + "/" + QFileInfo(languageModuleFileName(ACode)).completeBaseName();
    QFile f(base + ".ts");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ts.toUtf8());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(lreleasePath(), {base + ".ts", "-qm", base + ".qm"});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_TRUE(QFile::exists(base + ".qm")) << p.readAll().toStdString();
    QFile::remove(base + ".ts");
    return base + ".qm";
}

QStringList captions(const QMenu &AMenu)
{
    QStringList l;
    for (QAction *a : AMenu.actions())
        if (!a->isSeparator())
            l << a->text();
    return l;
}

QAction *entry(const QMenu &AMenu, const QString &ACode)
{
    for (QAction *a : AMenu.actions())
        if (!a->isSeparator() && a->data().toString() == ACode)
            return a;
    return nullptr;
}

QString checkedCode(const QMenu &AMenu)
{
    for (QAction *a : AMenu.actions())
        if (a->isChecked())
            return a->data().toString().isEmpty() ? QStringLiteral("<built-in>") : a->data().toString();
    return {};
}

struct LangEnv {
    quortest::ScratchDir dir;
    QString first = dir.file("exe");
    QString second = dir.file("share");
    AppRegIni store{dir.file("settings.ini")};
    QMenu menu;
    LangEnv()
    {
        QDir().mkpath(first);
        QDir().mkpath(second);
    }
};

} // namespace

TEST(LanguageMenu, NoModulesLeavesOnlyTheBuiltInLanguage)
{
    LangEnv env;
    TLang lang(&env.menu, &env.store, {env.first, env.second});
    EXPECT_EQ(captions(env.menu), QStringList({"English (built-in)"}));
    EXPECT_EQ(checkedCode(env.menu), "<built-in>");
}

TEST(LanguageMenu, ListsEachLanguageOnceAndStoresTheChoice)
{
    LangEnv env;
    const QString cs = makeModule(env.first, "cs", QString::fromUtf8("Informace"),
                                  QString::fromUtf8("Změna jazyka se projeví po restartu aplikace."));
    makeModule(env.first, "de", "Information", "Starten Sie das Programm neu.");
    makeModule(env.second, "de", "Info", "Zweite Kopie");  // the same language again
    QFile junk(env.first + "/" + QFileInfo(languageModuleFileName("de")).completeBaseName() + "x.qm");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.close();
    QFile other(env.first + "/other_fr.qm");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    TLang lang(&env.menu, &env.store, {env.first, env.second});
    EXPECT_EQ(captions(env.menu), QStringList({"English (built-in)", QString::fromUtf8("Čeština"), "Deutsch"}));

    ScriptedUiSeam seam;
    lang.LangClick(entry(env.menu, "cs"));
    EXPECT_EQ(readLanguageOverride(AppRegIni(env.dir.file("settings.ini"))), "cs");
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Informace");
    EXPECT_EQ(seam.boxes[0].text, QString::fromUtf8("Změna jazyka se projeví po restartu aplikace."));
    EXPECT_EQ(checkedCode(env.menu), "cs");
    // The running program keeps its language.
    EXPECT_EQ(rs(rsid::LanguageRestartNotice), rsEnglish(rsid::LanguageRestartNotice));

    // The module of the first folder speaks for its language.
    lang.LangClick(entry(env.menu, "de"));
    EXPECT_EQ(seam.boxes.back().text, "Starten Sie das Programm neu.");

    // Back to the built-in language from a run in German: the choice is removed, the notice
    // is the program's own.
    lang.InUse = "de";
    lang.LangClick(entry(env.menu, ""));
    EXPECT_EQ(readLanguageOverride(env.store), "");
    EXPECT_EQ(seam.boxes.back().text, rsEnglish(rsid::LanguageRestartNotice));
    EXPECT_EQ(checkedCode(env.menu), "<built-in>");
    lang.InUse.clear();

    // A module deleted after the menu was built: its entry changes nothing.
    QAction *czech = entry(env.menu, "cs");
    ASSERT_TRUE(QFile::remove(cs));
    const size_t boxes = seam.boxes.size();
    lang.LangClick(czech);
    EXPECT_EQ(seam.boxes.size(), boxes);
    EXPECT_EQ(readLanguageOverride(env.store), "");
    EXPECT_EQ(captions(env.menu), QStringList({"English (built-in)", "Deutsch"}));
}

TEST(LanguageMenu, TheChoiceBelongsToOneExecutablePath)
{
    LangEnv env;
    writeLanguageOverride(env.store, "de", "/opt/a/quorviewer");
    EXPECT_EQ(readLanguageOverride(env.store, "/opt/b/quorviewer"), "");
    EXPECT_EQ(readLanguageOverride(env.store, "/opt/a/quorviewer"), "de");
    // A module that cannot be read leaves the program's own text.
    EXPECT_EQ(TLang::LoadModuleText(env.dir.file("missing.qm"), rsid::LanguageRestartNotice),
              rsEnglish(rsid::LanguageRestartNotice));
}

TEST(LanguageMenu, OnlyModulesMadeForThisBuildAreOffered)
{
    LangEnv env;
    const QString english = rsEnglish(rsid::ApiMarker);
    ASSERT_TRUE(english.endsWith("DBAPI=20.2"));
    makeModule(env.first, "de", "Information", "Neu starten.");
    const struct {
        const char *code;
        QString marker;
    } refused[] = {
        {"cs", english.left(english.size() - 4) + "20.3"},   // another API version
        {"fr", english.left(english.size() - 4) + "20.21"},  // not this version, only its prefix
        {"it", QString()},                                   // no marker of its own
    };
    for (const auto &r : refused)
        makeModule(env.first, r.code, "Info", "Restart", r.marker);
    // Not a module at all, under a module's name.
    QFile junk(env.first + "/" + languageModuleFileName("pl"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a module");
    junk.close();

    TLang lang(&env.menu, &env.store, {env.first, env.second});
    EXPECT_EQ(lang.ModuleCodes(), QStringList({"de"}));
    EXPECT_EQ(captions(env.menu), QStringList({"English (built-in)", "Deutsch"}));

    // A usable module replaced by an unusable one after the menu was built: its entry
    // stores nothing and asks for no restart.
    QAction *german = entry(env.menu, "de");
    ASSERT_NE(german, nullptr);
    makeModule(env.first, "de", "Information", "Neu starten.", QString());
    ScriptedUiSeam seam;
    lang.LangClick(german);
    EXPECT_TRUE(seam.boxes.empty());
    EXPECT_EQ(readLanguageOverride(env.store), "");
    EXPECT_EQ(captions(env.menu), QStringList({"English (built-in)"}));
}

TEST(LanguageMenu, ChoosingTheLanguageInUseAsksForNoRestart)
{
    LangEnv env;
    makeModule(env.first, "de", "Information", "Neu starten.");
    TLang lang(&env.menu, &env.store, {env.first, env.second});
    ASSERT_EQ(lang.InUse, "");  // no module loaded in this test
    ScriptedUiSeam seam;
    // Table: the language this run uses, the entry chosen, whether a restart notice follows.
    const struct {
        const char *inUse;
        const char *chosen;
        bool notice;
    } cases[] = {
        {"", "", false},      // built-in while running built-in
        {"de", "de", false},  // German while running German
        {"", "de", true},
        {"de", "", true},
    };
    for (const auto &c : cases) {
        writeLanguageOverride(env.store, "de");  // a pending choice of before, to be replaced
        lang.InUse = c.inUse;
        const size_t before = seam.boxes.size();
        lang.LangClick(entry(env.menu, c.chosen));
        EXPECT_EQ(seam.boxes.size() - before, c.notice ? 1u : 0u) << c.inUse << " -> " << c.chosen;
        EXPECT_EQ(readLanguageOverride(env.store), c.chosen);
        EXPECT_EQ(checkedCode(env.menu), *c.chosen ? QString(c.chosen) : QString("<built-in>"));
    }
}
