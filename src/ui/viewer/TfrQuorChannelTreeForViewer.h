#pragma once
// The viewer's channel selector with a presets bar on top: choose a stored channel selection,
// store the current selection under a name, or open the presets manager. The presets are those
// of the connected database.
#include "ui/viewer/TfrQuorChannelTreeSelector.h"

#include <memory>

class QComboBox;
class AppRegIni;
class TfQuorPresetsManager;
class TQuorChanPresetList;
class TQuorViewerKernel;

class TfrQuorChannelTreeForViewer : public TfrQuorChannelTreeSelector {
    Q_OBJECT
public:
    // ARegistry: the settings store of the presets; the program's own when null.
    explicit TfrQuorChannelTreeForViewer(QWidget *AParent = nullptr, AppRegIni *ARegistry = nullptr);
    ~TfrQuorChannelTreeForViewer() override;

    // The presets of the kernel's database, read again from the settings store.
    void ReloadPresets(TQuorViewerKernel *AKernel);
    void ReloadPresets(const QString &ADbGuid);
    void FillPresetsCombo();
    void SetControlsEnabled(bool AEnabled) override;

    std::unique_ptr<TQuorChanPresetList> Presets;
    bool PresetApplied = false;

    // The name dialog (true with the name after OK) and the manager's modal run; tests
    // replace them.
    std::function<bool(QWidget *AParent, QString &AName)> AskName;
    std::function<void(TfQuorPresetsManager &AManager)> ExecManager;

    QWidget *pPresets = nullptr;
    QComboBox *cbPresets = nullptr;
    QToolButton *sbStorePreset = nullptr;
    QToolButton *sbPresetManager = nullptr;

public Q_SLOTS:
    void cbPresetsSelect(int AIndex);
    void sbStorePresetClick();
    void sbPresetManagerClick();

protected:
    void DoStateChanged() override;
};
