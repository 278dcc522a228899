#include "QuorStartup.h"
#include "QuorTermSignal.h"

#include "db/uQuorDBKernel.h"
#include "db/mssql/uQuorDMMSSQLEnum.h"
#include "graph/window/QuorViewerChartLink.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "platform/AppRegIni.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/QuorDbUiHooks.h"
#include "ui/QuorHintPause.h"
#include "ui/shell/TfNwMainForm.h"
#include "ui/shell/TfSplash.h"
#include "ui/viewer/TfrQuorViewer.h"
#include "ui/settings/uQuorUiSettingsMSSQL.h"

#include <QLabel>
#include <QTimer>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace QuorStartup {

namespace {
QString errorCaption()
{
    const QString c = rs(rsid::Error);
    return c.isEmpty() ? QStringLiteral("Error") : c;
}
} // namespace

void InitApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("VireoLoggers"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorscope"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUOR_VERSION));
    // Cancelling a data selection unwinds as an exception that is never shown.
    SlotGuard::setSilentFilter(
        [](const std::exception &e) { return dynamic_cast<const EAbort *>(&e) != nullptr; });
}

void LoadChosenLanguage()
{
    // Read before the settings store of the run exists: the choice must be in force before
    // the message table is checked and before any text is shown.
    AppRegIni store;
    const QString code = readLanguageOverride(store);
    if (code.isEmpty())
        return;
    const QString module = findLanguageModule(code, languageModuleDirs());
    QString failure = module.isEmpty()
        ? QCoreApplication::translate("QuorStartup", "The language module is missing.")
        : LanguageModuleFailure(module);
    if (failure.isEmpty() && !loadLanguageModule(module))
        failure = QCoreApplication::translate("QuorStartup", "The language module cannot be read.");
    if (failure.isEmpty())
        return;
    // A choice that cannot serve would stop or cripple every start: this run uses the
    // built-in language and the choice is dropped, so that the user can simply choose again.
    writeLanguageOverride(store, QString());
    store.UpdateFile();
    qWarning().noquote() << "Language module" << code << "not loaded:" << failure;
    uiSeam().warning(nullptr, rs(rsid::Warning),
                     QCoreApplication::translate("QuorStartup",
                                                 "The chosen language (%1) cannot be used: %2\n"
                                                 "The built-in language is used instead; the choice "
                                                 "was cleared.")
                         .arg(code, failure));
}

bool CheckMessageTable()
{
    return VerifyApiVersion();
}

std::unique_ptr<QLockFile> CreateInstanceMarker()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    auto marker = std::make_unique<QLockFile>(withTrailingSlash(dir) + QLatin1String(InstanceName) +
                                              QStringLiteral(".lock"));
    marker->setStaleLockTime(0);
    (void)marker->tryLock(0);
    return marker;
}

bool SetUpFolders()
{
    try {
        QuorAppFolders::SetAppFolders();
        return true;
    } catch (const std::exception &e) {
        uiSeam().error(nullptr, errorCaption(), QString::fromUtf8(e.what()));
        return false;
    }
}

int RunViewer(QApplication &app)
{
    int rc = 0;
    {
        TfSplash splash(QuorAppFolders::ExeFolder);
        splash.lDescription->setText(QuorAppFolders::AppDescription);
        splash.lDeviceFamilies->clear();
        splash.lCompany->setText(QuorAppFolders::CompanyLongName);
        splash.lStatus->clear();
        splash.show();
        splash.ShowStatus(rs(rsid::SplashInitializing));
        // The data module's own wait cursor, busy indication and error box.
        quordbui::Install();
        // Reads the connection parameters and connects while the splash is visible.
        CreateDBKernel(true, true);
    }
    TfNwMainForm mainForm(QuorAppFolders::AppRegIni.get());
    InstallViewerCharts(*mainForm.frQuorViewer);
    // The connection dialog's server list: configured servers and the answers of the SQL Server
    // Browser on the local network (set here, so that tests never send the broadcast).
    TfrQuorSettingsMSSQL::ServerListProvider = [](TQuorDMBase *) { return quorsqlenum::enumServers(); };
    mainForm.OnAttach = [&mainForm] { mainForm.frQuorViewer->AttachDBKernel(QuorDBKernel); };
    mainForm.OnDetach = [&mainForm] { mainForm.frQuorViewer->AttachDBKernel(nullptr); };
    QuorHintPause::Install(6000);
    mainForm.show();
    // A shutdown's SIGTERM ends the run as the menu's Exit does.
    QuorTermSignal term([&mainForm] { return mainForm.close(); });
    // Smoke runs (tests, scripts) ask the program to close itself once viewing has started,
    // through the same close as a user's.
    if (qEnvironmentVariableIsSet("QUOR_EXIT_AFTER_START"))
        QTimer::singleShot(0, &mainForm, [&mainForm] { QTimer::singleShot(0, &mainForm, [&mainForm] { mainForm.close(); }); });
    rc = app.exec();
    return rc;
}

void Finish()
{
    // The data module goes with the database kernel, after every window is gone.
    FreeDBKernel();
    quordbui::Remove();
    QuorAppFolders::FreeAppFolders();
}

} // namespace QuorStartup
