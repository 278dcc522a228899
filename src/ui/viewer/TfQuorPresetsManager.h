#pragma once
// The channel presets manager: renames and deletes the presets of the connected database and
// exchanges them with preset files. The left list is the frame's presets (every change is
// written to the settings store at once); the right list collects presets to export, or,
// with a file opened, holds the presets read from it for import.
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QToolButton;
class TQuorChanPreset;
class TQuorChanPresetList;

class TfQuorPresetsManager : public QDialog {
    Q_OBJECT
public:
    // The manager needs the presets it works on: refused.
    explicit TfQuorPresetsManager(QWidget *AOwner);
    TfQuorPresetsManager(TQuorChanPresetList *APresets, QWidget *AOwner);
    ~TfQuorPresetsManager() override;

    TQuorChanPresetList *Presets = nullptr;              // not owned
    std::unique_ptr<TQuorChanPresetList> InOutPresets;   // the right list
    bool ImportOpen = false;

    // The name dialog (true with the name after OK); tests replace it.
    std::function<bool(QWidget *AParent, QString &AName)> AskName;
    // Shows the help window modally; tests replace it.
    std::function<void(QWidget *AOwner)> ShowHelp;

    void RefreshControls();

    QLabel *lPresets = nullptr;
    QListWidget *lbPresets = nullptr;
    QLabel *lInOutPresets = nullptr;
    QListWidget *lbInOutPresets = nullptr;
    QToolButton *sbRename = nullptr;
    QToolButton *sbDelete = nullptr;
    QToolButton *sbExportSelected = nullptr;
    QToolButton *sbExportAll = nullptr;
    QToolButton *sbImportSelected = nullptr;
    QToolButton *sbImportAll = nullptr;
    QToolButton *sbSaveToFile = nullptr;
    QToolButton *sbOpenFile = nullptr;
    QToolButton *sbCloseImport = nullptr;
    QToolButton *bHelp = nullptr;

public Q_SLOTS:
    void sbRenameClick();
    void sbDeleteClick();
    void sbExportSelectedClick();
    void sbExportAllClick();
    void sbImportSelectedClick();
    void sbImportAllClick();
    void sbSaveToFileClick();
    void sbOpenFileClick();
    void sbCloseImportClick();
    void bHelpClick();

private:
    void BuildControls();
    void FillList(QListWidget *AList, TQuorChanPresetList &APresets);
    bool AskCloseImport(bool AExportAll);
    void ImportPreset(const TQuorChanPreset &APreset);
    QString FileFilter() const;
    void ClearInOut();
};
