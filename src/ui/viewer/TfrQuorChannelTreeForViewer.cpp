/*
 * Puts a bar of stored channel selections above the selector tree. Choosing a preset writes its
 * selection into the channel list and asks for a reload; a load ends in DoStateChanged, where
 * PresetApplied tells a selection made by a preset from one made by hand. The combo box holds
 * pointers to the presets of the list, so FillPresetsCombo has to follow a change of that list.
 */
#include "ui/viewer/TfrQuorChannelTreeForViewer.h"

#include "kernel/TQuorViewerKernel.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChanPresetList.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/viewer/TfQuorPresetsManager.h"
#include "ui/viewer/TfQuorSaveChansPreset.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(TQuorChanPreset *)

namespace {

QToolButton *presetButton(QWidget *AParent, const char *AName, const QString &AHint, QStyle::StandardPixmap AIcon)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setIcon(QApplication::style()->standardIcon(AIcon));
    b->setIconSize(QSize(18, 18));
    return b;
}

} // namespace

TfrQuorChannelTreeForViewer::TfrQuorChannelTreeForViewer(QWidget *AParent, AppRegIni *ARegistry)
    : TfrQuorChannelTreeSelector(AParent)
{
    Presets = std::make_unique<TQuorChanPresetList>();
    Presets->SetRegistry(ARegistry ? ARegistry : QuorAppFolders::AppRegIni.get());

    pPresets = new QWidget(this);
    pPresets->setObjectName("pPresets");
    pPresets->setFixedHeight(33);
    auto *pl = new QHBoxLayout(pPresets);
    pl->setContentsMargins(6, 2, 2, 2);
    cbPresets = new QComboBox(pPresets);
    cbPresets->setObjectName("cbPresets");
    cbPresets->setFixedWidth(175);
    cbPresets->setToolTip(tr("Channel's presets list. \r\n \r\nChoose one and channels in tree will be selected "
                             "acording to the choosed preset."));
    sbStorePreset = presetButton(pPresets, "sbStorePreset", tr("Save currently selected channels in tree as preset."),
                                 QStyle::SP_DialogSaveButton);
    sbPresetManager = presetButton(pPresets, "sbPresetManager",
                                   tr("Open chanel's preset manager.\r\n \r\nIt allows you to import/export to file, "
                                      "rename and delete current presets."),
                                   QStyle::SP_FileDialogListView);
    pl->addWidget(cbPresets);
    pl->addWidget(sbStorePreset);
    pl->addWidget(sbPresetManager);
    pl->addStretch(1);
    // The base class laid out the tools row and the tree, so index 0 puts the bar above both.
    if (auto *root = qobject_cast<QVBoxLayout *>(layout()))
        root->insertWidget(0, pPresets);

    AskName = [](QWidget *AParentWindow, QString &AName) { return TfQuorSaveChansPreset::Execute(AParentWindow, AName); };
    ExecManager = [](TfQuorPresetsManager &AManager) { AManager.exec(); };

    connect(cbPresets, qOverload<int>(&QComboBox::activated), this,
            [this](int AIndex) { SlotGuard::run([this, AIndex] { cbPresetsSelect(AIndex); }); });
    connect(sbStorePreset, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbStorePresetClick(); }); });
    connect(sbPresetManager, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbPresetManagerClick(); }); });
    FillPresetsCombo();
}

TfrQuorChannelTreeForViewer::~TfrQuorChannelTreeForViewer() = default;

void TfrQuorChannelTreeForViewer::ReloadPresets(TQuorViewerKernel *AKernel)
{
    ReloadPresets(AKernel ? AKernel->DbGuid : QString());
}

// The section is set before the load that works on it. Without a registry the list is emptied, so
// no preset of the previous database stays on offer.
void TfrQuorChannelTreeForViewer::ReloadPresets(const QString &ADbGuid)
{
    Presets->SetSection(ADbGuid);
    if (Presets->Registry())
        Presets->LoadFromRegistry();
    else
        Presets->Clear();
    FillPresetsCombo();
}

// Entry 0 stands for no preset and has no data, so preset i sits at i + 1. If the second preset is
// current, it is added as the third entry and index 3 - 1 = 2 is chosen.
void TfrQuorChannelTreeForViewer::FillPresetsCombo()
{
    const QSignalBlocker block(cbPresets);
    cbPresets->clear();
    cbPresets->addItem(rs(rsid::PresetNone));
    cbPresets->setCurrentIndex(0);
    for (int i = 0; i < Presets->Count(); ++i) {
        TQuorChanPreset *p = Presets->GetItem(i);
        cbPresets->addItem(p->Name(), QVariant::fromValue(p));
        if (p == Presets->CurrentPreset)
            cbPresets->setCurrentIndex(cbPresets->count() - 1);
    }
}

void TfrQuorChannelTreeForViewer::SetControlsEnabled(bool AEnabled)
{
    TfrQuorChannelTreeSelector::SetControlsEnabled(AEnabled);
    cbPresets->setEnabled(AEnabled);
    sbStorePreset->setEnabled(AEnabled);
    sbPresetManager->setEnabled(AEnabled);
}

// Entry 0 leaves the channel selection as it is. Another entry must carry a preset, which is
// written into the channel list and shown by a reload, or by a direct load when no reload callback
// is set.
void TfrQuorChannelTreeForViewer::cbPresetsSelect(int AIndex)
{
    if (AIndex <= 0)
        return;
    auto *p = cbPresets->itemData(AIndex).value<TQuorChanPreset *>();
    if (!p)
        throw EQuorAppView(QStringLiteral("[Internal] TfrQuorChannelTree.sbLoadPresetClick - preset not assigned in items.objects"));
    if (!ChanList)
        return;
    try {
        p->ApplyToChanList(*ChanList);
    } catch (...) {
        // A channel of the preset is no longer what it was (a join without its record twin):
        // the tree goes back to no selection rather than keeping part of the preset.
        ChanList->ClearSelection();
        Presets->CurrentPreset = nullptr;
        PresetApplied = false;
        if (OnReloadChannels)
            OnReloadChannels(this);
        else
            HandleLoadChannels(ChanList);
        FillPresetsCombo();
        throw;
    }
    // Both are set before the load, because it ends in DoStateChanged: with the flag still false
    // that would clear the current preset and put the combo box back to entry 0.
    Presets->CurrentPreset = p;
    PresetApplied = true;
    if (OnReloadChannels)
        OnReloadChannels(this);
    else
        HandleLoadChannels(ChanList);
}

// An existing name is replaced by deleting the old preset after a Yes and storing a new one; No,
// the default, or a cancelled name dialog changes nothing. The tree already shows the stored
// selection, so the combo box alone is refilled.
void TfrQuorChannelTreeForViewer::sbStorePresetClick()
{
    if (!ChanList)
        return;
    QString name;
    if (!AskName(this, name))
        return;
    if (Presets->Exists(name)) {
        UiBoxRequest q;
        q.kind = UiBoxKind::Warning;
        q.parent = this;
        q.caption = rs(rsid::Warning);
        q.text = rs(rsid::PresetOverwriteAsk);
        q.buttons = UiButtons::YesNo;
        q.defaultAnswer = UiAnswer::No;
        if (uiSeam().messageBox(q) != UiAnswer::Yes)
            return;
        Presets->DeleteAndRemoveFromRegistry(name);
    }
    Presets->CurrentPreset = Presets->AddAndStoreToRegistry(name, ChanList);
    FillPresetsCombo();
}

void TfrQuorChannelTreeForViewer::sbPresetManagerClick()
{
    // The manager may rename or delete presets, so the current pointer is dropped and the combo
    // box rebuilt. A destructor does this also when the dialog throws; as refill is declared
    // first, it runs after the manager has been destroyed.
    struct Refill {
        TfrQuorChannelTreeForViewer *f;
        ~Refill()
        {
            f->Presets->CurrentPreset = nullptr;
            f->FillPresetsCombo();
        }
    } refill{this};
    TfQuorPresetsManager manager(Presets.get(), this);
    manager.AskName = AskName;
    ExecManager(manager);
}

// The flag covers one call: after a preset is chosen, the load keeps it as current and clears the
// flag, and the next click that toggles a channel sets the combo box back to entry 0. The base
// call comes last, so OnSelectionChanged already finds the presets up to date.
void TfrQuorChannelTreeForViewer::DoStateChanged()
{
    if (!PresetApplied) {
        Presets->CurrentPreset = nullptr;
        FillPresetsCombo();
    }
    PresetApplied = false;
    TfrQuorChannelTreeSelector::DoStateChanged();
}
