/*
 * Asks for a template name in a small modal prompt and hands the text back through a reference.
 * InputPatternName fills the dialog, runs it and copies the text out only after OK, while the
 * dialog itself refuses a blank name. Whether the name is already taken is left to the caller.
 */
#include "graph/templates/TfDialogNewPatternName.h"

#include "graph/templates/PatternDialogs.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfDialogNewPatternName::TfDialogNewPatternName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfDialogNewPatternName"));
    setWindowTitle(tr("Dialog name"));
    auto *root = new QVBoxLayout(this);
    LabText = new QLabel(this);
    LabText->setObjectName(QStringLiteral("LabText"));
    root->addWidget(LabText);
    EdtName = new QLineEdit(this);
    EdtName->setObjectName(QStringLiteral("EdtName"));
    // The limit also cuts a longer name that InputPatternName fills in.
    EdtName->setMaxLength(30);
    root->addWidget(EdtName);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    BtnOk = new QPushButton(tr("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(tr("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addWidget(BtnOk);
    row->addWidget(BtnCancel);
    root->addLayout(row);
    // Enter in the name presses the default button: the same check as a click on it.
    connect(BtnOk, &QPushButton::clicked, this, &TfDialogNewPatternName::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfDialogNewPatternName::BtnOkClick()
{
    // Trimming serves the test only; "  A " is accepted with its blanks. Returning without
    // accept() is what keeps the prompt open.
    if (EdtName->text().trimmed().isEmpty()) {
        uiSeam().information(this, rs(rsid::TplInvalidNameCaption), rs(rsid::TplNameTooShort));
        EdtName->setFocus();
        return;
    }
    accept();
}

bool InputPatternName(QWidget *AParent, const QString &ACaption, const QString &APrompt, QString &AName)
{
    TfDialogNewPatternName dlg(AParent);
    dlg.setWindowTitle(ACaption);
    dlg.LabText->setText(APrompt);
    dlg.EdtName->setText(AName);
    // After Cancel the caller's AName is unchanged.
    if (ExecPatternDialog(&dlg) != QDialog::Accepted)
        return false;
    AName = dlg.EdtName->text();
    return true;
}
