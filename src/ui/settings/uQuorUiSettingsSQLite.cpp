/*
 * Edits the connection of a file database, which travels in the general TConnParams with the
 * folder in Server and the file name in Database. SetConnParams puts both into the edits and
 * GetConnParams reads them back trimmed, each after the base class has done its part. The two
 * browse buttons write their choice into the same edits, so typed and chosen values take one path.
 * ConnectionTest passes the parameters it is given to the data module and turns the result code
 * into a message.
 */
#include "ui/settings/uQuorUiSettingsSQLite.h"

#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/settings/uQuorUiSettingsMSSQL.h"

#include "db/uQuorDMBase.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TfrQuorSettingsSQLite::TfrQuorSettingsSQLite(TQuorDMBase *ADM, QWidget *AParent) : TfrQuorSettingsBase(ADM, AParent)
{
    setObjectName("frQuorSettingsSQLite");
    auto *g = new QGridLayout(pEdits);
    lFolder = new QLabel(tr("Folder:"), pEdits);
    lDatabase = new QLabel(tr("Database file:"), pEdits);
    eFolder = new QLineEdit(pEdits);
    eFolder->setObjectName("eFolder");
    eFolder->setMinimumWidth(240);
    sbFolder = new QToolButton(pEdits);
    sbFolder->setObjectName("sbFolder");
    sbFolder->setText(QStringLiteral("..."));
    sbFolder->setToolTip(tr("Choose the folder of the database file"));
    cbDatabase = new TQuorDropDownCombo(pEdits);
    cbDatabase->setObjectName("cbDatabase");
    cbDatabase->setEditable(true);
    sbDatabaseFile = new QToolButton(pEdits);
    sbDatabaseFile->setObjectName("sbDatabaseFile");
    sbDatabaseFile->setText(QStringLiteral("..."));
    sbDatabaseFile->setToolTip(tr("Choose the database file"));
    g->addWidget(lFolder, 0, 0);
    g->addWidget(eFolder, 0, 1);
    g->addWidget(sbFolder, 0, 2);
    g->addWidget(lDatabase, 1, 0);
    g->addWidget(cbDatabase, 1, 1);
    g->addWidget(sbDatabaseFile, 1, 2);
    // The list is filled when it is about to open, not here, because the folder can still change
    // until then.
    cbDatabase->OnDropDown = [this] { QuorFillDatabaseList(*this, *cbDatabase); };
    connect(sbFolder, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbFolderClick(); }); });
    connect(sbDatabaseFile, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbDatabaseFileClick(); }); });
    // activated comes only from a choice the user makes in the list; setEditText from
    // SetConnParams or the file dialog does not raise it.
    connect(cbDatabase, qOverload<int>(&QComboBox::activated), this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TfrQuorSettingsSQLite::GetConnParams(TConnParams &AParams)
{
    TfrQuorSettingsBase::GetConnParams(AParams);
    AParams.Server = eFolder->text().trimmed();
    // The combo is editable, so currentText is what stands in the edit, even for a new file that
    // the list does not hold.
    AParams.Database = cbDatabase->currentText().trimmed();
    // User and password mean nothing to a file; they stay as given, for the server types.
}

void TfrQuorSettingsSQLite::SetConnParams(const TConnParams &AParams)
{
    TfrQuorSettingsBase::SetConnParams(AParams);
    QString folder = AParams.Server;
    QString file = AParams.Database;
    // A full path in the database field is shown as its folder and its name.
    if (!file.isEmpty() && QFileInfo(file).isAbsolute() && folder.isEmpty()) {
        // With an empty folder, "/data/plant.sqlite" becomes "/data" and "plant.sqlite". The
        // folder must be taken first, since the next line overwrites the path it comes from. If a
        // folder was given, both values are shown unchanged.
        folder = QFileInfo(file).absolutePath();
        file = QFileInfo(file).fileName();
    }
    eFolder->setText(folder);
    cbDatabase->setEditText(file);
}

bool TfrQuorSettingsSQLite::ConnectionTest(const TConnParams &AParams, QString &AMsg)
{
    AMsg.clear();
    // Zero means usable and leaves AMsg empty; 1 to 3 each set a message for the user. A code
    // outside this range is a programming error and raises EQuorApp, so a new code in TestServer
    // needs its case here.
    switch (DM->TestServer(AParams)) {
    case 0: return true;
    case 1: AMsg = tr("Older SQLite library versions then 3.35 are not supported."); return false;
    case 2: AMsg = tr("The database folder cannot be used."); return false;
    case 3: AMsg = tr("The database folder doesn't exist."); return false;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsSQLite.ConnectionTest"));
    }
}

QString TfrQuorSettingsSQLite::DbObjectName(const TConnParams &AParams) const
{
    // Only the last suffix is cut: "plant_1.sqlite" gives "plant_1", while "plant.v2.sqlite" gives
    // "plant.v2".
    return QFileInfo(AParams.Database).completeBaseName();
}

void TfrQuorSettingsSQLite::sbFolderClick()
{
    const QString dir = uiSeam().existingDirectory(this, tr("Database folder"), eFolder->text());
    // An empty result means no folder was chosen; the edit then keeps its text.
    if (!dir.isEmpty())
        eFolder->setText(QDir::toNativeSeparators(dir));
}

void TfrQuorSettingsSQLite::sbDatabaseFileClick()
{
    const QString start = eFolder->text().isEmpty() ? QDir::homePath() : eFolder->text();
    // An existing file or the name of a new one: creating it is the "Create database" button's.
    const QString file = uiSeam().saveFileName(this, tr("Database file"), start,
                                               tr("Database files (*.sqlite *.db);;All files (*)"),
                                               QStringLiteral("sqlite"), false);
    if (file.isEmpty())
        return;
    const QFileInfo fi(file);
    // The chosen path is split over both edits, replacing an earlier folder too, so that the pair
    // always names one file.
    eFolder->setText(QDir::toNativeSeparators(fi.absolutePath()));
    cbDatabase->setEditText(fi.fileName());
}
