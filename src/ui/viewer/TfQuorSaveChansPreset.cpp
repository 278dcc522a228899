/*
 * Asks for a preset name and closes with OK only when the trimmed text is neither empty nor too
 * long. Execute runs the whole exchange: it fills in the caller's name, shows the dialog modally
 * and hands the result back. Whether the name is already taken is left to the caller.
 */
#include "ui/viewer/TfQuorSaveChansPreset.h"

#include "model/TQuorChanPreset.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfQuorSaveChansPreset::TfQuorSaveChansPreset(QWidget *AParent) : TfGuiBaseOkCancel(AParent)
{
    setObjectName("fQuorSaveChansPreset");
    setWindowTitle(tr("Save channels' preset"));
    // No border icons: only the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *l = new QVBoxLayout(pBody);
    lName = new QLabel(tr("Save current channels' preset as:"), pBody);
    lName->setObjectName("lName");
    eName = new QLineEdit(pBody);
    eName->setObjectName("eName");
    eName->setMinimumWidth(249);
    l->addWidget(lName);
    l->addWidget(eName);
    resize(269, 111);
    bOk->setDefault(true);
    connect(bOk, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bOkClick(); }); });
}

QString TfQuorSaveChansPreset::PresetName() const { return eName->text(); }

void TfQuorSaveChansPreset::SetPresetName(const QString &AName) { eName->setText(AName); }

void TfQuorSaveChansPreset::bOkClick()
{
    const QString name = eName->text().trimmed();
    // The trimmed text goes back into the field because PresetName reads the field after the
    // dialog closes.
    eName->setText(name);
    // A name of exactly MaxNameLength characters still passes.
    if (name.size() > TQuorChanPreset::MaxNameLength) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNameTooLong));
        return;
    }
    if (name.isEmpty()) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::PresetNameEmpty));
        return;
    }
    accept();
}

void TfQuorSaveChansPreset::showEvent(QShowEvent *AEvent)
{
    TfGuiBaseOkCancel::showEvent(AEvent);
    // A suggested name is selected, so typing replaces it at once.
    if (!eName->text().isEmpty())
        eName->selectAll();
    eName->setFocus();
}

bool TfQuorSaveChansPreset::Execute(QWidget *AParent, QString &AName)
{
    TfQuorSaveChansPreset dlg(AParent);
    dlg.SetPresetName(AName);
    // On Cancel AName keeps the caller's text.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    AName = dlg.PresetName();
    return true;
}
