// Annotations of the graph window and the notes of samples they show: identities, when a box
// is shown, where a note's box goes, and which edits write a note (attach, the editor's OK and
// Cancel, Remove Pointer, Delete), with the database's refusal, the question before replacing
// a note, a moved note, a login without the right to write notes, "Hide all notes", "Apply to
// all", and a picture of the history graph with notes.
#include "graph/chart/ChartView.h"
#include "graph/chart/GraphAnnotation.h"
#include "graph/window/TfAnnotationEditor.h"
#include "graph/window/uLightGraphNotes.h"
#include "graph/window/uQuorViewerChart.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include "graph/store/TGraphPropSaveManager.h"
#include "model/VireoLog.h"

#include "GraphFixture.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// What the dialogs of the annotation menu answer; restores the real ones afterwards.
struct DialogScript {
    std::function<bool(QDialog &)> answer;
    int shown = 0;
    QStringList names;
    DialogScript()
    {
        RunAnnotationDialog = [this](QDialog &d) {
            ++shown;
            names << d.objectName();
            return answer ? answer(d) : false;
        };
    }
    ~DialogScript() { RunAnnotationDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; }; }
};

// The editor's text changed to a value and accepted, or left alone and accepted/cancelled.
std::function<bool(QDialog &)> editorAnswer(const QString *newText, bool accept)
{
    return [newText, accept](QDialog &d) {
        if (auto *e = qobject_cast<TfAnnotationEditor *>(&d); e && newText)
            e->TextEdit->setPlainText(*newText);
        return accept;
    };
}

struct NoteWrite {
    int channel;
    QString text;
    TDateTime time;
    bool operator==(const NoteWrite &) const = default;
};

std::ostream &operator<<(std::ostream &os, const NoteWrite &w)
{
    return os << "(" << w.channel << ", \"" << w.text.toStdString() << "\", " << std::setprecision(17) << w.time << ")";
}

// A history graph over two analog channels and a two-state one, 60 samples a minute apart;
// the first analog channel's sample 10 carries a note. The note event records every write
// and answers as told.
struct Notes : ::testing::Test {
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> form;
    std::vector<NoteWrite> writes;
    bool refuse = false;
    ScriptedUiSeam ui;
    DialogScript dialogs;

    void SetUp() override { open(true); }

    void open(bool writable)
    {
        if (fx.Lists.Count() == 0) {
            for (TDataType t : {dtRqAnlg, dtRqAnlg, dtRqBin})
                fx.AddData(fx.AddChannel(t, 1), 60, graphtest::BaseTime());
            fx.Lists.GetItem(0)->Items[10].SetNote(QStringLiteral("door opened"));
            // The second channel runs above the first, so that a click finds one line.
            for (int i = 0; i < 60; ++i)
                fx.Lists.GetItem(1)->Items[i].As<TFlatItemAnlg>()->Value = 40 - 0.25 * i;
        }
        form = std::make_unique<TfGraphForm>(nullptr);
        form->SetDisplayMode(gdmDatabase);
        if (writable)
            form->OnDBNoteChanged = [this](int ch, const QString &text, TDateTime t) {
                writes.push_back({ch, text, t});
                if (refuse)
                    return false;
                // As the kernel does: the sample shows the note the database took.
                if (TFlatItem *s = sampleAt(ch, t))
                    s->SetNote(text);
                return true;
            };
        form->Notes->Lists = &fx.Lists;
        TQUORViewerChart::BuildSeries(*form, fx.Lists);
        form->SeriesModel().SetSeriesClipping(-1);
        form->chMainChartUndoZoom();
        form->ArrangeToolbar();
        form->SeriesModel().LimitBinarySeries();
        form->FillSeriesList();
        form->resize(1100, 700);
        form->show();
        form->RefreshChart();
    }

    TFlatItem *sampleAt(int ch, TDateTime t)
    {
        TFlatData &fd = *fx.Lists.GetItem(ch);
        for (int i = 0; i < fd.Items.Count(); ++i)
            if (fd.Items[i].DateTime() == t)
                return &fd.Items[i];
        return nullptr;
    }
    TFlatItem &sample(int ch, int i) { return fx.Lists.GetItem(ch)->Items[i]; }
    TChartModel &chart() { return form->Chart(); }
    TGraphNotes &notes() { return *form->Notes; }
    AnnotationLook &ann(int i) { return chart().Annotations.at(std::size_t(i)); }
    // The series that draws a channel.
    int seriesOf(int ch)
    {
        for (int s = 0; s < form->SeriesModel().Count(); ++s)
            if (!form->SeriesModel().Info(s).IsAlarm && form->SeriesModel().Info(s).ChannelIndex == ch)
                return s;
        return -1;
    }
    // The pixel of a series' point.
    QPoint pixelOf(int series, int point)
    {
        const TChartSeries &s = chart().Series(series);
        TChartView &v = *form->chMainChart;
        return QPoint(int(std::lround(v.ValueToPixel(s.Look.HorizAxis, s.Data[point].X))),
                      int(std::lround(v.ValueToPixel(s.Look.VertAxis, s.Data[point].Y))));
    }
    // A new free annotation with a text, selected.
    int addFree(const QString &text)
    {
        dialogs.answer = [text](QDialog &d) {
            if (auto *in = qobject_cast<QInputDialog *>(&d))
                in->setTextValue(text);
            return true;
        };
        form->Button("sbAnnotation")->click();
        dialogs.answer = nullptr;
        return int(chart().Annotations.size()) - 1;
    }
    // The pointer button down and a click on a sample of a channel's series.
    void attachTo(int index, int ch, int point)
    {
        notes().Select(index);
        form->RefreshChart();
        QToolButton *pointer = form->Button("SbAnnotationPointer");
        ASSERT_TRUE(pointer->isEnabled());
        if (!pointer->isChecked())
            pointer->click();
        const QPoint at = pixelOf(seriesOf(ch), point);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), form->chMainChart->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        Q_EMIT form->chMainChart->MousePressed(&press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), form->chMainChart->mapToGlobal(QPointF(at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        Q_EMIT form->chMainChart->MouseReleased(&release);
        form->RefreshChart();
    }
    void run(QAction *a)
    {
        notes().PopupMenuAnnPopup();
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
        a->trigger();
    }
};

TEST(AnnotationRules, IdsAreTheLargestPlusOneAndAReleasedLastIdIsGivenAgain)
{
    TChartModel c;
    EXPECT_EQ(NextAnnotationID(c), 1);
    for (int id : {1, 3}) {
        AnnotationLook a;
        a.ID = id;
        c.Annotations.push_back(a);
    }
    EXPECT_EQ(NextAnnotationID(c), 4);
    AnnotationLook a;
    a.ID = NextAnnotationID(c);
    c.Annotations.push_back(a);
    EXPECT_EQ(AnnotationIndexOfID(c, 4), 2);
    c.Annotations.pop_back();
    EXPECT_EQ(NextAnnotationID(c), 4);
    EXPECT_EQ(AnnotationIndexOfID(c, 2), -1);
    int counter = 2;
    SelectedAnnotationID = 3;
    RemoveGraphAnnotations(c, counter);
    EXPECT_TRUE(c.Annotations.empty());
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(SelectedAnnotationID, 0);
}

TEST(AnnotationRules, VisibilityByViewStatusAndGeometry)
{
    struct Row {
        bool dbView, notesShown;
        int status;
        bool arrow, seriesActive, pointIn, boxIn, horizIn;
        int customAxes;
        bool shown;
    };
    const Row rows[] = {
        // database view: either inside shows it while notes are shown
        {true, true, psMain, true, true, true, false, false, 0, true},
        {true, true, psMain, true, true, false, true, false, 0, true},
        {true, true, psMain, true, true, false, false, false, 0, false},
        {true, false, psMain, true, true, true, true, true, 0, false},   // hidden notes
        {true, false, psSingle, false, true, true, true, true, 0, false}, // free ones too
        {true, true, psSingle, false, true, false, true, false, 0, true},
        {true, true, psMain, true, false, true, true, false, 0, false},  // series hidden
        {true, true, psSingle, false, false, true, true, false, 0, true}, // free: series ignored
        // other views: attached needs both, free needs its box
        {false, true, psMain, true, true, true, false, false, 0, false},
        {false, true, psMain, true, true, false, true, false, 0, false},
        {false, true, psMain, true, true, true, true, false, 0, true},
        {false, true, psMain, false, true, true, true, false, 0, false}, // arrow hidden
        {false, true, psSingle, false, true, false, true, false, 0, true},
        {false, true, psSingle, false, true, true, false, false, 0, false},
        // local: by the horizontal position, only with two custom axes
        {false, true, psLocal, false, true, true, true, true, 1, false},
        {false, true, psLocal, false, true, false, false, true, 2, true},
        {false, true, psLocal, false, true, true, true, false, 2, false},
        {false, true, psLocal, false, false, true, true, true, 2, false},
    };
    for (const Row &r : rows) {
        AnnotationLook a;
        a.PositionStatus = r.status;
        a.CalloutArrow.Visible = r.arrow;
        TAnnotationPlacement p;
        p.DatabaseView = r.dbView;
        p.NotesShown = r.notesShown;
        p.SeriesActive = r.seriesActive;
        p.CustomAxes = r.customAxes;
        EXPECT_EQ(AnnotationShown(a, {r.pointIn, r.boxIn, r.horizIn}, p), r.shown)
            << "db " << r.dbView << " shown " << r.notesShown << " status " << r.status << " arrow " << r.arrow
            << " point " << r.pointIn << " box " << r.boxIn << " horiz " << r.horizIn << " axes " << r.customAxes;
    }
}

TEST(AnnotationRules, BoxInsideMeansCornerInAndCentreNotBeyond)
{
    const TAntArea plot{100, 50, 500, 400};
    struct Row {
        int left, top, width, height;
        bool inside;
    } rows[] = {
        {100, 50, 40, 20, true},    // the corner on the bounds
        {99, 60, 40, 20, false},    // left of the plot
        {480, 60, 40, 20, true},    // the centre exactly on the right edge
        {481, 60, 40, 20, false},   // the centre a pixel beyond
        {200, 390, 40, 21, false},  // the centre half a pixel below the bottom
        {200, 390, 40, 20, true},
    };
    for (const Row &r : rows) {
        AnnotationLook a;
        a.Left = r.left;
        a.Top = r.top;
        a.Width = r.width;
        a.Height = r.height;
        EXPECT_EQ(AnnotationGeometry(a, plot).BoxInside, r.inside) << r.left << "," << r.top;
    }
    AnnotationLook a;
    a.CalloutX = 500;
    a.CalloutY = 400;
    EXPECT_TRUE(AnnotationGeometry(a, plot).PointInside);
    a.CalloutY = 401;
    EXPECT_FALSE(AnnotationGeometry(a, plot).PointInside);
}

TEST(AnnotationRules, ApplyToAllCopiesTheLookAndKeepsTextPositionAndStatus)
{
    AnnotationLook from, to;
    from.Color = RGBToColor(1, 2, 3);
    from.Gradient.Visible = true;
    from.Frame.Width = 3;
    from.Font.Size = 14;
    from.CalloutStyle = 1;
    from.CalloutArrow.Color = RGBToColor(9, 9, 9);
    from.CalloutArrow.Visible = false;
    from.Transparency = 40;
    from.Text = {"from"};
    to.Text = {"to"};
    to.Left = 77;
    to.PositionStatus = psMain;
    to.CalloutArrow.Visible = true;
    to.PXVal = 46000.25;
    ApplyAnnotationLook(to, from);
    EXPECT_EQ(to.Color, from.Color);
    EXPECT_TRUE(to.Gradient.Visible);
    EXPECT_EQ(to.Frame.Width, 3);
    EXPECT_EQ(to.Font.Size, 14);
    EXPECT_EQ(to.CalloutStyle, 1);
    EXPECT_EQ(to.CalloutArrow.Color, RGBToColor(9, 9, 9));
    EXPECT_EQ(to.Transparency, 40);
    EXPECT_TRUE(to.CalloutArrow.Visible);
    EXPECT_EQ(to.Text, QStringList{"to"});
    EXPECT_EQ(to.Left, 77);
    EXPECT_EQ(to.PositionStatus, psMain);
    EXPECT_DOUBLE_EQ(to.PXVal, 46000.25);
}

TEST_F(Notes, NoteOfASampleIsACalloutTenLeftAndThirtyAboveItAndFollowsAZoom)
{
    ASSERT_EQ(chart().Annotations.size(), 1u);
    const AnnotationLook &a = ann(0);
    EXPECT_EQ(a.ID, 1);
    EXPECT_EQ(a.PositionStatus, psMain);
    EXPECT_TRUE(a.CalloutArrow.Visible);
    EXPECT_EQ(a.DBObject, &sample(0, 10));
    EXPECT_EQ(a.PXVal, sample(0, 10).DateTime()) << "the exact stored time in days";
    const QPoint p = pixelOf(seriesOf(0), 10);
    EXPECT_EQ(a.CalloutX, p.x());
    EXPECT_EQ(a.CalloutY, p.y());
    EXPECT_EQ(a.Left, p.x() - 10);
    EXPECT_EQ(a.Top, p.y() - 30);
    EXPECT_TRUE(a.Active);
    EXPECT_FALSE(a.XYLoaded) << "the first drawing settles the box";
    EXPECT_EQ(notes().AnnotationAt(QPoint(a.Left + 3, a.Top + 3)), 0);
    EXPECT_EQ(notes().AnnotationAt(QPoint(a.Left - 3, a.Top - 3)), -1);
    // A zoom on the second half: the box keeps its offset from its sample while either is in.
    form->ZoomToValues(sample(0, 5).DateTime(), sample(0, 40).DateTime(), 18, 60, true);
    const QPoint q = pixelOf(seriesOf(0), 10);
    EXPECT_EQ(ann(0).CalloutX, q.x());
    EXPECT_EQ(ann(0).Left, q.x() - 10);
    EXPECT_EQ(ann(0).Top, q.y() - 30);
    EXPECT_TRUE(ann(0).Active);
    // Both out of the plot: not shown.
    form->ZoomToValues(sample(0, 30).DateTime(), sample(0, 50).DateTime(), 18, 60, true);
    EXPECT_FALSE(ann(0).Active);
}

// Which edits reach the database, one row per step on the same annotations.
TEST_F(Notes, NoteWritesOfAttachEditorRemovePointerAndDelete)
{
    const int free = addFree("valve shut");
    ASSERT_EQ(free, 1);
    EXPECT_EQ(ann(free).ID, 2);
    EXPECT_EQ(ann(free).PositionStatus, psSingle);
    EXPECT_FALSE(ann(free).CalloutArrow.Visible);
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(form->Modified);

    // Attach: the text becomes the note of the sample clicked, at its exact time.
    attachTo(free, 1, 20);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (NoteWrite{1, "valve shut", sample(1, 20).DateTime()}));
    EXPECT_EQ(ann(free).PositionStatus, psMain);
    EXPECT_EQ(ann(free).DBObject, &sample(1, 20));
    EXPECT_EQ(sample(1, 20).Note(), "valve shut");

    const QString changed = "valve shut at noon";
    struct Step {
        const char *what;
        std::function<bool(QDialog &)> answer;
        std::vector<NoteWrite> expect;
    };
    const std::vector<Step> steps = {
        {"OK with a new text", editorAnswer(&changed, true), {{1, changed, sample(1, 20).DateTime()}}},
        {"OK with the text unchanged", editorAnswer(nullptr, true), {}},
        {"Cancel after changing the text", editorAnswer(&changed, false), {}},
    };
    for (const Step &s : steps) {
        writes.clear();
        dialogs.answer = s.answer;
        notes().Select(free);
        run(notes().miText);
        EXPECT_EQ(writes, s.expect) << s.what;
    }
    EXPECT_EQ(ann(free).Text, QStringList{changed});
    // Format only: no write.
    writes.clear();
    dialogs.answer = editorAnswer(nullptr, true);
    run(notes().miFormat);
    EXPECT_TRUE(writes.empty());

    // Remove Pointer: free again, the note stays; deleting it afterwards writes nothing.
    run(notes().miRemPointer);
    EXPECT_EQ(ann(free).PositionStatus, psSingle);
    EXPECT_FALSE(ann(free).CalloutArrow.Visible);
    EXPECT_DOUBLE_EQ(ann(free).PXVal, ann(free).XVal);
    notes().PopupMenuAnnPopup();
    EXPECT_FALSE(notes().miRemPointer->isEnabled());
    run(notes().miDelete);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(chart().Annotations.size(), 1u);
    EXPECT_EQ(sample(1, 20).Note(), changed);

    // Delete of an attached note deletes it.
    notes().Select(0);
    run(notes().miDelete);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (NoteWrite{0, "", sample(0, 10).DateTime()}));
    EXPECT_TRUE(chart().Annotations.empty());
    EXPECT_TRUE(sample(0, 10).Note().isEmpty());
    EXPECT_EQ(SelectedAnnotationID, 0);
}

// The annotation editor stands centred over the graph window and whole on its screen,
// wherever the window is.
TEST_F(Notes, EditorOpensCentredOverTheWindowAndWholeOnTheScreen)
{
    const QRect screen = form->screen()->availableGeometry();
    const QSize small(std::min(700, screen.width()), std::min(500, screen.height()));
    const QRect places[] = {
        QRect(screen.topLeft(), small),
        QRect(screen.center() - QPoint(small.width() / 2, small.height() / 2), small),
        QRect(screen.bottomRight() - QPoint(small.width() / 3, small.height() / 3), small),
    };
    for (const QRect &place : places) {
        SCOPED_TRACE(testing::Message() << place.x() << "," << place.y());
        form->setGeometry(place);
        QCoreApplication::processEvents();
        QRect shown;
        dialogs.answer = [&](QDialog &d) {
            d.show();
            QCoreApplication::processEvents();
            shown = d.frameGeometry();
            return false;
        };
        notes().Select(0);
        run(notes().miFormat);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_GT(shown.width(), 200);
        if (shown.width() <= screen.width() && shown.height() <= screen.height()) {
            EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        }
        // Not its corner at the window's centre: centred wherever the screen allows it.
        const QRect fits = screen.adjusted(shown.width() / 2, shown.height() / 2, -shown.width() / 2, -shown.height() / 2);
        const QPoint expected(std::clamp(form->frameGeometry().center().x(), fits.left(), std::max(fits.left(), fits.right())),
                              std::clamp(form->frameGeometry().center().y(), fits.top(), std::max(fits.top(), fits.bottom())));
        EXPECT_LE((shown.center() - expected).manhattanLength(), 4);
    }
    dialogs.answer = nullptr;
}

// Notes of neighbouring samples and of the last samples at the right edge: every box is
// drawn whole inside the plot and no box covers another, also after a zoom and its undo.
TEST_F(Notes, NoteBoxesStayWholeAndApart)
{
    for (int i : {20, 21, 22, 23, 57, 58, 59})
        sample(0, i).SetNote(QStringLiteral("note of sample %1").arg(i));
    open(true);
    form->RefreshChart();
    auto check = [&](const char *when) {
        form->RefreshChart();
        const QRect plot = form->chMainChart->PlotRect();
        int shown = 0;
        for (std::size_t i = 0; i < chart().Annotations.size(); ++i) {
            const AnnotationLook &a = chart().Annotations[i];
            if (!a.Active)
                continue;
            ++shown;
            const QRect box(a.Left, a.Top, a.Width, a.Height);
            EXPECT_TRUE(plot.contains(box)) << when << " " << a.Text.join(' ').toStdString() << " at " << a.Left
                                            << "," << a.Top;
            for (std::size_t j = i + 1; j < chart().Annotations.size(); ++j) {
                const AnnotationLook &b = chart().Annotations[j];
                if (b.Active) {
                    EXPECT_FALSE(box.intersects(QRect(b.Left, b.Top, b.Width, b.Height)))
                        << when << " " << a.Text.join(' ').toStdString() << " / " << b.Text.join(' ').toStdString();
                }
            }
        }
        return shown;
    };
    EXPECT_EQ(check("first drawing"), 8);
    const TDateTime t0 = graphtest::BaseTime();
    form->ZoomToValues(t0 + 15 * dt::OneMinute, t0 + 59 * dt::OneMinute, 0, 1, true);
    check("zoomed");
    form->sbUndoZoomClick();
    EXPECT_EQ(check("zoom undone"), 8);
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    EXPECT_TRUE(form->chMainChart->SavePng(QStringLiteral(QUOR_BINARY_DIR "/artifacts/history_graph_notes_apart.png"), 1000, 640));
}

TEST_F(Notes, AttachingOverAnotherNoteAsksAndMovingKeepsTheFirstNote)
{
    const int free = addFree("pump off");
    // The sample of the note "door opened": No keeps everything as it was.
    ui.queueAnswer(UiAnswer::No);
    attachTo(free, 0, 10);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, UiBoxKind::Question);
    EXPECT_TRUE(ui.boxes[0].text.contains("door opened"));
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(ann(free).PositionStatus, psSingle);
    EXPECT_EQ(sample(0, 10).Note(), "door opened");
    // Yes replaces it, and the callout that showed the old note goes.
    ui.queueAnswer(UiAnswer::Yes);
    attachTo(free, 0, 10);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (NoteWrite{0, "pump off", sample(0, 10).DateTime()}));
    ASSERT_EQ(chart().Annotations.size(), 1u);
    EXPECT_EQ(ann(0).Text, QStringList{"pump off"});
    EXPECT_EQ(sample(0, 10).Note(), "pump off");

    // Moved to another sample: written there as a second note; the first one stays in the
    // database and keeps a box of its own at its sample.
    writes.clear();
    attachTo(0, 1, 30);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (NoteWrite{1, "pump off", sample(1, 30).DateTime()}));
    EXPECT_EQ(sample(0, 10).Note(), "pump off");
    EXPECT_EQ(sample(1, 30).Note(), "pump off");
    EXPECT_EQ(ann(0).DBObject, &sample(1, 30));
    ASSERT_EQ(chart().Annotations.size(), 2u);
    EXPECT_EQ(ann(1).DBObject, &sample(0, 10));
    EXPECT_EQ(ann(1).Text, QStringList{"pump off"});
    EXPECT_EQ(ann(1).PositionStatus, psMain);
    EXPECT_NE(ann(1).ID, ann(0).ID);
    EXPECT_EQ(ui.boxes.size(), 2u) << "no question for a sample without a note";
    // Moving it once more writes a third note and asks nothing about the two it left.
    writes.clear();
    attachTo(0, 1, 40);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(sample(1, 30).Note(), "pump off");
    EXPECT_EQ(chart().Annotations.size(), 3u);
}

// A box without text never becomes a note: attached over a note (whatever the answer would
// be) or on a sample without one, nothing is written and the note stays.
TEST_F(Notes, AnEmptyAnnotationIsNotAttachedAndLeavesTheNote)
{
    for (const char *blank : {"", "   "}) {
        for (int point : {10, 30}) {
            SCOPED_TRACE(testing::Message() << "'" << blank << "' on sample " << point);
            const int free = addFree("x");
            ann(free).Text = NoteTextLines(QString::fromLatin1(blank));
            writes.clear();
            ui.boxes.clear();
            attachTo(free, 0, point);
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(sample(0, 10).Note(), "door opened");
            EXPECT_TRUE(sample(0, 30).Note().isEmpty());
            EXPECT_EQ(ann(free).PositionStatus, psSingle);
            ASSERT_FALSE(ui.boxes.empty());
            EXPECT_EQ(ui.boxes.back().kind, UiBoxKind::Information);
            // The note's own callout is still there.
            bool shown = false;
            for (const AnnotationLook &a : chart().Annotations)
                shown = shown || a.DBObject == &sample(0, 10);
            EXPECT_TRUE(shown);
            notes().Select(free);
            run(notes().miDelete);
        }
    }
}

TEST_F(Notes, ARefusedNoteKeepsTheStoredTextAndTheCalloutWhereItWas)
{
    refuse = true;
    notes().Select(0);
    const QString changed = "somebody else's text";
    dialogs.answer = editorAnswer(&changed, true);
    run(notes().miText);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(ann(0).Text, QStringList{"door opened"});
    EXPECT_EQ(form->StatusText(2), rs(rsid::GrNoteRefused));
    // A refused delete keeps the callout.
    run(notes().miDelete);
    EXPECT_EQ(chart().Annotations.size(), 1u);
    // A refused attach leaves the annotation free.
    const int free = addFree("refused");
    attachTo(free, 1, 5);
    EXPECT_EQ(ann(free).PositionStatus, psSingle);
    EXPECT_FALSE(ann(free).CalloutArrow.Visible);
    EXPECT_EQ(ann(free).DBObject, nullptr);
    EXPECT_TRUE(sample(1, 5).Note().isEmpty());
}

TEST_F(Notes, WithoutTheRightToWriteNotesThePointerAndNoteEditsAreOff)
{
    open(false);
    ASSERT_EQ(chart().Annotations.size(), 1u);
    addFree("local only");
    form->RefreshChart();
    EXPECT_FALSE(form->Button("SbAnnotationPointer")->isEnabled());
    notes().Select(0);
    notes().PopupMenuAnnPopup();
    EXPECT_FALSE(notes().miText->isEnabled());
    EXPECT_FALSE(notes().miDelete->isEnabled());
    EXPECT_TRUE(notes().miFormat->isEnabled());
    // The format page shows the text read-only.
    bool readOnly = false;
    dialogs.answer = [&](QDialog &d) {
        if (auto *e = qobject_cast<TfAnnotationEditor *>(&d)) {
            readOnly = e->TextEdit->isReadOnly();
            EXPECT_EQ(e->CurrentPage(), int(aepFormat));
        }
        return true;
    };
    notes().miFormat->trigger();
    EXPECT_TRUE(readOnly);
    // A free annotation is the user's own.
    notes().Select(1);
    notes().PopupMenuAnnPopup();
    EXPECT_TRUE(notes().miText->isEnabled());
    EXPECT_TRUE(notes().miDelete->isEnabled());
}

TEST_F(Notes, NewAnnotationCancelledOrOnAPlainSeriesOnly)
{
    dialogs.answer = [](QDialog &) { return false; };
    form->Button("sbAnnotation")->click();
    EXPECT_EQ(chart().Annotations.size(), 1u);
    EXPECT_EQ(dialogs.names, QStringList{"AnnotationTextInput"});
    // A new one sits at the plot's top-left corner, free, with the next ID.
    const int free = addFree("");
    EXPECT_EQ(ann(free).ID, 2);
    EXPECT_TRUE(ann(free).Text.isEmpty());
    EXPECT_EQ(ann(free).Left, form->chMainChart->PlotRect().left());
    EXPECT_EQ(ann(free).Top, form->chMainChart->PlotRect().top());
    EXPECT_EQ(SelectedAnnotationID, 2);
    // A click on the two-state band in pointer mode attaches nothing.
    attachTo(free, 2, 7);
    EXPECT_EQ(ann(free).PositionStatus, psSingle);
    EXPECT_TRUE(writes.empty());
}

TEST_F(Notes, AttachingIsTracedInTheGraphLogAndATwoStateClickIsNot)
{
    QTemporaryDir dir;
    QFile sw(dir.filePath("cil.cnf"));
    ASSERT_TRUE(sw.open(QIODevice::WriteOnly));
    sw.write("woMouse\n");
    sw.close();
    TVireoLog log(dir.filePath("graph.log"), dir.filePath("cil.cnf"));
    notes().Log = &log;
    const int free = addFree("traced");
    attachTo(free, 2, 7);  // the two-state band
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("graph.log")));
    attachTo(free, 1, 20);
    QFile f(dir.filePath("graph.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QString line = QString::asprintf("<SeriesClick> Tool[01], AntSel=AntID=02, NearPtIdx=000020, CalloutX=%6.6d, CalloutY=%6.6d",
                                           ann(free).CalloutX, ann(free).CalloutY);
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
    notes().Log = nullptr;
}

// The stored settings keep an attached annotation's anchor as the sample's time in days and
// its box's pixel offset: loaded again, the box comes back at its place beside its sample.
TEST_F(Notes, StoredAndLoadedAnAttachedAnnotationComesBackBesideItsSample)
{
    const int free = addFree("kept");
    attachTo(free, 1, 33);
    form->Button("SbAnnotationPointer")->click();
    ann(free).XYLoaded = true;
    ann(free).XDist = 25;
    ann(free).YDist = -60;
    form->RefreshChart();
    const AnnotationLook before = ann(free);
    EXPECT_EQ(before.Left - before.CalloutX, 25);
    QTemporaryDir dir;
    TGraphPropSaveManager store;
    store.FileName = dir.filePath("look.ini");
    store.Kind = gdmDatabase;
    store.SetCompareMode(true, false);
    ASSERT_EQ(store.OpenStore(), 0);
    store.SaveTitleAndAnnotations(chart());
    ASSERT_TRUE(store.Save());
    store.CloseStore();

    int counter = 2;
    RemoveGraphAnnotations(chart(), counter);
    TGraphPropSaveManager load;
    load.FileName = dir.filePath("look.ini");
    load.Kind = gdmDatabase;
    load.SetCompareMode(false, false);
    ASSERT_EQ(load.OpenStore(), 0);
    int selected = 0;
    load.LoadTitleAndAnnotations(chart(), counter, selected);
    load.CloseStore();
    ASSERT_EQ(chart().Annotations.size(), 2u);
    form->RefreshChart();
    const AnnotationLook &after = ann(free);
    EXPECT_NEAR(after.PXVal, sample(1, 33).DateTime(), 1e-9);
    EXPECT_EQ(after.PositionStatus, psMain);
    EXPECT_EQ(after.Left, before.Left);
    EXPECT_EQ(after.Top, before.Top);
    EXPECT_TRUE(after.Active);
}

TEST_F(Notes, DeletingTheLastAnnotationTakesAnnotationOffThePartList)
{
    const int free = addFree("second");
    form->ComboBoxParts->addItem(rs(rsid::GrPartAnnotation));  // as the first selection adds it
    notes().Select(free);
    run(notes().miDelete);
    EXPECT_EQ(form->ComboBoxParts->count(), 8) << "one annotation is left";
    notes().Select(0);
    run(notes().miDelete);
    EXPECT_EQ(form->ComboBoxParts->count(), 7);
    EXPECT_TRUE(chart().Annotations.empty());
    form->RefreshChart();
    EXPECT_FALSE(form->Button("SbAnnotationPointer")->isEnabled()) << "nothing left to attach";
}

// A box selected on the chart and deleted leaves no rows of its own in the inspector: the
// inspector and the chart's menu are the chart's again, for a free box and for a note.
TEST_F(Notes, DeletedAnnotationLeavesNoInspectorRows)
{
    addFree("free box");
    form->RefreshChart();
    auto rowCaptions = [this] {
        QStringList c;
        for (int r = 0; r < form->Inspector->rowCount(); ++r)
            if (form->Inspector->item(r, 0))
                c << form->Inspector->item(r, 0)->text();
        return c;
    };
    for (int left = 2; left > 0; --left) {
        SCOPED_TRACE(left);
        const AnnotationLook &a = ann(left - 1);
        form->SelectAt(QPoint(a.Left + 4, a.Top + 4));
        ASSERT_EQ(form->Selection.Annotation, left - 1);
        ASSERT_EQ(form->ChartPopupMenu, notes().Menu());
        const QStringList before = rowCaptions();
        ASSERT_FALSE(before.isEmpty());
        run(notes().miDelete);
        EXPECT_EQ(int(chart().Annotations.size()), left - 1);
        EXPECT_NE(form->ChartPopupMenu, notes().Menu());
        EXPECT_EQ(form->Selection.Annotation, -1);
        EXPECT_NE(rowCaptions(), before);
        EXPECT_EQ(form->ComboBoxParts->currentIndex(), 0);
        form->RefreshChart();
    }
}

// With every note hidden no box is left to right-click: the menu of wherever the user
// right-clicks then (the empty plot, the place a box was) brings the notes back.
TEST_F(Notes, HiddenNotesCanBeShownAgainFromTheChartMenu)
{
    form->RefreshChart();
    const QPoint boxWas(ann(0).Left + 3, ann(0).Top + 3);
    const QRect plot = form->chMainChart->PlotRect();
    notes().Select(0);
    run(notes().miHideAllDBNotes);
    form->RefreshChart();
    ASSERT_FALSE(ann(0).Active);
    for (const QPoint &at : {boxWas, plot.center() + QPoint(0, plot.height() / 3)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        form->SelectAt(at);
        ASSERT_TRUE(form->ChartPopupMenu);
        QAction *back = nullptr;
        for (QAction *a : form->ChartPopupMenu->actions())
            if (a->isCheckable() && a->isChecked() && a->isVisible() && a->text() == notes().miHideAllDBNotes->text())
                back = a;
        ASSERT_TRUE(back);
        back->trigger();
        form->RefreshChart();
        EXPECT_TRUE(notes().NotesShown);
        EXPECT_TRUE(ann(0).Active);
        notes().Select(0);
        run(notes().miHideAllDBNotes);
        form->RefreshChart();
        EXPECT_FALSE(ann(0).Active);
    }
}

TEST_F(Notes, HideAllNotesHidesEveryBoxThroughZoomsAndColourAndBorderMarkModified)
{
    addFree("free box");
    notes().FormShow();
    EXPECT_TRUE(notes().miHideAllDBNotes->isVisible());
    notes().Select(0);
    run(notes().miHideAllDBNotes);
    EXPECT_FALSE(notes().NotesShown);
    for (const AnnotationLook &a : chart().Annotations)
        EXPECT_FALSE(a.Active);
    form->ZoomToValues(sample(0, 5).DateTime(), sample(0, 40).DateTime(), 18, 60, true);
    for (const AnnotationLook &a : chart().Annotations)
        EXPECT_FALSE(a.Active);
    form->sbUnZoomClick();
    for (const AnnotationLook &a : chart().Annotations)
        EXPECT_FALSE(a.Active);
    run(notes().miHideAllDBNotes);
    for (const AnnotationLook &a : chart().Annotations)
        EXPECT_TRUE(a.Active);

    form->MarkModified(false);
    ann(0).Gradient.Visible = true;
    ann(0).Transparent = true;
    dialogs.answer = [](QDialog &d) {
        if (auto *c = qobject_cast<QColorDialog *>(&d))
            c->setCurrentColor(QColor(10, 20, 30));
        return true;
    };
    run(notes().miColor);
    EXPECT_EQ(ann(0).Color, RGBToColor(10, 20, 30));
    EXPECT_FALSE(ann(0).Gradient.Visible);
    EXPECT_FALSE(ann(0).Transparent);
    EXPECT_TRUE(form->Modified);
    notes().PopupMenuAnnPopup();
    EXPECT_EQ(notes().miColor->data().toInt(), RGBToColor(10, 20, 30));
    // Apply to all: the other box takes the colour, the graph stays unmodified.
    form->MarkModified(false);
    run(notes().miApplyToAll);
    EXPECT_EQ(ann(1).Color, RGBToColor(10, 20, 30));
    EXPECT_FALSE(form->Modified);
    EXPECT_TRUE(writes.empty());
}

TEST_F(Notes, PictureOfTheHistoryGraphWithNotes)
{
    const int free = addFree("valve shut\nby the night shift");
    attachTo(free, 1, 40);
    form->Button("SbAnnotationPointer")->click();
    ann(free).Color = RGBToColor(220, 240, 255);
    // Moved up and to the right of its sample, as a drag would leave it.
    ann(free).XYLoaded = true;
    ann(free).XDist = 30;
    ann(free).YDist = -80;
    const int second = addFree("free note");
    ann(second).Gradient = {true, clWhite, RGBToColor(255, 255, 200), RGBToColor(255, 220, 120), 0, 50};
    ann(second).XVal = sample(0, 45).DateTime();
    ann(second).YVal = 24;
    ann(second).Shadow = {true, clGray, 3, 3, 0, true};
    form->RefreshChart();
    const QString png = graphtest::Artifact("history_graph_notes.png");
    EXPECT_TRUE(form->chMainChart->SavePng(png, 1000, 640));
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    // The note's box is drawn in its colour, whole.
    EXPECT_TRUE(ann(free).Active);
    int boxPixels = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            boxPixels += img.pixelColor(x, y) == QColor(220, 240, 255) ? 1 : 0;
    const QSize box = TChartView::AnnotationBoxSize(ann(free));
    EXPECT_GT(boxPixels, box.width() * box.height() / 2);

    // The editor on its format page, as the menu's "Format..." opens it.
    dialogs.answer = [](QDialog &d) {
        d.show();
        d.adjustSize();
        EXPECT_TRUE(d.grab().save(graphtest::Artifact("annotation_editor_format.png")));
        return false;
    };
    notes().Select(free);
    run(notes().miFormat);
    EXPECT_EQ(dialogs.names.back(), "TfAnnotationEditor");
}

} // namespace
