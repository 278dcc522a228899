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

// A language module "<program>_<code>.qm" in AFolder translating the restart notice.
QString makeModule(const QString &AFolder, const QString &ACode, const QString &ACaption, const QString &ANotice)
{
    QString ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n<context>\n<name>Quor</name>\n";
    const auto msg = [&ts](int id, const QString &tr) {
        ts += QString("<message><source>%1</source><comment>%2</comment><translation>%3</translation></message>\n")
                  .arg(rsEnglish(id).toHtmlEscaped(), QString::number(id), tr.toHtmlEscaped());
    };
    msg(rsid::LanguageRestartCaption, ACaption);
    msg(rsid::LanguageRestartNotice, ANotice);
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

    // Back to the built-in language: the choice is removed, the notice is the program's own.
    lang.LangClick(entry(env.menu, ""));
    EXPECT_EQ(readLanguageOverride(env.store), "");
    EXPECT_EQ(seam.boxes.back().text, rsEnglish(rsid::LanguageRestartNotice));
    EXPECT_EQ(checkedCode(env.menu), "<built-in>");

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
