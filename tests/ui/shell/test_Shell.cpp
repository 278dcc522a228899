// Splash, about box and main window: pictures, texts, start once, close refused while busy,
// exit through the close, placement kept.
#include "ui/shell/TfNwAbout.h"
#include "ui/shell/TfNwMainForm.h"
#include "ui/shell/TfSplash.h"
#include "ui/viewer/TfrQuorViewer.h"

#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"
#include "TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

TEST(Splash, BuiltInLogoOrTheCustomerLogo)
{
    quortest::ScratchDir dir;
    {
        TfSplash s(dir.path());
        s.lCompany->setText("ACME");
        EXPECT_EQ(s.size(), QSize(395, 195));
        EXPECT_EQ(s.imgLogo->pixmap().size(), QSize(129, 105));
        EXPECT_EQ(s.pStatus->height(), 36);
        s.ShowStatus("Initializing QUOR system");
        EXPECT_EQ(s.lStatus->text(), "Initializing QUOR system");
    }
    QImage logo(50, 40, QImage::Format_RGB32);
    logo.fill(Qt::green);
    ASSERT_TRUE(logo.save(dir.file("logo.bmp"), "BMP"));
    TfSplash s(dir.path());
    EXPECT_EQ(s.imgLogo->pixmap().size(), QSize(50, 40));
    EXPECT_TRUE(s.lCompany->text().isEmpty());
}

TEST(About, VersionsAndCompany)
{
    QuorAppFolders::CompanyName = "VIREO";
    QuorAppFolders::CompanyLongName = "";
    QuorAppFolders::ExeFolder = "";
    {
        TfNwAbout a;
        EXPECT_EQ(a.lApiVersion->text(), "DB API version: 20.2");
        EXPECT_TRUE(a.lVersion->text().startsWith("Program version: "));
        EXPECT_EQ(a.lCompany->text(), "VIREO");
        EXPECT_EQ(a.imgLogo->pixmap().size(), QSize(129, 105));
    }
    QuorAppFolders::CompanyLongName = "Vireo Loggers Ltd.";
    TfNwAbout a;
    EXPECT_EQ(a.lCompany->text(), "Vireo Loggers Ltd.");
}

TEST(MainForm, StartsOnceRefusesCloseWhileBusyAndExitsThroughClose)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));
    std::vector<QString> log;
    {
        TfNwMainForm f(&ini);
        TQuorViewerSession s;
        s.HasDataModule = [] { return true; };
        s.StartViewing = [&] { log.push_back("start"); };
        s.StopViewing = [&] { log.push_back("stop"); };
        s.InsertViewerEvent = [&](const QString &t) { log.push_back(t); };
        s.AlertLogStart = [&] { log.push_back("alert-start"); };
        s.AlertLogQuit = [&] { log.push_back("alert-quit"); };
        f.frQuorViewer->SetSession(s);
        f.OnAttach = [&] { log.push_back("attach"); };
        f.OnDetach = [&] { log.push_back("detach"); };
        f.show();
        drainEvents();
        f.showMinimized();
        f.showNormal();
        drainEvents();
        EXPECT_EQ(log, (std::vector<QString>{"alert-start", "attach", "start", "Quorscope started (user logged in)."}));
        EXPECT_TRUE(f.windowTitle().startsWith("Quorscope  "));
        EXPECT_TRUE(f.windowTitle().endsWith("(DB API version 20.2)"));
        // The window system appends the application's display name, when one was set, to a
        // title that does not end with it: the shown title must name the program once. (An
        // unset display name reads as the application name, renamed here to tell them apart.)
        const QString appName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("quor-shell-test");
        const QString displayName = QGuiApplication::applicationDisplayName();
        const bool displayNameSet = displayName != QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(appName);
        const QString shown = f.windowTitle() + (displayNameSet && !f.windowTitle().endsWith(displayName)
                                                     ? QString::fromUtf8(" \u2014 ") + displayName
                                                     : QString());
        EXPECT_EQ(shown.count("Quorscope"), 1) << shown.toStdString();

        f.frQuorViewer->Busy = true;
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());
        f.frQuorViewer->Busy = false;

        log.clear();
        f.frQuorViewer->mExit->trigger();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(log, (std::vector<QString>{"Quorscope closed (user logged out).", "stop", "detach", "alert-quit"}));
        f.close(); // a second close does not log out again
        EXPECT_EQ(log.size(), 4u);
        f.setGeometry(30, 40, 900, 700);
    }
    EXPECT_EQ(ini.ReadInteger("MainForm", "Status"), 1);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Width"), 900);
    TfNwMainForm again(&ini);
    EXPECT_EQ(again.geometry(), QRect(30, 40, 900, 700));
}
