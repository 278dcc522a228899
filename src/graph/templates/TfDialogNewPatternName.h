#pragma once
// The prompt for a template's name: at most 30 characters, not blank.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfDialogNewPatternName : public QDialog {
    Q_OBJECT
public:
    explicit TfDialogNewPatternName(QWidget *parent = nullptr);

    QLabel *LabText = nullptr;
    QLineEdit *EdtName = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // OK (also Enter in the name field): a name of blanks is refused with a message and the
    // prompt stays open.
    void BtnOkClick();
};

// Shows the prompt with a caption, a prompt text and a prefilled name; on OK the edited name
// (not trimmed) and true.
bool InputPatternName(QWidget *AParent, const QString &ACaption, const QString &APrompt, QString &AName);
