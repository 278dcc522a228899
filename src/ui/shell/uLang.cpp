#include "ui/shell/uLang.h"

#include "model/QuorAppFolders.h"
#include "model/QuorVersioning.h"
#include "platform/AppRegIni.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>

TLang::TLang(QMenu *AMenu, AppRegIni *AStore, const QStringList &AFolders, QObject *AParent)
    : QObject(AParent), Folders(AFolders.isEmpty() ? languageModuleDirs() : AFolders),
      m_store(AStore ? AStore : QuorAppFolders::AppRegIni.get())
{
    const QString sample = languageModuleFileName(QStringLiteral("en"));
    BaseName = sample.left(sample.size() - int(QStringLiteral("_en.qm").size()));
    const QString loaded = QFileInfo(languageModulePath()).completeBaseName();
    if (loaded.startsWith(BaseName + u'_'))
        InUse = loaded.mid(BaseName.size() + 1);
    if (AMenu)
        BuildMenu(AMenu);
}

QString TLang::NativeName(const QString &ACode)
{
    const QLocale locale(ACode);
    QString name = locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
    if (name.isEmpty())
        return ACode;
    name[0] = name[0].toUpper();
    return name;
}

QString TLang::LoadModuleText(const QString &AModuleFile, int AId)
{
    return rsFromModule(AModuleFile, AId);
}

QStringList TLang::ModuleCodes() const
{
    QStringList codes;
    const QString prefix = BaseName + u'_';
    for (const QString &folder : Folders) {
        const QStringList files = QDir(folder).entryList({prefix + QStringLiteral("*.qm")}, QDir::Files);
        for (const QString &f : files) {
            const QString code = f.mid(prefix.size(), f.size() - prefix.size() - 3);
            // Only files named after a language the system knows are language modules.
            const QLocale::Language language = QLocale(code).language();
            if (!isValidLanguageCode(code) || language == QLocale::C || language == QLocale::AnyLanguage ||
                codes.contains(code, Qt::CaseInsensitive))
                continue;
            // A module the start-up check would refuse is not offered: once chosen it could
            // not be used. The copy the program would load is the one judged.
            if (LanguageModuleFailure(findLanguageModule(code, Folders)).isEmpty())
                codes << code;
        }
    }
    std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return codes;
}

void TLang::BuildMenu(QMenu *AMenu)
{
    m_menu = AMenu;
    AMenu->clear();
    auto *group = new QActionGroup(AMenu);
    group->setExclusive(true);
    const QString current = m_store ? readLanguageOverride(*m_store) : QString();
    auto add = [&](const QString &ACaption, const QString &ACode) {
        QAction *a = AMenu->addAction(ACaption);
        a->setData(ACode);
        a->setCheckable(true);
        a->setChecked(ACode.compare(current, Qt::CaseInsensitive) == 0);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { SlotGuard::run([this, a] { LangClick(a); }); });
    };
    add(tr("English (built-in)"), QString());
    AMenu->addSeparator();
    for (const QString &code : ModuleCodes())
        add(NativeName(code), code);
}

void TLang::LangClick(QAction *AEntry)
{
    if (!AEntry || !m_store)
        return;
    const QString code = AEntry->data().toString();
    QString module;
    if (!code.isEmpty()) {
        module = findLanguageModule(code, Folders);
        // A module removed or replaced by an unusable one since the menu was built: nothing
        // to switch to.
        if (module.isEmpty() || !LanguageModuleFailure(module).isEmpty()) {
            if (m_menu)
                BuildMenu(m_menu);
            return;
        }
    }
    writeLanguageOverride(*m_store, code);
    m_store->UpdateFile();
    if (code.compare(InUse, Qt::CaseInsensitive) == 0) {
        // The language of this run: nothing changes at the next start, so no restart is due
        // (a choice made before and not yet in force is undone by the write above).
        if (m_menu)
            BuildMenu(m_menu);
        return;
    }
    const QString caption = module.isEmpty() ? rsEnglish(rsid::LanguageRestartCaption)
                                             : LoadModuleText(module, rsid::LanguageRestartCaption);
    const QString text = module.isEmpty() ? rsEnglish(rsid::LanguageRestartNotice)
                                          : LoadModuleText(module, rsid::LanguageRestartNotice);
    // The box belongs to the window of the menu, not to the menu's own popup.
    QWidget *owner = m_menu;
    while (owner && qobject_cast<QMenu *>(owner))
        owner = owner->parentWidget();
    if (owner)
        owner = owner->window();
    if (m_menu)
        BuildMenu(m_menu);
    uiSeam().information(owner, caption, text);
}
