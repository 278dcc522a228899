#pragma once
// The language submenu: one entry per language module found in the program's module folders
// that was made for this build (captioned with the language's own name), plus the built-in
// language. A choice is stored for this executable and takes effect at the next start; the
// notice about the restart is shown in the chosen language, and only when the choice differs
// from the language the program runs in.
#include <QObject>
#include <QStringList>

class AppRegIni;
class QAction;
class QMenu;

class TLang : public QObject {
    Q_OBJECT
public:
    // AStore: the program's settings store when null; AFolders: the program's module folders
    // when empty.
    explicit TLang(QMenu *AMenu, AppRegIni *AStore = nullptr, const QStringList &AFolders = {},
                   QObject *AParent = nullptr);

    // The module folders searched, in order, and the modules' base name ("<program>").
    QStringList Folders;
    QString BaseName;
    // The code of the language this run uses ("" the built-in one); from the loaded module.
    QString InUse;

    void BuildMenu(QMenu *AMenu);
    void LangClick(QAction *AEntry);
    // The language codes with a usable module, each once, in code order.
    QStringList ModuleCodes() const;
    // A resource text from a module, the program's own when the module cannot be read.
    static QString LoadModuleText(const QString &AModuleFile, int AId);
    // The language's own name, first letter capitalised; the code when the system has none.
    static QString NativeName(const QString &ACode);

private:
    AppRegIni *m_store = nullptr;
    QMenu *m_menu = nullptr;
};
