/*
 * Frames the viewer as the program's main window and drives its life cycle. The first show event
 * queues FormShow, which starts the alert log, attaches through OnAttach and then logs in; the
 * first close that is not refused undoes these steps in reverse. Placement and splitter sizes are
 * loaded in the constructor and saved in the destructor, both only when a settings store was
 * given.
 */
#include "ui/shell/TfNwMainForm.h"

#include "db/uQuorDBKernel.h"
#include "model/QuorUtils.h"
#include "model/QuorVersioning.h"
#include "platform/AppRegIni.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "ui/QuorGuiUtils.h"
#include "ui/shell/TfNwAbout.h"
#include "ui/viewer/TfrQuorViewer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TfNwMainForm::TfNwMainForm(AppRegIni *AIni, QWidget *AParent) : QWidget(AParent, Qt::Window), m_ini(AIni)
{
    setObjectName("fNwMainForm");
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    frQuorViewer = new TfrQuorViewer(this);
    l->addWidget(frQuorViewer);
    frQuorViewer->mProgram->menuAction()->setVisible(true);
    frQuorViewer->mHelp->menuAction()->setVisible(true);

    // Without a stored placement: room for the content and the data, within the screen.
    if (QScreen *s = QGuiApplication::primaryScreen())
        setGeometry(MainWindowFirstPlacement(QSize(800, 600), sizeHint(), s->availableGeometry()));
    else
        resize(QSize(800, 600).expandedTo(sizeHint()));
    // The stored placement is applied after the default one, so the default remains wherever
    // nothing is stored.
    if (m_ini) {
        LoadFormPlacement(this, QStringLiteral("MainForm"), *m_ini);
        LoadSplitterSizes();
    }
    frQuorViewer->OnAbout = [this] { ShowAbout(); };
}

TfNwMainForm::~TfNwMainForm()
{
    // The viewer is a child widget and is deleted only after this body, so its splitter can still
    // be read. The store is not owned and must outlive the window.
    if (m_ini) {
        SaveFormPlacement(this, QStringLiteral("MainForm"), *m_ini);
        SaveSplitterSizes();
    }
}

namespace {
const QString kSplitter = QStringLiteral("Splitter");
} // namespace

void TfNwMainForm::SaveSplitterSizes()
{
    QStringList sizes;
    // The sizes are stored as a comma list in pane order, such as "220,780" for two panes.
    for (int w : frQuorViewer->splMain->sizes())
        sizes << QString::number(w);
    m_ini->WriteString(QStringLiteral("MainForm"), kSplitter, sizes.join(u','));
}

void TfNwMainForm::LoadSplitterSizes()
{
    const QStringList parts = m_ini->ReadString(QStringLiteral("MainForm"), kSplitter).split(u',');
    QList<int> sizes;
    for (const QString &p : parts) {
        bool ok = false;
        const int w = p.toInt(&ok);
        if (!ok || w < 0)
            return;  // nothing stored, or not ours: the splitter keeps its own division
        sizes << w;
    }
    // A list with a different number of panes does not fit this splitter and is ignored.
    if (sizes.size() == frQuorViewer->splMain->count())
        frQuorViewer->splMain->setSizes(sizes);
}

QString TfNwMainForm::AppTitle(const QString &ATitle)
{
    QString text;
    TQuorMisc::SetAppTitle(ATitle, text);
    return text;
}

void TfNwMainForm::ShowAbout()
{
    TfNwAbout dlg(this);
    dlg.exec();
}

void TfNwMainForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // A restore from minimised shows the window again: viewing starts only once.
    if (m_shown)
        return;
    // The flag is set before the start is queued, so a second show event cannot queue another.
    m_shown = true;
    // After the window is on screen, so that the log-in dialog has it as its owner.
    QTimer::singleShot(0, this, [this] { SlotGuard::run([this] { FormShow(); }); });
}

void TfNwMainForm::FormShow()
{
    setWindowTitle(AppTitle(rs(rsid::QuorscopeTitle)));
    frQuorViewer->AlertLogStart();
    // The alert log is already running here, and the log-in below comes after the kernel is
    // attached.
    if (OnAttach)
        OnAttach();
    frQuorViewer->LogInAndStart();
}

void TfNwMainForm::closeEvent(QCloseEvent *AEvent)
{
    // While the viewer is busy the close is refused and nothing is torn down; the user has to
    // close again later.
    if (frQuorViewer->Busy) {
        AEvent->ignore();
        return;
    }
    if (!m_closed) {
        // Set before the log-out, so that another close event arriving during it does not repeat
        // the teardown.
        m_closed = true;
        SlotGuard::run([this] {
            frQuorViewer->LogOut();
            if (OnDetach)
                OnDetach();
            frQuorViewer->AlertLogQuit();
        });
    }
    AEvent->accept();
}
