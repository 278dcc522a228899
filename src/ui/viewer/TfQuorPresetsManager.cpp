/*
 * Works on two preset lists: the caller's Presets, whose changes are also stored in the registry,
 * and the window's own InOutPresets. ImportOpen decides what the second list means: presets
 * collected for export while it is false, the content of an opened file while it is true. The
 * handlers of the shared buttons branch on it. The selection lives in each list's CurrentPreset,
 * which the list widgets update on a row change. After changing a list, a handler calls
 * RefreshControls, which rebuilds both widgets and sets the buttons to match.
 */
#include "ui/viewer/TfQuorPresetsManager.h"

#include "ui/QuorUiImages.h"

#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChanPresetList.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/viewer/QuorChpFile.h"
#include "ui/viewer/TfQuorPresetsManagerHelp.h"
#include "ui/viewer/TfQuorSaveChansPreset.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString withName(int AId, const QString &AName)
{
    // A plain replace rather than arg(), because the resource texts mark the place with "%s".
    // Inserted text is not searched again, so a name that itself contains "%s" stays as it is.
    QString s = rs(AId);
    return s.replace(QLatin1String("%s"), AName);
}

QToolButton *makeButton(QWidget *AParent, const char *AName, const QString &AHint, QStyle::StandardPixmap AIcon)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setIcon(QApplication::style()->standardIcon(AIcon));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(28, 28);
    return b;
}

} // namespace

TfQuorPresetsManager::TfQuorPresetsManager(QWidget *AOwner) : QDialog(AOwner)
{
    throw EQuorAppView(QStringLiteral("[internal] TfQuorPresetsManager.Create(AOwner: TComponent) - bad construcor called"));
}

// APresets is kept as a plain pointer, also inside the row handler, so the list must outlive this
// window. InOutPresets has to exist before BuildControls, which hands its address to the other row
// handler. For the same reason the list object is emptied later but not replaced.
TfQuorPresetsManager::TfQuorPresetsManager(TQuorChanPresetList *APresets, QWidget *AOwner) : QDialog(AOwner)
{
    if (!APresets)
        throw EQuorAppView(QStringLiteral("[internal] TfQuorPresetsManager.Create(...) - APresets is nil"));
    Presets = APresets;
    InOutPresets = std::make_unique<TQuorChanPresetList>();
    // The export list carries the same section as the current presets, the one sbOpenFileClick
    // asks for when it loads a file.
    InOutPresets->SetSection(Presets->Section());
    AskName = [](QWidget *AParent, QString &AName) { return TfQuorSaveChansPreset::Execute(AParent, AName); };
    ShowHelp = [](QWidget *AOwnerWindow) {
        TfQuorPresetsManagerHelp help(AOwnerWindow);
        help.exec();
    };
    BuildControls();
    RefreshControls();
}

// Defined here because the header only forward declares TQuorChanPresetList, and unique_ptr needs
// the complete type to delete it.
TfQuorPresetsManager::~TfQuorPresetsManager() = default;

void TfQuorPresetsManager::BuildControls()
{
    setObjectName("fQuorPresetsManager");
    setWindowTitle(tr("Channel's presets manager (export/import to file)"));
    auto *g = new QGridLayout(this);
    lPresets = new QLabel(tr("Current presets:"), this);
    lPresets->setObjectName("lPresets");
    lbPresets = new QListWidget(this);
    lbPresets->setObjectName("lbPresets");
    lInOutPresets = new QLabel(this);
    lInOutPresets->setObjectName("lInOutPresets");
    lbInOutPresets = new QListWidget(this);
    lbInOutPresets->setObjectName("lbInOutPresets");
    bHelp = makeButton(this, "bHelp", QStringLiteral("N\u00e1pov\u011bda"), QStyle::SP_DialogHelpButton);

    auto *leftTools = new QWidget(this);
    auto *lt = new QHBoxLayout(leftTools);
    lt->setContentsMargins(0, 0, 0, 0);
    sbRename = makeButton(leftTools, "sbRename", tr("Rename selected preset"), QStyle::SP_FileDialogDetailedView);
    sbDelete = makeButton(leftTools, "sbDelete", tr("Delete selected preset"), QStyle::SP_TrashIcon);
    // The style's trash can is drawn in greys that read as disabled; a coloured one of our own
    // shows plainly whether deleting is possible (Qt greys it out when disabled).
    sbDelete->setIcon(QuorUiImages::Glyph(QStringLiteral("delete")));
    lt->addWidget(sbRename);
    lt->addWidget(sbDelete);
    lt->addStretch(1);

    auto *middle = new QWidget(this);
    auto *mt = new QVBoxLayout(middle);
    mt->setContentsMargins(0, 0, 0, 0);
    sbExportSelected = makeButton(middle, "sbExportSelected", tr("Export selected preset"), QStyle::SP_ArrowRight);
    sbExportAll = makeButton(middle, "sbExportAll", tr("Export all presets"), QStyle::SP_MediaSeekForward);
    // The two import buttons get their hints in RefreshControls, as their meaning changes with
    // ImportOpen.
    sbImportSelected = makeButton(middle, "sbImportSelected", QString(), QStyle::SP_ArrowLeft);
    sbImportAll = makeButton(middle, "sbImportAll", QString(), QStyle::SP_MediaSeekBackward);
    mt->addStretch(1);
    for (QToolButton *b : {sbExportSelected, sbExportAll, sbImportSelected, sbImportAll})
        mt->addWidget(b);
    mt->addStretch(1);

    auto *rightTools = new QWidget(this);
    auto *rt = new QHBoxLayout(rightTools);
    rt->setContentsMargins(0, 0, 0, 0);
    sbSaveToFile = makeButton(rightTools, "sbSaveToFile", tr("Save presets prepared for export to file"),
                              QStyle::SP_DialogSaveButton);
    sbOpenFile = makeButton(rightTools, "sbOpenFile", tr("Open presets from file"), QStyle::SP_DialogOpenButton);
    sbCloseImport = makeButton(rightTools, "sbCloseImport", tr("Close opened file"), QStyle::SP_DialogCloseButton);
    rt->addWidget(sbSaveToFile);
    // Open and close share one place: only one of them is visible.
    rt->addWidget(sbOpenFile);
    rt->addWidget(sbCloseImport);
    rt->addStretch(1);

    g->addWidget(lPresets, 0, 0);
    g->addWidget(bHelp, 0, 2, Qt::AlignRight);
    g->addWidget(lInOutPresets, 0, 2, Qt::AlignLeft);
    g->addWidget(lbPresets, 1, 0);
    g->addWidget(middle, 1, 1);
    g->addWidget(lbInOutPresets, 1, 2);
    g->addWidget(leftTools, 2, 0);
    g->addWidget(rightTools, 2, 2);
    resize(480, 320);

    // Connects a button to a member function, with each click run through SlotGuard.
    auto wire = [this](QToolButton *b, void (TfQuorPresetsManager::*f)()) {
        connect(b, &QToolButton::clicked, this, [this, f] { SlotGuard::run([this, f] { (this->*f)(); }); });
    };
    wire(sbRename, &TfQuorPresetsManager::sbRenameClick);
    wire(sbDelete, &TfQuorPresetsManager::sbDeleteClick);
    wire(sbExportSelected, &TfQuorPresetsManager::sbExportSelectedClick);
    wire(sbExportAll, &TfQuorPresetsManager::sbExportAllClick);
    wire(sbImportSelected, &TfQuorPresetsManager::sbImportSelectedClick);
    wire(sbImportAll, &TfQuorPresetsManager::sbImportAllClick);
    wire(sbSaveToFile, &TfQuorPresetsManager::sbSaveToFileClick);
    wire(sbOpenFile, &TfQuorPresetsManager::sbOpenFileClick);
    wire(sbCloseImport, &TfQuorPresetsManager::sbCloseImportClick);
    wire(bHelp, &TfQuorPresetsManager::bHelpClick);
    // Copies the widget's row into the list's CurrentPreset. Row numbers match list indexes
    // because FillList adds the names in list order, and row -1 (nothing selected) leaves
    // CurrentPreset alone. No refresh is needed here, as the buttons depend only on whether a
    // preset is selected, not on which one.
    auto clickList = [this](QListWidget *AList, TQuorChanPresetList *APresets) {
        connect(AList, &QListWidget::currentRowChanged, this, [APresets](int ARow) {
            if (ARow >= 0 && ARow < APresets->Count())
                APresets->CurrentPreset = APresets->GetItem(ARow);
        });
    };
    clickList(lbPresets, Presets);
    clickList(lbInOutPresets, InOutPresets.get());
}

// Rebuilds a widget from its list and settles CurrentPreset on the way. Afterwards CurrentPreset
// is null only when the list is empty.
void TfQuorPresetsManager::FillList(QListWidget *AList, TQuorChanPresetList &APresets)
{
    // Keeps the row changes of the rebuild from reaching the handler in BuildControls, which would
    // write to CurrentPreset in the middle of it.
    const QSignalBlocker block(AList);
    AList->clear();
    for (int i = 0; i < APresets.Count(); ++i)
        AList->addItem(APresets.GetItem(i)->Name());
    int row = APresets.CurrentPreset ? APresets.IndexOf(APresets.CurrentPreset) : -1;
    // With nothing selected, the first preset is taken. After one of three presets is deleted, for
    // example, the handler leaves null and row 0 becomes current.
    if (row < 0 && APresets.Count() > 0) {
        row = 0;
        APresets.CurrentPreset = APresets.GetItem(0);
    }
    if (row < 0)
        APresets.CurrentPreset = nullptr;
    AList->setCurrentRow(row);
}

// The lists come first, because FillList may change CurrentPreset and the button states below are
// read from it.
void TfQuorPresetsManager::RefreshControls()
{
    FillList(lbPresets, *Presets);
    FillList(lbInOutPresets, *InOutPresets);
    const bool current = Presets->CurrentPreset != nullptr;
    sbDelete->setEnabled(current);
    sbRename->setEnabled(current);
    sbExportSelected->setEnabled(current);
    sbExportAll->setEnabled(Presets->Count() > 0);
    sbImportSelected->setEnabled(InOutPresets->CurrentPreset != nullptr);
    sbImportAll->setEnabled(InOutPresets->Count() > 0);
    // Only a list collected for export can be saved, not the content of an opened file.
    sbSaveToFile->setEnabled(InOutPresets->Count() > 0 && !ImportOpen);
    sbOpenFile->setVisible(!ImportOpen);
    sbCloseImport->setVisible(ImportOpen);
    if (ImportOpen) {
        lInOutPresets->setText(rs(rsid::PresetsOpenedFromFile));
        sbImportSelected->setToolTip(rs(rsid::PresetImportSelectedHint));
        sbImportAll->setToolTip(rs(rsid::PresetImportAllHint));
    } else {
        lInOutPresets->setText(tr("Presets prepared for export:"));
        sbImportSelected->setToolTip(tr("Remove preset from export list"));
        sbImportAll->setToolTip(tr("Remove all presets from export list"));
    }
}

void TfQuorPresetsManager::sbDeleteClick()
{
    TQuorChanPreset *p = Presets->CurrentPreset;
    if (!p) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNoItemSelected));
        return;
    }
    UiBoxRequest q;
    q.kind = UiBoxKind::Information;
    q.parent = this;
    q.caption = rs(rsid::Information);
    q.text = withName(rsid::PresetDeleteAsk, p->Name());
    q.buttons = UiButtons::YesNo;
    // No is the default, so a hasty Enter does not delete the preset.
    q.defaultAnswer = UiAnswer::No;
    if (uiSeam().messageBox(q) == UiAnswer::Yes) {
        Presets->DeleteAndRemoveFromRegistry(p);
        // Cleared so that no pointer to the deleted preset remains. FillList then selects the
        // first one left.
        Presets->CurrentPreset = nullptr;
    }
    RefreshControls();
}

void TfQuorPresetsManager::sbRenameClick()
{
    TQuorChanPreset *p = Presets->CurrentPreset;
    if (!p) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNoItemSelected));
        return;
    }
    QString name = p->Name();
    // AskName changes name in place, so after a clash the dialog opens again with the rejected
    // text. Cancel ends the loop with the preset unchanged.
    while (AskName(this, name)) {
        const TQuorChanPreset *other = Presets->FindByName(name);
        // Finding the preset itself is no clash, so OK with an unchanged name is accepted.
        if (other && other != p) {
            uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNameExists));
            continue;
        }
        Presets->RenameAndStoreToRegistry(p, name);
        Presets->CurrentPreset = p;
        break;
    }
    RefreshControls();
}

// Asks whether to close the opened file, since the right list cannot hold its presets and an
// export list at once. Returns true once the file is closed. Both callers return whatever the
// answer, so a Yes only closes the file and the export takes another click.
bool TfQuorPresetsManager::AskCloseImport(bool AExportAll)
{
    UiBoxRequest q;
    q.parent = this;
    q.text = rs(rsid::PresetCloseImportAsk);
    q.buttons = UiButtons::YesNo;
    // Export all asks as a warning with No as the default, export selected as information.
    q.kind = AExportAll ? UiBoxKind::Warning : UiBoxKind::Information;
    q.caption = rs(AExportAll ? rsid::Warning : rsid::Information);
    q.defaultAnswer = AExportAll ? UiAnswer::No : UiAnswer::Yes;
    if (uiSeam().messageBox(q) != UiAnswer::Yes)
        return false;
    sbCloseImportClick();
    return true;
}

void TfQuorPresetsManager::sbExportSelectedClick()
{
    if (ImportOpen) {
        AskCloseImport(false);
        return;
    }
    const TQuorChanPreset *p = Presets->CurrentPreset;
    if (!p) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNoItemSelected));
        return;
    }
    auto copy = std::make_unique<TQuorChanPreset>();
    p->AssignTo(*copy);
    // The address is taken before Add, which receives the unique_ptr by reference and can empty
    // it. If Add refuses the copy, the selection stays as it was.
    TQuorChanPreset *raw = copy.get();
    if (InOutPresets->Add(copy))
        InOutPresets->CurrentPreset = raw;
    RefreshControls();
}

// Copies the presets one by one and goes on when Add refuses one. The last copy added ends up
// selected: of three presets with the second refused, that is the third.
void TfQuorPresetsManager::sbExportAllClick()
{
    if (ImportOpen) {
        AskCloseImport(true);
        return;
    }
    for (int i = 0; i < Presets->Count(); ++i) {
        auto copy = std::make_unique<TQuorChanPreset>();
        Presets->GetItem(i)->AssignTo(*copy);
        TQuorChanPreset *raw = copy.get();
        if (InOutPresets->Add(copy))
            InOutPresets->CurrentPreset = raw;
    }
    RefreshControls();
}

// Adds a copy to the current presets, so the entry in the opened file's list stays as it is and
// can be imported again. A free name is stored at once; a taken one needs OK and then a new name.
// Cancel in either dialog skips this preset only.
void TfQuorPresetsManager::ImportPreset(const TQuorChanPreset &APreset)
{
    auto copy = std::make_unique<TQuorChanPreset>();
    APreset.AssignTo(*copy);
    if (!Presets->Exists(copy->Name())) {
        Presets->AddAndStoreToRegistry(copy);
        return;
    }
    UiBoxRequest q;
    q.kind = UiBoxKind::Warning;
    q.parent = this;
    q.caption = rs(rsid::Warning);
    q.text = withName(rsid::PresetImportNameExists, copy->Name());
    q.buttons = UiButtons::OkCancel;
    if (uiSeam().messageBox(q) != UiAnswer::Ok)
        return;
    QString name = copy->Name();
    while (AskName(this, name)) {
        // The dialog starts with the clashing name, so OK without a change brings the warning and
        // the question again.
        if (Presets->Exists(name)) {
            uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNameExists));
            continue;
        }
        // The copy must have its new name before it is stored, since the old one belongs to
        // another preset.
        copy->NewName(name);
        Presets->AddAndStoreToRegistry(copy);
        return;
    }
}

// Without an opened file this button takes the selected preset off the export list. With one, it
// imports the preset and leaves it in the right list.
void TfQuorPresetsManager::sbImportSelectedClick()
{
    if (!ImportOpen) {
        if (InOutPresets->CurrentPreset)
            InOutPresets->Delete(InOutPresets->CurrentPreset);
        InOutPresets->CurrentPreset = nullptr;
        RefreshControls();
        return;
    }
    if (!InOutPresets->CurrentPreset) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNoItemSelected));
        return;
    }
    ImportPreset(*InOutPresets->CurrentPreset);
    RefreshControls();
}

void TfQuorPresetsManager::sbImportAllClick()
{
    if (!ImportOpen) {
        InOutPresets->Clear();
        RefreshControls();
        return;
    }
    // RefreshControls disables the button while the list is empty, so this catches direct calls.
    if (InOutPresets->Count() == 0)
        throw EQuorAppView(QStringLiteral("[internal] TfQuorPresetsManager.sbImportAllClick - no presets in In/Out list"));
    // A preset skipped in ImportPreset does not stop the loop; the next one is still offered.
    for (int i = 0; i < InOutPresets->Count(); ++i)
        ImportPreset(*InOutPresets->GetItem(i));
    RefreshControls();
}

QString TfQuorPresetsManager::FileFilter() const
{
    return QStringLiteral("%1 (*.chp)").arg(rs(rsid::PresetFilesFilter));
}

void TfQuorPresetsManager::sbSaveToFileClick()
{
    if (InOutPresets->Count() == 0)
        throw EQuorAppView(QStringLiteral("[internal] TfQuorPresetsManager.sbSaveToFileClick - No presets to save."));
    const QString file = uiSeam().saveFileName(this, tr("Save presets"), QuorAppFolders::FilesFolder, FileFilter(),
                                               QStringLiteral("chp"), false);
    if (file.isEmpty())
        return;
    // The folder is remembered as soon as a file is chosen, even if saving then fails.
    QuorAppFolders::FilesFolder = QFileInfo(file).absolutePath();
    // Save refuses an existing file too; testing first lets the user see that reason instead of
    // the general failure text.
    if (QFileInfo::exists(file)) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::FileAlreadyExists));
        return;
    }
    // A failure is reported and the export list is left intact, so another file can be tried.
    try {
        QuorChpFile::Save(file, *InOutPresets);
    } catch (const std::exception &) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetSaveFailed));
        return;
    }
    uiSeam().information(this, rs(rsid::Information), rs(rsid::PresetSaved));
}

// Empties the right list and returns it to export use. The two go together, as ImportOpen tells
// what the list holds. The widgets are not touched, so the caller has to refresh them.
void TfQuorPresetsManager::ClearInOut()
{
    InOutPresets->Clear();
    ImportOpen = false;
}

void TfQuorPresetsManager::sbOpenFileClick()
{
    const QString file = uiSeam().openFileName(this, tr("Open presets"), QuorAppFolders::FilesFolder, FileFilter());
    if (file.isEmpty())
        return;
    QuorAppFolders::FilesFolder = QFileInfo(file).absolutePath();
    // True only for a regular file, so a folder is refused here as well.
    if (!QFileInfo(file).isFile()) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::FileDoesntExist));
        return;
    }
    if (QFileInfo(file).size() > QuorChpFile::MaxFileBytes) {
        uiSeam().warning(this, rs(rsid::Warning),
                         tr("The file %1 is larger than %2 bytes and was not opened.")
                             .arg(QDir::toNativeSeparators(file))
                             .arg(QuorChpFile::MaxFileBytes));
        return;
    }
    // Comes after the checks above, so a cancelled dialog or a refused file leaves the export list
    // in place. From here on that list is gone, even if loading fails.
    ClearInOut();
    try {
        // A result of 0 means the file has no presets for this database's section. ImportOpen
        // becomes true only after a load that found keys and raised nothing.
        if (QuorChpFile::Load(file, Presets->Section(), *InOutPresets) == 0) {
            ClearInOut();
            uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNoneInFile));
        } else {
            ImportOpen = true;
        }
    } catch (const std::exception &) {
        // Load may have added some presets before it failed; they are dropped so that no half-read
        // file is shown as opened.
        ClearInOut();
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetOpenFailed));
    }
    RefreshControls();
}

void TfQuorPresetsManager::sbCloseImportClick()
{
    ClearInOut();
    RefreshControls();
}

void TfQuorPresetsManager::bHelpClick()
{
    if (ShowHelp)
        ShowHelp(this);
}
