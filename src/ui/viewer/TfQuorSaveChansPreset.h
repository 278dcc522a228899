#pragma once
// The name dialog of channel presets: the name is trimmed, 1..50 characters; a name that does
// not fit keeps the dialog open with a warning.
#include "ui/uGuiBaseOkCancelForm.h"

class QLabel;
class QLineEdit;

class TfQuorSaveChansPreset : public TfGuiBaseOkCancel {
    Q_OBJECT
public:
    explicit TfQuorSaveChansPreset(QWidget *AParent = nullptr);

    QString PresetName() const;
    void SetPresetName(const QString &AName);

    // Shows the dialog modally with AName; true with the trimmed name in AName after OK.
    static bool Execute(QWidget *AParent, QString &AName);

    QLabel *lName = nullptr;
    QLineEdit *eName = nullptr;

public Q_SLOTS:
    void bOkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
};
