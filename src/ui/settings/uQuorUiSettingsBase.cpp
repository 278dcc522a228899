/*
 * Runs the checks and the creation of a database for one server type and shows the outcome as a
 * single message. A button click collects the parameters from the controls through GetConnParams
 * and passes them down a chain of tests, which stops at the first failure and leaves that test's
 * text as the message. The chains start with ServerTypeTest because the later tests use DM without
 * a null check. While a chain runs, a panel covers the frame and the wait cursor is on; both are
 * taken away before a message box opens.
 */
#include "ui/settings/uQuorUiSettingsBase.h"

#include "db/uQuorDMBase.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrQuorSettingsBase::TfrQuorSettingsBase(TQuorDMBase *ADM, QWidget *AParent) : QWidget(AParent), DM(ADM)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pEdits = new QWidget(this);
    pEdits->setObjectName("pEdits");
    root->addWidget(pEdits);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bTest = new QPushButton(tr("Test"), this);
    bTest->setObjectName("bTest");
    bCreateDB = new QPushButton(tr("Create database"), this);
    bCreateDB->setObjectName("bCreateDB");
    buttons->addWidget(bCreateDB);
    buttons->addWidget(bTest);
    root->addLayout(buttons);
    root->addStretch(1);
    RunProgress = [this](const QString &ACaption, const TDoProc &ADoProc) {
        return RunWithProgress(ACaption, false, ADoProc, window());
    };
    connect(bTest, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bTestClick(); }); });
    connect(bCreateDB, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bCreateDBClick(); }); });
    // During construction the virtual CreateAvailable resolves to this class's version. A derived
    // class that overrides it sees its own answer applied from the next SetSettingsMode call on,
    // so that call is needed after the frame is complete.
    SetSettingsMode(csmView);
}

TfrQuorSettingsBase::~TfrQuorSettingsBase() = default;

// Starts from the parameters last set, so that values a derived frame has no control for survive a
// round trip. The driver comes from the data module instead and is empty without one. A derived
// frame calls this first and then writes its own controls over the copy.
void TfrQuorSettingsBase::GetConnParams(TConnParams &AParams)
{
    AParams = StoredParams;
    AParams.DriverID = DM ? DM->GetDriverID() : QString();
}

void TfrQuorSettingsBase::SetConnParams(const TConnParams &AParams)
{
    StoredParams = AParams;
    // The parameters may come from a frame of another server type, so their driver must not stick
    // to this one; GetConnParams fills it in from DM.
    StoredParams.DriverID.clear();
}

void TfrQuorSettingsBase::SetSettingsMode(TConnSettingsMode AMode)
{
    SettingsMode = AMode;
    bCreateDB->setVisible(CreateAvailable(AMode));
}

void TfrQuorSettingsBase::showInfo(const QString &AMsg)
{
    uiSeam().information(this, rs(rsid::Information), AMsg);
}

// ---- single tests ----

bool TfrQuorSettingsBase::ServerTypeTest(QString &AMsg) const
{
    AMsg.clear();
    if (DM)
        return true;
    AMsg = rs(rsid::DbNoServerType);
    return false;
}

bool TfrQuorSettingsBase::DbNameTest(const TConnParams &AParams, QString &AMsg) const
{
    AMsg.clear();
    if (!AParams.Database.isEmpty())
        return true;
    AMsg = rs(rsid::DbNameMissing);
    return false;
}

// Needs a non-null DM. Result 3 means rights for viewing alone: it passes with AForInserting false
// and fails with DbViewOnlyRights when it is true, while 4 passes in both cases. An unknown result
// raises rather than being taken for a yes or a no.
bool TfrQuorSettingsBase::DbAccessibilityTest(const TConnParams &AParams, bool AForInserting, QString &AMsg)
{
    AMsg.clear();
    switch (DM->TestDbAccess(AParams)) {
    case 0: AMsg = rs(rsid::DbNoAccess); return false;
    case 1: AMsg = rs(rsid::DbSystemChosen); return false;
    case 2: AMsg = rs(rsid::DbNoRights); return false;
    case 3:
        if (!AForInserting)
            return true;
        AMsg = rs(rsid::DbViewOnlyRights);
        return false;
    case 4: return true;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsBase.DbAccessibilityTest"));
    }
}

bool TfrQuorSettingsBase::VerifyDbIsQuor(const TConnParams &AParams, QString &AMsg)
{
    AMsg.clear();
    switch (DM->VerifyAllObjects(AParams)) {
    case 0: return true;
    // The text holds a %s that takes the version this program works with, so the user can see what
    // the database is measured against.
    case 1: AMsg = rs(rsid::DbOlderVersion).replace(QLatin1String("%s"), TQuorVersioning::GetApiVersionStr()); return false;
    case 2: AMsg = rs(rsid::DbNewerVersion); return false;
    case 3: AMsg = rs(rsid::DbCorrupted); return false;
    case 4: AMsg = rs(rsid::DbOtherProject); return false;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsBase.VerifyDbIsQuor"));
    }
}

bool TfrQuorSettingsBase::EmptyDbTest(const TConnParams &AParams, QString &AMsg)
{
    AMsg.clear();
    if (DM->IsDbEmpty(AParams))
        return true;
    AMsg = rs(rsid::DbNotEmpty);
    return false;
}

// ---- chains ----

bool TfrQuorSettingsBase::ViewerTest(QString &AMsg)
{
    TConnParams p;
    GetConnParams(p);
    // The order matters: the server must answer before a missing database name is reported, and
    // the name must be there before access and objects are checked. On failure AMsg already holds
    // the text of the test that stopped the chain.
    if (!ServerTypeTest(AMsg) || !ConnectionTest(p, AMsg) || !DbNameTest(p, AMsg) ||
        !DbAccessibilityTest(p, false, AMsg) || !VerifyDbIsQuor(p, AMsg))
        return false;
    AMsg = rs(rsid::DbUsableForViewing);
    return true;
}

bool TfrQuorSettingsBase::InserterTest(QString &AMsg)
{
    TConnParams p;
    GetConnParams(p);
    // Differs from ViewerTest in the true passed for AForInserting, which turns view-only rights
    // into a failure.
    if (!ServerTypeTest(AMsg) || !ConnectionTest(p, AMsg) || !DbNameTest(p, AMsg) ||
        !DbAccessibilityTest(p, true, AMsg) || !VerifyDbIsQuor(p, AMsg))
        return false;
    AMsg = rs(rsid::DbUsableForInserting);
    return true;
}

// The part shared by CreatorTest and CreateDatabase: what must hold before it makes sense to ask
// whether the database exists.
bool TfrQuorSettingsBase::CreatorChecks(const TConnParams &AParams, QString &AMsg)
{
    if (!ServerTypeTest(AMsg) || !ConnectionTest(AParams, AMsg) || !DbNameTest(AParams, AMsg))
        return false;
    // Results 0 and 1 let the creation go on; 2 and above refuse it.
    if (DM->HasCreateDbRights(AParams) > 1) {
        AMsg = rs(rsid::DbNoCreateRights);
        return false;
    }
    return true;
}

bool TfrQuorSettingsBase::CreatorTest(QString &AMsg)
{
    TConnParams p;
    GetConnParams(p);
    if (!CreatorChecks(p, AMsg))
        return false;
    // A database that does not exist (2) can be created and ends the test with success. An
    // existing one (0) goes on to the check of its objects below.
    switch (DM->DbExists(p)) {
    case 1: AMsg = rs(rsid::DbIsSystem); return false;
    case 2: AMsg = rs(rsid::DbCanBeCreated); return true;
    case 0: break;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsMySQL.CreatorTest - unknown DBExistsResult"));
    }
    switch (DM->VerifyAllObjects(p)) {
    case 0: AMsg = rs(rsid::DbExistsUsable); return true;
    case 1: AMsg = rs(rsid::DbOlderVersion).replace(QLatin1String("%s"), TQuorVersioning::GetApiVersionStr()); return false;
    case 2: AMsg = rs(rsid::DbNewerVersion); return false;
    case 3: AMsg = rs(rsid::DbCorrupted); return false;
    // Objects that are not this program's may also mean no objects at all. An empty database can
    // still take them, so DbExists 0, then VerifyAllObjects 4, then IsDbEmpty true ends in
    // success.
    case 4:
        if (DM->IsDbEmpty(p)) {
            AMsg = rs(rsid::DbEmptyCanBeCreated);
            return true;
        }
        AMsg = rs(rsid::DbOtherProject);
        return false;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsMySQL.CreatorTest - unknown VerifyDbIsQuorResult"));
    }
}

void TfrQuorSettingsBase::bTestClick()
{
    // The destructor takes the panel and the cursor away also when a test raises.
    TQuorSettingsBusy busy(this);
    QString msg;
    switch (SettingsMode) {
    case csmView: ViewerTest(msg); break;
    case csmInsert: InserterTest(msg); break;
    case csmCreator: CreatorTest(msg); break;
    default:
        throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsBase.bTestClick(Sender: TObject) - Unknown settings mode"));
    }
    // The panel goes before the message box opens, or the box would appear under a wait cursor.
    // The later call from the destructor of busy then finds no panel and does nothing.
    HideProgressPanel();
    showInfo(msg);
}

// ---- creation ----

void TfrQuorSettingsBase::CreateDatabase(QString &AMsg)
{
    AMsg.clear();
    TConnParams p;
    GetConnParams(p);
    // The name goes into the server's own statements: only a plain name is ever sent.
    if (!TQuorDMBase::CheckDbObjectName(DbObjectName(p))) {
        AMsg = rs(rsid::DbBadName);
        return;
    }
    if (!CreatorChecks(p, AMsg))
        return;
    // Three ways lead on to the creation of the objects: a database just made here, or an existing
    // one whose check gave anything but 0. EmptyDbTest below then decides, so that objects are
    // never added to a database that already holds some.
    switch (DM->DbExists(p)) {
    case 2: DM->CreateDb(p); break;
    case 1: AMsg = rs(rsid::DbIsSystem); return;
    case 0:
        if (DM->VerifyAllObjects(p) == 0) {
            AMsg = rs(rsid::DbExistsUsable);
            return;
        }
        break;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsBase.bCreateDBClick - unknown DBExistsResult"));
    }
    if (!EmptyDbTest(p, AMsg))
        return;
    CreateParams = p;
    TQuorDMBase *dm = DM;
    // The work gets its own copy of the parameters and the module pointer, and reads nothing from
    // the frame's controls while it runs.
    const TConnParams params = CreateParams;
    try {
        const bool interrupted = RunProgress(rs(rsid::DbCreating), [dm, params](const TWorkProgressFunc &AProgress) {
            // Adapts the two progress signatures: the module's first argument is dropped, and the
            // answer of AProgress goes back to the module unchanged.
            const TProgressFunc progress = [&AProgress](void *, int APercent, const QString &AText) {
                return AProgress(APercent, AText);
            };
            // True when the user cancelled.
            return dm->CreateDbObjects(params, progress, nullptr);
        });
        AMsg = interrupted ? rs(rsid::InterruptedByUser) : rs(rsid::DbCreated);
    } catch (...) {
        // A failure becomes the message to show, so the caller handles it like the other outcomes.
        AMsg = rs(rsid::Error) + QStringLiteral(": ") + SlotGuard::messageOf(std::current_exception());
    }
}

void TfrQuorSettingsBase::bCreateDBClick()
{
    // The inner block ends the busy state before the message is shown; msg is declared outside it
    // to outlive it.
    QString msg;
    {
        TQuorSettingsBusy busy(this);
        CreateDatabase(msg);
    }
    if (!msg.isEmpty())
        showInfo(msg);
}

// ---- progress panel ----

void TfrQuorSettingsBase::ShowProgressPanel()
{
    // The panel pointer doubles as the busy flag. Qt keeps override cursors on a stack, so a
    // second call must not push another one that HideProgressPanel, which restores one, would
    // leave behind.
    if (ProgressPanel)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressPanel = new QLabel(rs(rsid::DbProcessing), this);
    ProgressPanel->setObjectName("PnlProgressInfo");
    ProgressPanel->setAlignment(Qt::AlignCenter);
    ProgressPanel->setAutoFillBackground(true);
    ProgressPanel->setFrameShape(QFrame::Panel);
    ProgressPanel->setGeometry(rect());
    ProgressPanel->raise();
    ProgressPanel->show();
    // Paints at once, since the tests that follow keep the event loop from delivering a normal
    // paint event.
    ProgressPanel->repaint();
}

void TfrQuorSettingsBase::HideProgressPanel()
{
    if (!ProgressPanel)
        return;
    delete ProgressPanel;
    ProgressPanel = nullptr;
    QApplication::restoreOverrideCursor();
}

void TfrQuorSettingsBase::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The panel is not in the layout, so it has to be sized by hand to keep covering the frame.
    if (ProgressPanel)
        ProgressPanel->setGeometry(rect());
}
