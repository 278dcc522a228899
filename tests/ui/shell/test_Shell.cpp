// Splash, about box and main window: pictures, texts, start once, close refused while busy,
// exit through the close, placement kept.
#include "ui/shell/TfNwAbout.h"
#include "ui/shell/TfNwMainForm.h"
#include "ui/shell/TfSplash.h"
#include "ui/viewer/TfrQuorViewer.h"

#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"
#include "TestEnv.h"
#include "UiPictures.h"
#include "ui/QuorGuiUtils.h"
#include "ui/online/TfrQuorOnlineValues.h"
#include "ui/viewer/TfrQuorChannelTreeForViewer.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QGuiApplication>
#include <QComboBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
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
    // The stored bounds come back, kept inside the screen (the test screen is narrower).
    EXPECT_EQ(again.geometry(), KeepInsideScreen(QRect(30, 40, 900, 700), QGuiApplication::primaryScreen()->availableGeometry()));
}

namespace {

// A viewer frame in service without a database: the steps of viewing recorded, nothing more.
void putInService(TfNwMainForm &AForm)
{
    TQuorViewerSession s;
    s.HasDataModule = [] { return true; };
    s.StartViewing = [] {};
    s.StopViewing = [] {};
    s.InsertViewerEvent = [](const QString &) {};
    s.AlertLogStart = [] {};
    s.AlertLogQuit = [] {};
    AForm.frQuorViewer->SetSession(s);
}

// The room a combo box gives its text, as the style lays it out.
int comboTextRoom(const QComboBox &ACombo)
{
    QStyleOptionComboBox opt;
    opt.initFrom(&ACombo);
    opt.rect = ACombo.rect();
    opt.editable = ACombo.isEditable();
    opt.frame = ACombo.hasFrame();
    return ACombo.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &ACombo).width();
}

} // namespace

TEST(MainForm, AtFirstStartTheWindowFitsItsContentAndTheScreen)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));
    TfNwMainForm f(&ini);  // nothing stored: a first start
    const QSize content = f.sizeHint();
    const QRect avail = f.screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(f.geometry())) << avail.width() << "x" << avail.height();
    EXPECT_EQ(f.geometry(), MainWindowFirstPlacement(QSize(800, 600), content, avail));

    // The rule on screens of several sizes: at least the content and four fifths of the
    // screen, never more than the screen less the window's frame, centred.
    for (const QRect screen : {QRect(0, 0, 1280, 1024), QRect(0, 0, 1920, 1080), QRect(0, 0, 800, 600),
                               QRect(1280, 0, 1024, 768)}) {
        const QRect r = MainWindowFirstPlacement(QSize(800, 600), content, screen);
        EXPECT_TRUE(screen.contains(r));
        EXPECT_EQ(r.center(), screen.center());
        const QSize wanted = content.expandedTo(QSize(800, 600)).expandedTo(QSize(screen.width() * 4 / 5, screen.height() * 4 / 5));
        EXPECT_EQ(r.width(), std::min(wanted.width(), screen.width() - 16)) << screen.width();
        EXPECT_EQ(r.height(), std::min(wanted.height(), screen.height() - 40)) << screen.height();
    }
    // On the screen of the report: larger than the content asks, well inside the screen.
    const QRect onReported = MainWindowFirstPlacement(QSize(800, 600), content, QRect(0, 0, 1280, 1024));
    EXPECT_GE(onReported.width(), std::max(content.width(), 1024));
    EXPECT_GE(onReported.height(), std::max(content.height(), 819));
}

TEST(MainForm, AtItsFirstStartSizeNoTextIsCut)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));
    TfNwMainForm f(&ini);
    putInService(f);
    // At the size of a first start on this screen, however small it is.
    f.show();
    drainEvents();
    drainEvents();
    TfrQuorViewer &v = *f.frQuorViewer;
    ASSERT_TRUE(v.pAll->isVisible());
    uipics::savePictureOf(f, "main_window_first_start");

    // The tree's order list shows its longest item whole.
    QComboBox &order = *v.frChannelTree->cbTreeOrder;
    for (int i = 0; i < order.count(); ++i)
        EXPECT_LE(order.fontMetrics().horizontalAdvance(order.itemText(i)), comboTextRoom(order))
            << order.itemText(i).toStdString();
    uipics::savePictureOf(*v.frChannelTree, "channel_tree_order_at_first_start");

    // The status panels of both pages show their texts whole.
    v.frOnlineValues->ShowRefreshAge(nullptr, 86400);
    for (QWidget *page : {static_cast<QWidget *>(v.tsHistoryData), static_cast<QWidget *>(v.tsOnlineData)}) {
        v.pgViewerData->setCurrentWidget(page);
        drainEvents();
        for (QStatusBar *bar : page->findChildren<QStatusBar *>())
            for (QLabel *l : bar->findChildren<QLabel *>()) {
                if (!l->isVisible() || l->text().isEmpty())
                    continue;
                // Trailing blanks of a text draw nothing.
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text().trimmed()), l->contentsRect().width())
                    << l->text().toStdString();
            }
    }
    uipics::savePictureOf(f, "main_window_online_page");
}

TEST(MainForm, TheSplitterDivisionComesBackAtTheNextStart)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));
    QList<int> chosen;
    {
        TfNwMainForm f(&ini);
        putInService(f);
        f.show();
        drainEvents();
        QSplitter &s = *f.frQuorViewer->splMain;
        const int total = s.sizes().value(0) + s.sizes().value(1);
        s.setSizes({total / 2, total - total / 2});
        drainEvents();
        chosen = s.sizes();
        ASSERT_NE(chosen.value(0), 0);
    }
    // Twice: what is restored is also what is stored again.
    for (int start = 0; start < 2; ++start) {
        TfNwMainForm again(&ini);
        putInService(again);
        again.show();
        drainEvents();
        EXPECT_EQ(again.frQuorViewer->splMain->sizes(), chosen) << "start " << start;
    }
    // A stored text that is not a division leaves the splitter's own.
    ini.WriteString("MainForm", "Splitter", "wide,narrow");
    TfNwMainForm other(&ini);
    putInService(other);
    other.show();
    drainEvents();
    EXPECT_GT(other.frQuorViewer->splMain->sizes().value(1), 0);
}
