/*
 * Lets the user create, edit, delete and choose graph templates, working directly on a list, a
 * settings store and a chart that the caller must set before the dialog is shown. Showing it
 * prepares it once, after which the buttons act on the selected row, whose number equals the
 * entry's index in the list. New and Edit pass local settings through the editor and write them to
 * a template file. A change of the list goes in a fixed order: the list in memory, the index file
 * with the listener's callback, then the rows on screen.
 */
#include "graph/templates/TfLightGraphPatternManager.h"

#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/PatternDialogs.h"
#include "graph/templates/TfDialogNewPatternName.h"
#include "graph/templates/TfPatternEditor.h"
#include "graph/window/uLightGraphGlob.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfLightGraphPatternManager::TfLightGraphPatternManager(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfLightGraphPatternManager"));
    setWindowTitle(tr("Template manager"));
    auto *root = new QHBoxLayout(this);
    LbPatternList = new QListWidget(this);
    LbPatternList->setObjectName(QStringLiteral("LbPatternList"));
    root->addWidget(LbPatternList, 1);
    auto *buttons = new QVBoxLayout;
    BtnPatternNew = new QPushButton(rs(rsid::TplNew), this);
    BtnPatternNew->setObjectName(QStringLiteral("BtnPatternNew"));
    BtnPatternEdit = new QPushButton(tr("Edit"), this);
    BtnPatternEdit->setObjectName(QStringLiteral("BtnPatternEdit"));
    BtnPatternDelete = new QPushButton(tr("Delete"), this);
    BtnPatternDelete->setObjectName(QStringLiteral("BtnPatternDelete"));
    BtnPatternApply = new QPushButton(tr("Apply"), this);
    BtnPatternApply->setObjectName(QStringLiteral("BtnPatternApply"));
    for (QPushButton *b : {BtnPatternNew, BtnPatternEdit, BtnPatternDelete, BtnPatternApply}) {
        // Push buttons in a dialog are auto-default, so Enter in the list would otherwise click
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    root->addLayout(buttons);
    resize(380, 260);
    connect(BtnPatternNew, &QPushButton::clicked, this, &TfLightGraphPatternManager::BtnPatternNewClick);
    connect(BtnPatternEdit, &QPushButton::clicked, this, &TfLightGraphPatternManager::BtnPatternEditClick);
    connect(BtnPatternDelete, &QPushButton::clicked, this, &TfLightGraphPatternManager::BtnPatternDeleteClick);
    connect(BtnPatternApply, &QPushButton::clicked, this, &TfLightGraphPatternManager::BtnPatternApplyClick);
    connect(LbPatternList, &QListWidget::itemDoubleClicked, this, &TfLightGraphPatternManager::BtnPatternApplyClick);
}

void TfLightGraphPatternManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again when the dialog is restored or reopened; a second run would start New
    // again.
    if (m_prepared)
        return;
    // The reject is queued so that the dialog closes from the event loop, after the show event has
    // finished.
    if (!Prepare())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

bool TfLightGraphPatternManager::Prepare()
{
    // Set before any work, because the New prompt below runs while this call is still open.
    m_prepared = true;
    if (!PatternList || !PropStore || !Chart) {
        uiSeam().error(this, rs(rsid::Error), rs(rsid::TplInvalidObjects));
        return false;
    }
    FillList();
    BtnPatternNew->setText(rs(rsid::TplNew));
    if (StartWithNew)
        BtnPatternNewClick();
    return true;
}

void TfLightGraphPatternManager::FillList()
{
    LbPatternList->clear();
    if (!PatternList)
        return;
    // Every entry gets a row, in list order, since SelectedTemplate uses the row number as the
    // list index. The arrow is display text only and never enters the name.
    for (int i = 0; i < PatternList->Count(); ++i) {
        const QString &name = PatternList->Items(i).Name;
        LbPatternList->addItem(i == PatternList->DefaultIndex ? QStringLiteral("->") + name : name);
    }
    if (PatternList->DefaultIndex >= 0 && PatternList->DefaultIndex < LbPatternList->count())
        LbPatternList->setCurrentRow(PatternList->DefaultIndex);
}

int TfLightGraphPatternManager::SelectedTemplate()
{
    int index = -1;
    for (int i = 0; i < LbPatternList->count() && index < 0; ++i)
        if (LbPatternList->item(i)->isSelected())
            index = i;
    // The check against Count guards against rows that are older than the list.
    if (index < 0 || !PatternList || index >= PatternList->Count()) {
        uiSeam().information(this, rs(rsid::TplDeletingCaption), rs(rsid::TplNoValidSelected));
        return -1;
    }
    return index;
}

// The callback runs even when the write failed, because the list in memory has changed all the
// same. PatternList must be set.
void TfLightGraphPatternManager::SaveIndex()
{
    if (!SavePatternList(*PatternList))
        uiSeam().error(this, rs(rsid::Error),
                       tr("The template list could not be written to \"%1\".").arg(PatternIndexFile()));
    if (OnListChanged)
        OnListChanged();
}

bool TfLightGraphPatternManager::WriteTemplate(const QString &fileName, bool replaceLook, unsigned parts,
                                               const TPatternAxesSettings &axes, const TColorSchema &colors,
                                               const TPatternAdditionalSettings &additional,
                                               const TPatternSeriesSettings &series)
{
    // The store keeps this file name after the call. CloseStore runs on the failure path too, so
    // each caller gets the store back closed.
    PropStore->FileName = fileName;
    bool written = false;
    if (PropStore->OpenStore() == 0) {
        // The look is replaced in memory: the old file stays whole until the new one is written.
        if (replaceLook)
            PropStore->Document()->Clear();
        written = SaveTemplate(*PropStore, *Chart, axes, colors, additional, series, parts);
    }
    PropStore->CloseStore();
    if (!written)
        uiSeam().error(this, rs(rsid::Error), tr("The template file \"%1\" could not be written.").arg(fileName));
    return written;
}

void TfLightGraphPatternManager::BtnPatternNewClick()
{
    if (!PatternList || !PropStore || !Chart)
        return;
    // The prompt starts with the last name entered, and a taken name stays in it for correction.
    // The name is remembered even if the editor is cancelled later.
    QString name = m_lastNewName;
    for (;;) {
        if (!InputPatternName(this, rs(rsid::TplNewCaption), rs(rsid::TplNamePrompt), name))
            return;
        m_lastNewName = name;
        // The match is exact, so "Pump" and "pump" can both exist.
        if (PatternList->IndexOfName(name) < 0)
            break;
        uiSeam().information(this, rs(rsid::TplNameCaption), rs(rsid::TplNameExists));
    }
    TPatternAxesSettings axes;
    // A new template starts from the ranges the chart has now, not from the 0 to 100 of the
    // settings class.
    Chart->EffectiveRange(axLeft, axes.LeftMin, axes.LeftMax);
    Chart->EffectiveRange(axRight, axes.RightMin, axes.RightMax);
    Chart->EffectiveRange(axBottom, axes.BottomMin, axes.BottomMax);
    axes.PatternIntervalLength = 1;
    TPatternSeriesSettings series;
    TPatternAdditionalSettings additional;
    TColorSchema colors;
    // The editor holds pointers to the settings above, so they are declared before it and outlive
    // it.
    TfPatternEditor editor(this);
    editor.AxesSettings = &axes;
    editor.SeriesSettings = &series;
    editor.AdditionalSettings = &additional;
    editor.PatternName = name;
    editor.SetEditMode(0);
    editor.ColorSchema = &colors;
    editor.ShowSettings();
    if (ExecPatternDialog(&editor) != QDialog::Accepted)
        return;
    // The file name is picked after OK and the entry is added only once the file is written, so a
    // cancel or a failed write leaves the list unchanged.
    const QString file = NewPatternFileName();
    if (!WriteTemplate(file, false, tpAll, axes, colors, additional, series))
        return;
    // The new template becomes the current one, but OnApplyPattern is not called here.
    PatternList->DefaultIndex = PatternList->Add(name, file);
    SaveIndex();
    FillList();
}

void TfLightGraphPatternManager::BtnPatternEditClick()
{
    const int index = SelectedTemplate();
    if (index < 0)
        return;
    const TLightGraphPatternInfo &info = PatternList->Items(index);
    if (info.IsDefault()) {
        uiSeam().information(this, rs(rsid::Information), rs(rsid::TplCannotEditDefault));
        return;
    }
    const QString file = PatternFilePath(info);
    TPatternAxesSettings axes;
    TPatternSeriesSettings series;
    TPatternAdditionalSettings additional;
    TColorSchema colors;
    PropStore->FileName = file;
    // If the file cannot be opened, the editor starts with the defaults of the settings classes.
    if (PropStore->OpenStore() == 0)
        ReadTemplateSettings(*PropStore, axes, colors, additional, series);
    PropStore->CloseStore();
    TfPatternEditor editor(this);
    editor.AxesSettings = &axes;
    editor.SeriesSettings = &series;
    editor.AdditionalSettings = &additional;
    editor.PatternName = info.Name;
    editor.SetEditMode(1);
    editor.ColorSchema = &colors;
    editor.ShowSettings();
    if (ExecPatternDialog(&editor) != QDialog::Accepted)
        return;
    // Unless the editor replaced the look, only the axes part is written and the rest of the
    // document is not cleared. Name and link stay the same, so the index needs no save.
    const unsigned parts = editor.LookReplaced ? (tpAxes | tpAll) : tpAxes;
    WriteTemplate(file, editor.LookReplaced, parts, axes, colors, additional, series);
}

void TfLightGraphPatternManager::BtnPatternDeleteClick()
{
    const int index = SelectedTemplate();
    if (index < 0)
        return;
    const TLightGraphPatternInfo &info = PatternList->Items(index);
    if (info.IsDefault()) {
        uiSeam().information(this, rs(rsid::Information), rs(rsid::TplCannotDeleteDefault));
        return;
    }
    // A template file is the user's work: it goes only on a clear Yes.
    if (uiSeam().question(this, rs(rsid::TplDeletingCaption),
                          tr("Do you want to delete the template \"%1\"?").arg(info.Name), UiButtons::YesNo,
                          UiAnswer::No)
        != UiAnswer::Yes)
        return;
    // The path is resolved while info is still valid; Delete below destroys the entry it refers
    // to. A file that is already missing does not stop the deletion, but one that cannot be
    // removed keeps its entry.
    const QString file = PatternFilePath(info);
    if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file)) {
        uiSeam().error(this, rs(rsid::Error), tr("The template file \"%1\" could not be deleted.").arg(file));
        return;
    }
    PatternList->Delete(index);
    // With DefaultIndex 3, deleting entry 1 moves it to 2 and the same template stays current.
    // Deleting entry 3 makes entry 0 current and applies it; deleting entry 4 changes nothing.
    if (index < PatternList->DefaultIndex) {
        --PatternList->DefaultIndex;
    } else if (index == PatternList->DefaultIndex) {
        PatternList->DefaultIndex = PatternList->IsEmpty() ? -1 : 0;
        if (!PatternList->IsEmpty() && OnApplyPattern)
            OnApplyPattern();
    }
    SaveIndex();
    FillList();
}

void TfLightGraphPatternManager::BtnPatternApplyClick()
{
    if (!PatternList)
        return;
    const int index = SelectedTemplate();
    if (index >= 0) {
        // The choice is made current before OnApplyPattern runs. Without a selection, DefaultIndex
        // keeps its value, and the callback and accept() still follow.
        PatternList->DefaultIndex = index;
        SaveIndex();
        FillList();
    }
    if (OnApplyPattern)
        OnApplyPattern();
    accept();
}
