// The template manager, editor and prompts on a history graph window, offscreen: the dialogs
// run through the dialog hook (the test works their controls), boxes through the scripted seam.
#include "graph/chart/ChartModel.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/PatternDialogs.h"
#include "graph/templates/TGraphPatterns.h"
#include "graph/templates/TfDialogNewPatternName.h"
#include "graph/templates/TfLightGraphPatternManager.h"
#include "graph/templates/TfLightGraphPatternXRangeRequest.h"
#include "graph/templates/TfPatternEditor.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/QuorAppFolders.h"
#include "platform/IniFile.h"
#include "platform/UiSeam.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <deque>
#include <gtest/gtest.h>

namespace {

using graphtest::DataFolderScope;

// Answers the dialogs in turn: each step gets the dialog and returns its result.
struct DialogScript {
    // Used from the front. A running step may add more steps for the dialogs it opens itself, as
    // the manager tests do.
    std::deque<std::function<int(QDialog *)>> steps;
    std::vector<QString> shown;  // object names of the dialogs, in order
    DialogScript()
    {
        // The hook is global and keeps a pointer to this object. Only one script can be active at
        // a time: a second one would take over the hook and clear it when destroyed.
        PatternDialogExecHook = [this](QDialog *d) {
            // Recorded before the check for an empty script, so a dialog without a step is listed
            // as well.
            shown.push_back(d->objectName());
            // A dialog nobody planned for is answered like Cancel, so the test does not wait in
            // it.
            if (steps.empty())
                return int(QDialog::Rejected);
            // The step is taken out of the queue before it runs, because it may open another
            // dialog and enter this hook again. That dialog must find the next step at the front,
            // not this one.
            auto step = std::move(steps.front());
            steps.pop_front();
            return step(d);
        };
    }
    ~DialogScript() { PatternDialogExecHook = nullptr; }
    // The name prompt answered with a name (its prefilled text goes to *prefilled).
    void name(const QString &n, QString *prefilled = nullptr)
    {
        // The name is captured by value but prefilled as a pointer, so the caller's string must
        // live until the step has run.
        steps.push_back([n, prefilled](QDialog *d) {
            auto *dlg = qobject_cast<TfDialogNewPatternName *>(d);
            EXPECT_TRUE(dlg);
            if (prefilled)
                *prefilled = dlg->EdtName->text();
            dlg->EdtName->setText(n);
            dlg->BtnOkClick();
            return d->result();
        });
    }
    void editor(std::function<void(TfPatternEditor &)> f)
    {
        steps.push_back([f](QDialog *d) {
            auto *e = qobject_cast<TfPatternEditor *>(d);
            EXPECT_TRUE(e);
            // An empty function is allowed and means that the editor is confirmed just as it
            // opened.
            if (f)
                f(*e);
            e->BtnOkClick();
            return e->result();
        });
    }
    void cancel() { steps.push_back([](QDialog *) { return int(QDialog::Rejected); }); }
};

// The order of the members matters, since they are destroyed from last to first. The manager goes
// before the window whose list it points to, and the window goes while the scratch folder and the
// scripted boxes still exist, as closing it can write the index.
struct Manager : ::testing::Test {
    quortest::ScratchDir data;
    DataFolderScope scope{data.path()};
    ScriptedUiSeam seam;
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> form;
    // Counts the calls of OnApplyPattern on the manager that reopen builds. For that manager the
    // counter replaces the real apply, so the chart itself is not changed.
    int applied = 0;
    std::unique_ptr<TfLightGraphPatternManager> m;

    void SetUp() override
    {
        fx.AddData(fx.AddChannel(dtRqAnlg), 60, graphtest::BaseTime());
        fx.AddData(fx.AddChannel(dtRqAnlg), 60, graphtest::BaseTime());
        form = std::make_unique<TfGraphForm>();
        form->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*form, fx.Lists);
        reopen();
    }
    void reopen()
    {
        // The manager works on the window's own list, store and chart through pointers, which have
        // to be set before Prepare. A change made through list() is therefore seen by both.
        m = std::make_unique<TfLightGraphPatternManager>(form.get());
        m->PatternList = &form->Patterns->PatternList;
        m->PropStore = &form->Patterns->PropStore;
        m->Chart = &form->Chart();
        m->OnApplyPattern = [this] { ++applied; };
        ASSERT_TRUE(m->Prepare());
    }
    TLightGraphPatternList &list() { return form->Patterns->PatternList; }
    QString folder() const { return data.path() + "/Graph/Pattern/"; }
    // Each call makes a new reader, so a check after an action does not use values read before it.
    TIniFile index() const { return TIniFile(folder() + "source.gpl"); }
    // The rows as the user sees them, with "->" in front of the current template.
    QStringList items() const
    {
        QStringList n;
        for (int i = 0; i < m->LbPatternList->count(); ++i)
            n << m->LbPatternList->item(i)->text();
        return n;
    }
    // A new template of that name with a fixed left range.
    void addTemplate(DialogScript &script, const QString &name, double lo = 5, double hi = 25)
    {
        // Both answers are queued before the click, because BtnPatternNewClick opens the name
        // prompt and then the editor before it returns.
        script.name(name);
        script.editor([lo, hi](TfPatternEditor &e) {
            e.LeftAxis.Range->setChecked(true);
            e.LeftAxis.Automatic->setChecked(false);
            e.LeftAxis.Start->setValue(lo);
            e.LeftAxis.End->setValue(hi);
        });
        m->BtnPatternNewClick();
    }
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> t;
        for (const UiBoxRequest &b : seam.boxes)
            t.push_back(b.text);
        return t;
    }
};

} // namespace

TEST_F(Manager, NewWritesTheTemplateAndTheIndexAtOnceAndAsksAgainForAnExistingName)
{
    // The built-in template takes row 0 and is current at the start. Added templates therefore
    // begin at index 1, and the first one gets the file item1.gpn.
    EXPECT_EQ(items(), QStringList({"->default"}));
    DialogScript script;
    addTemplate(script, "Warm");
    ASSERT_EQ(list().Count(), 2);
    EXPECT_EQ(list().DefaultIndex, 1);
    EXPECT_EQ(list().Items(1).Link, folder() + "item1.gpn");
    EXPECT_TRUE(QFile::exists(folder() + "item1.gpn"));
    EXPECT_EQ(items(), QStringList({"default", "->Warm"}));
    // The index holds the new template before the window closes.
    EXPECT_EQ(index().ReadInteger("General", "Count", 0), 2);
    // The index stores the current template by its name, not by its number.
    EXPECT_EQ(index().ReadString("General", "Default"), "Warm");
    // The section number is the position in the list, so the entry at index 1 is found under
    // Pattern1.
    EXPECT_EQ(index().ReadString("Pattern1", "Link"), folder() + "item1.gpn");
    TIniFile file(folder() + "item1.gpn");
    EXPECT_TRUE(file.SectionExists("Panel")) << "the look";
    // 25 is the upper limit that addTemplate enters when the caller gives none.
    EXPECT_EQ(file.ReadFloat("LeftAxis", "Maximum", 0), 25);
    EXPECT_EQ(applied, 0) << "a new template is not applied";

    // The same name again: refused, asked again with that name, then another one.
    QString prefilled;
    // One click uses three steps: "Warm" is refused, the prompt opens again and gets "Cool", then
    // the editor is confirmed unchanged.
    script.name("Warm");
    script.name("Cool", &prefilled);
    script.editor({});
    m->BtnPatternNewClick();
    EXPECT_EQ(prefilled, "Warm");
    ASSERT_FALSE(seam.boxes.empty());
    EXPECT_EQ(seam.boxes.back().text, "Invalid template name.\rSelected template name already exists.");
    EXPECT_EQ(list().Count(), 3);
    EXPECT_EQ(list().Items(2).Link, folder() + "item2.gpn");

    // Cancel in the editor adds nothing.
    script.name("Never");
    // The name is accepted and the cancel answers the editor. Neither an entry nor a file may
    // remain from the accepted name.
    script.cancel();
    m->BtnPatternNewClick();
    EXPECT_EQ(list().Count(), 3);
    EXPECT_FALSE(QFile::exists(folder() + "item3.gpn"));
}

TEST_F(Manager, EditWithoutGetKeepsTheLookAndWithGetTakesTheChartsLook)
{
    DialogScript script;
    addTemplate(script, "Warm");
    const QString file = folder() + "item1.gpn";
    // The whole section is kept, so a change to any value of the look would show, not just one to
    // the colour.
    const QStringList panelBefore = TIniFile(file).ReadSectionValues("Panel");
    // The chart is changed after the template was saved. File and chart now differ, and the Panel
    // section tells which of the two an edit has written.
    form->Chart().Panel.Color = RGBToColor(200, 220, 255);

    m->LbPatternList->setCurrentRow(1);
    script.editor([](TfPatternEditor &e) {
        EXPECT_FALSE(e.BtnGet->isHidden());
        EXPECT_DOUBLE_EQ(e.LeftAxis.End->value(), 25) << "the file's settings are shown";
        // Only a setting is changed and BtnGet is left alone, so the edit must write the new width
        // and keep the saved look.
        e.SpinPenWidth->setValue(4);
    });
    m->BtnPatternEditClick();
    EXPECT_EQ(TIniFile(file).ReadSectionValues("Panel"), panelBefore);
    EXPECT_EQ(TIniFile(file).ReadInteger("Series", "PenWidth", 0), 4);

    // The template is still selected from the first edit. The width stays 4 because the editor
    // loads it from the file and stores it back along with the new look.
    script.editor([](TfPatternEditor &e) { e.BtnGet->click(); });
    m->BtnPatternEditClick();
    EXPECT_EQ(TIniFile(file).ReadInteger("Panel", "Color", 0), RGBToColor(200, 220, 255));
    EXPECT_EQ(TIniFile(file).ReadInteger("Series", "PenWidth", 0), 4);

    // The built-in template cannot be edited.
    m->LbPatternList->setCurrentRow(0);
    // No editor step is queued here, as the refusal has to come without the editor.
    m->BtnPatternEditClick();
    EXPECT_EQ(seam.boxes.back().text, "Unable to edit default template.");
}

TEST_F(Manager, AFailedWriteLeavesTheListAndReportsIt)
{
    DialogScript script;
    addTemplate(script, "Warm");
    const QString file = folder() + "item1.gpn";
    // Read as raw bytes, so that the comparison after the failed edit covers the entire file.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // An entry whose file lies under a regular file: the edit cannot be written.
    QFile(data.file("plain")).open(QIODevice::WriteOnly);
    // The entry is added directly to the list, past the manager, so FillList has to run before row
    // 2 can be selected.
    list().Add("Lost", data.file("plain") + "/item9.gpn");
    m->FillList();
    m->LbPatternList->setCurrentRow(2);
    seam.boxes.clear();
    script.editor([](TfPatternEditor &e) { e.BtnGet->click(); });
    EXPECT_NO_THROW(m->BtnPatternEditClick());
    // The failure is reported in one box only, and no exception may leave the click handler.
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_TRUE(seam.boxes[0].text.contains("could not be written"));
    EXPECT_EQ([&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);
    // The built-in template, "Warm" and "Lost" are all still there: a failed edit does not remove
    // its entry.
    EXPECT_EQ(list().Count(), 3);

    // A template folder that cannot be made: New adds no entry.
    DataFolderScope broken(data.file("plain"));
    seam.boxes.clear();
    addTemplate(script, "Cool");
    EXPECT_EQ(list().Count(), 3);
    ASSERT_FALSE(seam.boxes.empty());
    EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Error);
}

TEST_F(Manager, DeleteAsksFirstAndMovesTheCurrentTemplate)
{
    DialogScript script;
    addTemplate(script, "A");
    addTemplate(script, "B");
    addTemplate(script, "C");
    // Every new template becomes current, so after three of them it is "C" at index 3.
    ASSERT_EQ(list().DefaultIndex, 3);
    // No: nothing goes.
    m->LbPatternList->setCurrentRow(1);
    // The answer is queued before the click because the question is asked and answered inside the
    // call.
    seam.queueAnswer(UiAnswer::No);
    m->BtnPatternDeleteClick();
    EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Question);
    EXPECT_EQ(list().Count(), 4);
    EXPECT_TRUE(QFile::exists(folder() + "item1.gpn"));
    // Yes below the current one: the current one stays current.
    m->LbPatternList->setCurrentRow(1);
    seam.queueAnswer(UiAnswer::Yes);
    m->BtnPatternDeleteClick();
    EXPECT_FALSE(QFile::exists(folder() + "item1.gpn"));
    // Deleting index 1 moves "C" from 3 to 2, and the current index has to move with it. The
    // template in use is still the same one, so nothing is applied.
    EXPECT_EQ(list().DefaultIndex, 2);
    EXPECT_EQ(items(), QStringList({"default", "B", "->C"}));
    EXPECT_EQ(index().ReadInteger("General", "Count", 0), 3);
    EXPECT_EQ(applied, 0);
    // The current one: the first becomes current and is applied.
    m->LbPatternList->setCurrentRow(2);
    seam.queueAnswer(UiAnswer::Yes);
    m->BtnPatternDeleteClick();
    EXPECT_EQ(list().DefaultIndex, 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(index().ReadString("General", "Default"), "default");
    // The built-in one is refused without a question.
    m->LbPatternList->setCurrentRow(0);
    // Comparing the count before and after shows that only the refusal appeared, with no question
    // ahead of it.
    const std::size_t boxes = seam.boxes.size();
    m->BtnPatternDeleteClick();
    ASSERT_EQ(seam.boxes.size(), boxes + 1);
    EXPECT_EQ(seam.boxes.back().text, "Unable to delete default template.");
    EXPECT_EQ(list().Count(), 2);
}

// The window's template combo follows every change of the list while the manager is still
// open, and the index keeps no entry of a deleted template.
TEST_F(Manager, ComboAndIndexFollowADeleteAtOnce)
{
    DialogScript script;
    std::vector<QStringList> comboSeen;
    auto *combo = form->pToolbarPanel->findChild<QComboBox *>("CbPatterns");
    ASSERT_TRUE(combo);
    auto comboItems = [combo] {
        QStringList n;
        for (int i = 0; i < combo->count(); ++i)
            n << combo->itemText(i);
        return n;
    };
    // The step runs while the window's own manager is open, so the combo box is read before that
    // dialog has closed. The name and editor dialogs opened inside it take the steps queued here.
    script.steps.push_back([&](QDialog *d) {
        auto *mgr = qobject_cast<TfLightGraphPatternManager *>(d);
        EXPECT_TRUE(mgr && mgr->Prepare());
        for (const char *name : {"A", "B", "C"}) {
            script.name(name);
            script.editor([](TfPatternEditor &) {});
            mgr->BtnPatternNewClick();
        }
        comboSeen.push_back(comboItems());
        // Row 3 is "C", the current template, and row 1 is "A". Going from the bottom up keeps the
        // row of "A" valid after the first delete.
        for (int row : {3, 1}) {
            mgr->LbPatternList->setCurrentRow(row);
            seam.queueAnswer(UiAnswer::Yes);
            mgr->BtnPatternDeleteClick();
            comboSeen.push_back(comboItems());
        }
        // The manager is left with a rejection on purpose: the changes must hold without being
        // confirmed.
        return int(QDialog::Rejected);
    });
    form->Button("SbPatternApply")->click();
    // One snapshot after the three additions and one after each of the two deletes. This has to
    // stop the test on failure, since the entries are indexed next.
    ASSERT_EQ(comboSeen.size(), 3u);
    EXPECT_EQ(comboSeen[0], QStringList({"default", "A", "B", "C"}));
    EXPECT_EQ(comboSeen[1], QStringList({"default", "A", "B"}));
    EXPECT_EQ(comboSeen[2], QStringList({"default", "B"}));
    const TIniFile ini = index();
    EXPECT_EQ(ini.ReadInteger("General", "Count", 0), 2);
    // "B" moves from Pattern2 up to Pattern1, so both higher sections must be removed and not just
    // left out of the count.
    for (const char *gone : {"Pattern2", "Pattern3"})
        EXPECT_FALSE(ini.SectionExists(gone)) << gone;
    EXPECT_EQ(ini.ReadString("Pattern1", "Name"), "B");
}

TEST_F(Manager, DeletingTheLastTemplateLeavesNoneCurrent)
{
    // The built-in template cannot be deleted through the manager, so a list without it is set up
    // by hand. "Only" then stands in row 0 and can still be deleted: the refusal does not depend
    // on the row alone.
    list().Clear();
    list().Add("Only", folder() + "item1.gpn");
    list().DefaultIndex = 0;
    m->FillList();
    m->LbPatternList->setCurrentRow(0);
    seam.queueAnswer(UiAnswer::Yes);
    m->BtnPatternDeleteClick();
    EXPECT_EQ(list().Count(), 0);
    // -1 means that no template is current. With nothing left to fall back on, the delete applies
    // nothing either.
    EXPECT_EQ(list().DefaultIndex, -1);
    EXPECT_EQ(applied, 0);
    // The window then says there is nothing to apply.
    form->Patterns->ApplyPattern();
    EXPECT_EQ(seam.boxes.back().text, "Error: \rThere is no template in the list.");
}

TEST_F(Manager, ApplyWithoutASelectionStillAppliesAndCloses)
{
    DialogScript script;
    addTemplate(script, "Warm");
    // Without a selection the current index stays at 1. After the message "Warm" is applied again
    // and the dialog closes as accepted.
    m->LbPatternList->clearSelection();
    m->BtnPatternApplyClick();
    EXPECT_EQ(seam.boxes.back().text, "No valid template found.");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(m->result(), QDialog::Accepted);
    EXPECT_EQ(list().DefaultIndex, 1);

    // The first manager has closed, so a new one is built on the same window and list. The counter
    // runs on, which is why 2 is expected at the end.
    reopen();
    m->LbPatternList->setCurrentRow(0);
    m->BtnPatternApplyClick();
    EXPECT_EQ(list().DefaultIndex, 0);
    EXPECT_EQ(index().ReadString("General", "Default"), "default");
    EXPECT_EQ(applied, 2);
}

TEST_F(Manager, TheWindowsManagerButtonAndComboApplyTheChosenTemplate)
{
    DialogScript script;
    // Here the window opens the manager itself, so Apply reaches the real chart and not the
    // fixture's counter.
    script.steps.push_back([&script](QDialog *d) {
        auto *mgr = qobject_cast<TfLightGraphPatternManager *>(d);
        EXPECT_TRUE(mgr && mgr->Prepare());
        script.name("Warm");
        script.editor([](TfPatternEditor &e) {
            e.LeftAxis.Range->setChecked(true);
            e.LeftAxis.Automatic->setChecked(false);
            e.LeftAxis.Start->setValue(40);
            e.LeftAxis.End->setValue(60);
        });
        mgr->BtnPatternNewClick();
        mgr->LbPatternList->setCurrentRow(1);
        mgr->BtnPatternApplyClick();
        return d->result();
    });
    form->Button("SbPatternApply")->click();
    // The manager comes first because names are recorded when a dialog opens, and the other two
    // open while its step is still running.
    EXPECT_EQ(script.shown, std::vector<QString>({"TfLightGraphPatternManager", "TfDialogNewPatternName", "TfPatternEditor"}));
    auto *combo = form->pToolbarPanel->findChild<QComboBox *>("CbPatterns");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(form->Chart().Axis(axLeft).Automatic);
    EXPECT_DOUBLE_EQ(form->Chart().Axis(axLeft).Minimum, 40);
    EXPECT_TRUE(form->Button("sbUndoZoom")->isEnabled()) << "the template's ranges are a zoom step";
    // The combo back to the built-in template: the axes follow the data again.
    combo->setCurrentIndex(0);
    // setCurrentIndex alone does not send activated, which stands for the user's choice.
    Q_EMIT combo->activated(0);
    EXPECT_TRUE(form->Chart().Axis(axLeft).Automatic);
    // A choice in the combo box is written to the index as well, without the manager.
    EXPECT_EQ(index().ReadString("General", "Default"), "default");
}

TEST(TemplateNamePrompt, BlankNamesAreRefusedByTheButtonAndByEnter)
{
    ScriptedUiSeam seam;
    TfDialogNewPatternName dlg;
    dlg.show();
    dlg.EdtName->setText("   ");
    dlg.BtnOk->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Invalid name");
    EXPECT_EQ(seam.boxes[0].text, "Minimum lenght of the name must be at least one character except spacing.");
    dlg.EdtName->setFocus();
    // Enter reaches the dialog by another way than the button, and has to meet the same check
    // instead of closing the dialog.
    QTest::keyClick(dlg.EdtName, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(seam.boxes.size(), 2u);
    dlg.EdtName->setText(QString(40, 'x'));
    // The field cuts the text at 30 characters, so a longer name never gets as far as the check.
    EXPECT_EQ(dlg.EdtName->text().size(), 30);
    // Spaces around a name are no reason to refuse it; only a name made of nothing else is.
    dlg.EdtName->setText(" Warm ");
    QTest::keyClick(dlg.EdtName, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(seam.boxes.size(), 2u);
}

namespace {

// The settings are declared before the editor, which holds pointers to them, so they outlive it.
// The editor works in its controls and stores into these objects only when OK is accepted.
struct PatternEditor : ::testing::Test {
    ScriptedUiSeam seam;
    TPatternAxesSettings axes;
    TPatternSeriesSettings series;
    TPatternAdditionalSettings additional;
    TColorSchema colors;
    TfPatternEditor e;
    void SetUp() override
    {
        // A valid range of one day, because the bottom pickers are checked even if the test never
        // touches them.
        axes.BottomMin = graphtest::BaseTime();
        axes.BottomMax = graphtest::BaseTime() + 1;
        e.AxesSettings = &axes;
        e.SeriesSettings = &series;
        e.AdditionalSettings = &additional;
        e.ColorSchema = &colors;
        e.PatternName = "Warm";
        // The mode for a new template: BtnGet is hidden and the info text speaks of creating one.
        e.SetEditMode(0);
        // Fills the controls from the settings, so the pointers have to be set before this call.
        ASSERT_TRUE(e.ShowSettings());
    }
};

} // namespace

TEST_F(PatternEditor, ValidateRangesNamesEachFailingAxis)
{
    EXPECT_TRUE(e.ValidateRanges().isEmpty());
    e.LeftAxis.Range->setChecked(true);
    e.LeftAxis.Automatic->setChecked(false);
    // Equal limits are the edge case: 5 to 5 is refused, as the minimum must be strictly less than
    // the maximum.
    e.LeftAxis.Start->setValue(5);
    e.LeftAxis.End->setValue(5);
    EXPECT_EQ(e.ValidateRanges(), "Invalid range settings of axes\rLeft Y axis\rAxes minimum must be less then maximum.");
    // The bottom pickers count even while the range is automatic.
    e.CbBottomRange->setChecked(true);
    // The end started one day after the start; now it lies one day before it.
    e.DtpEndDate->setDate(e.DtpStartDate->date().addDays(-1));
    EXPECT_EQ(e.ValidateRanges(),
              "Invalid range settings of axes\rLeft Y axis\rBottom X axis\rAxes minimum must be less then maximum.");
    e.BtnOkClick();
    EXPECT_NE(e.result(), QDialog::Accepted);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].caption, "Axes range settings");
    // The controls have both ranges switched on by now, yet the settings still hold 0.
    EXPECT_EQ(axes.RangeEnabled, 0u) << "nothing stored while refused";
    // Both faults are removed, 5 to 6 on the left and two days at the bottom, so the same editor
    // can now be accepted.
    e.LeftAxis.End->setValue(6);
    e.DtpEndDate->setDate(e.DtpStartDate->date().addDays(2));
    e.BtnOkClick();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(axes.RangeEnabled, TPatternAxesSettings::reLeft | TPatternAxesSettings::reBottom);
    EXPECT_DOUBLE_EQ(axes.LeftMax, 6);
}

TEST_F(PatternEditor, VariableIntervalIsKeptInMinutesAndShownAsDaysHoursMinutes)
{
    e.CbBottomRange->setChecked(true);
    e.CbBottomAutomatic->setChecked(false);
    e.RbVariable->setChecked(true);
    e.EdDays->setValue(1);
    e.EdHours->setValue(2);
    e.EdMinutes->setValue(30);
    e.BtnOkClick();
    ASSERT_EQ(e.result(), QDialog::Accepted);
    EXPECT_TRUE(axes.PatternInterval);
    // 1 day is 1440 minutes and 2 hours are 120, so with the 30 minutes the length is 1590.
    EXPECT_EQ(axes.PatternIntervalLength, 1590);

    // Through the file and back into a new editor.
    quortest::ScratchDir dir;
    TGraphPropSaveManager store;
    store.FileName = dir.file("t.gpn");
    ASSERT_EQ(store.OpenStore(), 0);
    TChartModel chart;
    ASSERT_TRUE(SaveTemplate(store, chart, axes, colors, additional, series, tpAll));
    store.CloseStore();
    // Closed after writing and opened again, so that the values come from the file. They go into a
    // fresh settings object, which cannot hold the 1590 from before.
    ASSERT_EQ(store.OpenStore(), 0);
    TPatternAxesSettings read;
    ReadTemplateSettings(store, read, colors, additional, series);
    EXPECT_EQ(read.PatternIntervalLength, 1590);
    // Only the axes and series settings are given to this editor; ShowSettings has to succeed
    // without the other two.
    TfPatternEditor again;
    again.AxesSettings = &read;
    again.SeriesSettings = &series;
    ASSERT_TRUE(again.ShowSettings());
    // The way back: 1590 less 1440 leaves 150 minutes, shown as 2 hours and 30 minutes.
    EXPECT_EQ(again.EdDays->value(), 1);
    EXPECT_EQ(again.EdHours->value(), 2);
    EXPECT_EQ(again.EdMinutes->value(), 30);
    EXPECT_TRUE(again.RbVariable->isChecked());
}

// A variable interval needs a length: 0 d 0 h 0 min is refused with its reason, a minute is
// taken.
TEST_F(PatternEditor, VariableIntervalOfNoLengthIsRefused)
{
    e.CbBottomRange->setChecked(true);
    e.CbBottomAutomatic->setChecked(false);
    e.RbVariable->setChecked(true);
    struct Case { int days, hours, minutes; bool accepted; };
    // The two cases lie on either side of the limit, with one minute as the shortest length
    // accepted.
    for (const Case &c : {Case{0, 0, 0, false}, Case{0, 0, 1, true}}) {
        e.EdDays->setValue(c.days);
        e.EdHours->setValue(c.hours);
        e.EdMinutes->setValue(c.minutes);
        seam.boxes.clear();
        // The same dialog is used for both cases, so its result is reset and an earlier one cannot
        // be taken for this one.
        e.setResult(QDialog::Rejected);
        e.BtnOkClick();
        EXPECT_EQ(e.result() == QDialog::Accepted, c.accepted) << c.minutes;
        EXPECT_EQ(seam.boxes.size(), c.accepted ? 0u : 1u) << c.minutes;
    }
    EXPECT_EQ(axes.PatternIntervalLength, 1);
}

TEST_F(PatternEditor, EnablingFollowsTheCheckBoxes)
{
    // The first three fields are the check boxes to set, the other four say which controls must
    // then be enabled. With the range on and automatic off, the fixed kind enables the pickers and
    // the variable kind the day, hour and minute fields.
    struct Case {
        bool range, automatic, variable;
        bool autoOn, kindsOn, pickersOn, editsOn;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false},
        {true, true, false, true, false, false, false},
        {true, false, false, true, true, true, false},
        {true, false, true, true, true, false, true},
    };
    for (const Case &c : cases) {
        e.CbBottomRange->setChecked(c.range);
        e.CbBottomAutomatic->setChecked(c.automatic);
        (c.variable ? e.RbVariable : e.RbFixed)->setChecked(true);
        EXPECT_EQ(e.CbBottomAutomatic->isEnabled(), c.autoOn);
        EXPECT_EQ(e.RbFixed->isEnabled(), c.kindsOn);
        EXPECT_EQ(e.DtpStartDate->isEnabled(), c.pickersOn);
        EXPECT_EQ(e.EdDays->isEnabled(), c.editsOn);
        e.LeftAxis.Range->setChecked(c.range);
        e.LeftAxis.Automatic->setChecked(c.automatic);
        // The left axis has no variable kind, so its limits depend on the two check boxes alone.
        EXPECT_EQ(e.LeftAxis.Start->isEnabled(), c.range && !c.automatic);
    }
    EXPECT_FALSE(e.Lines[0].Value->isEnabled());
    e.Lines[0].Enable->setChecked(true);
    EXPECT_TRUE(e.Lines[0].Value->isEnabled());
    EXPECT_TRUE(e.BtnGet->isHidden()) << "Get only when editing";
    EXPECT_EQ(e.LabInfo->text(), "Template is created on the basis of current graph settings. Specify next settings.");
}

TEST_F(PatternEditor, ColourListAddRemoveEditAndOff)
{
    // Stands in for the colour dialog: it gives back green and reports acceptance. It is global
    // and is cleared as soon as the last colour has been picked.
    PatternColorDialogHook = [](TColor &c) {
        c = RGBToColor(0, 200, 0);
        return true;
    };
    e.CbUseColors->setChecked(true);
    e.BtnColorAdd->click();
    e.BtnColorAdd->click();
    EXPECT_EQ(e.GridColors->rowCount(), 2);
    EXPECT_EQ(e.GridColors->item(1, 0)->text(), "Series #2");
    EXPECT_EQ(e.Colors[1], 16711680);
    // Only the first row is edited, so the second keeps the colour it got when it was added.
    e.GridColors->selectRow(0);
    e.BtnColorEdit->click();
    e.Lines[2].Enable->setChecked(true);
    // The colour panel of a limit line goes through the same hook, so it becomes green too.
    // Lines[2] is stored as LimitLine2Hi.
    e.Lines[2].ColorPanel->click();
    PatternColorDialogHook = nullptr;
    e.BtnOkClick();
    ASSERT_EQ(e.result(), QDialog::Accepted);
    ASSERT_EQ(colors.Count(), 2);
    EXPECT_EQ(colors.Items(0)->Color, RGBToColor(0, 200, 0));
    EXPECT_TRUE(additional.LimitLine2Hi.Enabled);
    EXPECT_EQ(additional.LimitLine2Hi.Color, RGBToColor(0, 200, 0));

    // A second editor on the same schema first shows both stored colours, so the empty list at the
    // end is the work of its OK.
    TfPatternEditor off;
    off.AxesSettings = &axes;
    off.SeriesSettings = &series;
    off.ColorSchema = &colors;
    ASSERT_TRUE(off.ShowSettings());
    EXPECT_EQ(off.GridColors->rowCount(), 2);
    off.CbUseColors->setChecked(false);
    off.BtnOkClick();
    EXPECT_FALSE(colors.Enabled);
    EXPECT_EQ(colors.Count(), 0) << "a list switched off is emptied";
}

TEST(TemplateIntervalPrompt, ChoicesCloseWithTheirAnswer)
{
    const TDateTime start = graphtest::BaseTime() + 0.25;
    {
        TfLightGraphPatternXRangeRequest dlg;
        dlg.IntervalStart = start;
        // The start is set before the dialog is shown, and the pickers then have to hold it.
        dlg.show();
        EXPECT_EQ(dlg.DtpStartDate->date(), dt::toQDate(start));
        dlg.RbFromRecordEnd->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // The answer is 2 for the record's end, 1 for its start and 0 for a start entered by hand.
        // For the record's end the start is left as it was.
        EXPECT_EQ(dlg.IntervalChoice, 2);
        EXPECT_NEAR(dlg.IntervalStart, start, dt::OneSecond);
    }
    {
        TfLightGraphPatternXRangeRequest dlg;
        dlg.IntervalStart = start;
        dlg.show();
        // Only the time is changed. The date of the start is kept, so the result is 13:30 on the
        // same day.
        dlg.DtpStartTime->setTime(QTime(13, 30, 0));
        QTest::keyClick(dlg.DtpStartTime, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.IntervalChoice, 0);
        EXPECT_NEAR(dlg.IntervalStart, dt::dateOf(start) + dt::encodeTime(13, 30, 0), dt::OneSecond);
    }
    // Through the prompt function: Cancel answers false and keeps the start.
    DialogScript script;
    script.cancel();
    TDateTime s = start;
    // 7 is none of the answers, so finding it again after Cancel shows that the choice was not
    // written.
    int choice = 7;
    EXPECT_FALSE(PatternIntervalDialog(nullptr)(s, choice));
    EXPECT_EQ(s, start);
    EXPECT_EQ(choice, 7);
    // The same two variables are used again, so the step from 7 to 1 shows that an accepted prompt
    // does write its answer.
    script.steps.push_back([](QDialog *d) {
        qobject_cast<TfLightGraphPatternXRangeRequest *>(d)->RbFromRecordStart->click();
        return d->result();
    });
    EXPECT_TRUE(PatternIntervalDialog(nullptr)(s, choice));
    EXPECT_EQ(choice, 1);
}

TEST_F(Manager, AWindowThatLeftTheListAloneDoesNotWriteItBackWhenItCloses)
{
    auto other = std::make_unique<TfGraphForm>();  // loaded the list before the change below
    DialogScript script;
    addTemplate(script, "Warm");
    ASSERT_EQ(index().ReadInteger("General", "Count", 0), 2);
    // This window still holds the list without "Warm". If closing wrote it, the count would go
    // back to 1 and the new entry would be lost.
    other.reset();
    EXPECT_EQ(index().ReadInteger("General", "Count", 0), 2);
    EXPECT_EQ(index().ReadString("General", "Default"), "Warm");
    // The window that used its manager keeps its last state when it closes.
    list().DefaultIndex = 0;
    form->Patterns->ShowPatternManager(false);  // closed at once by the empty script
    // The manager points into the window's list, so it is released before the window.
    m.reset();
    form.reset();
    EXPECT_EQ(index().ReadString("General", "Default"), "default");
}
