// Notes written from the history graph into the demo database: an annotation attached to a
// sample in the graph becomes that sample's note and a row of the database, and a note the
// database refuses changes neither the database, nor the sample, nor the callout; and a picture
// of the demo's history graph with its notes as callouts and the annotation menu open.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/uQuorDMBase.h"
#include "graph/chart/ChartView.h"
#include "graph/window/QuorViewerChartLink.h"
#include "graph/window/TfAnnotationEditor.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uLightGraphNotes.h"
#include "graph/window/uQuorViewerChart.h"
#include "kernel/TQuorViewerKernel.h"
#include "model/TFlatData.h"
#include "platform/ResourceStrings.h"
#include "ui/viewer/TfrQuorInterval.h"

#include "GraphDemoFixture.h"
#include "GraphFixture.h"

#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using graphtest::ExecScope;

struct DialogScope {
    explicit DialogScope(std::function<bool(QDialog &)> f) { RunAnnotationDialog = std::move(f); }
    ~DialogScope() { RunAnnotationDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; }; }
};

struct GraphNotesDemo : graphtest::DemoGraph {
    // Rows of the database's notes of a channel with a text.
    int noteRows(int AChannelId, const QString &AText)
    {
        TQuorSqliteConn c;
        EXPECT_TRUE(c.Open(out + "/quor-demo.db", false));
        QSqlQuery q(c.Db());
        q.prepare("SELECT COUNT(*) FROM tabNotes WHERE id_virtual_channel = ? AND note = ?");
        q.addBindValue(AChannelId);
        q.addBindValue(AText);
        EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        return q.value(0).toInt();
    }

    // The database refuses every new and changed note, or takes that back.
    void refuseNotes(bool ARefuse)
    {
        TQuorSqliteConn c;
        ASSERT_TRUE(c.Open(out + "/quor-demo.db", false));
        QSqlQuery q(c.Db());
        for (const char *sql : ARefuse ? std::vector<const char *>{
                                             "CREATE TRIGGER refuse_new BEFORE INSERT ON tabNotes BEGIN SELECT RAISE(ABORT, 'notes are closed'); END",
                                             "CREATE TRIGGER refuse_old BEFORE UPDATE ON tabNotes BEGIN SELECT RAISE(ABORT, 'notes are closed'); END"}
                                       : std::vector<const char *>{"DROP TRIGGER refuse_new", "DROP TRIGGER refuse_old"})
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
};

// A click of the left button on the chart at a point of a series.
void clickPoint(TfGraphForm &g, int series, int point)
{
    TChartView &v = *g.chMainChart;
    const TChartSeries &s = g.Chart().Series(series);
    const QPoint at(int(std::lround(v.ValueToPixel(s.Look.HorizAxis, s.Data[point].X))),
                    int(std::lround(v.ValueToPixel(s.Look.VertAxis, s.Data[point].Y))));
    QWidget *plot = v.childAt(at);
    ASSERT_NE(plot, nullptr);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, plot->mapFrom(&v, at));
}

TEST_F(GraphNotesDemo, AttachedInTheGraphTheNoteIsARowAndTheSamplesNote)
{
    ASSERT_EQ(Choose(1, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }), 1);
    // Shown times differ from the stored ones: the note is still found by its sample.
    f->DM()->SetTimeShift(-150);
    TQuorViewerKernel &kk = k();
    kk.RefreshFirstLastDates();
    ASSERT_TRUE(kk.DataExist);
    LoadHistory(kk.LastDataDate - 6 * dt::OneHour, kk.LastDataDate);
    const TFlatDataLists &lists = *f->DM()->HistFlatDataLists;

    QString nextText;
    DialogScope dialogs([&](QDialog &d) {
        if (auto *in = qobject_cast<QInputDialog *>(&d))
            in->setTextValue(nextText);
        return true;
    });
    const TFlatItem *kept = nullptr, *refused = nullptr;
    int channelId = 0, opened = 0;
    std::size_t boxesBefore = 0;
    ExecScope exec([&](TfGraphForm *g) {
        ++opened;
        g->resize(1200, 800);
        g->show();
        g->RefreshChart();
        QCoreApplication::processEvents();
        TGraphSeriesModel &sm = g->SeriesModel();
        const int s = sm.FirstPlainSeries();
        const int ch = sm.Info(s).ChannelIndex;
        const TFlatData &fd = *lists.GetItem(ch);
        channelId = fd.ChannelInfo->GetDbIdChannel();
        const TSeriesData &data = g->Chart().Series(s).Data;
        const auto sampleOf = [&](int point) -> const TFlatItem * {
            for (int i = 0; i < fd.Items.Count(); ++i)
                if (fd.Items[i].DateTime() == data[point].X)
                    return &fd.Items[i];
            return nullptr;
        };
        // A sample without a note, away from the notes the demo carries.
        int point = data.Count() / 2;
        while (point < data.Count() - 1 && !sampleOf(point)->Note().isEmpty())
            ++point;
        kept = sampleOf(point);
        if (!kept) {
            ADD_FAILURE() << "no sample under the series point";
            return 0;
        }

        nextText = "checked in the graph";
        g->Button("sbAnnotation")->click();
        g->RefreshChart();
        EXPECT_TRUE(g->Button("SbAnnotationPointer")->isEnabled());
        g->Button("SbAnnotationPointer")->click();
        clickPoint(*g, s, point);
        EXPECT_EQ(kept->Note(), "checked in the graph");
        const AnnotationLook &a = g->Chart().Annotations.back();
        EXPECT_EQ(a.PositionStatus, psMain);
        EXPECT_EQ(a.DBObject, kept);

        // Refused by the database: nothing changes, and the graph says so.
        refuseNotes(true);
        int other = point + 5;
        while (other < data.Count() - 1 && !sampleOf(other)->Note().isEmpty())
            ++other;
        refused = sampleOf(other);
        if (!refused)
            return 0;
        nextText = "never stored";
        g->Button("SbAnnotationPointer")->click();  // up: the new annotation is made in selection mode
        g->Button("sbAnnotation")->click();
        g->RefreshChart();
        g->Button("SbAnnotationPointer")->click();
        boxesBefore = seam.boxes.size();
        clickPoint(*g, s, other);
        refuseNotes(false);
        EXPECT_EQ(seam.boxes.size(), boxesBefore + 1);
        if (seam.boxes.size() == boxesBefore + 1) {
            EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Error);
            EXPECT_TRUE(seam.boxes.back().text.contains("notes are closed")) << seam.boxes.back().text.toStdString();
        }
        EXPECT_TRUE(refused->Note().isEmpty());
        const AnnotationLook &b = g->Chart().Annotations.back();
        EXPECT_EQ(b.PositionStatus, psSingle);
        EXPECT_EQ(b.DBObject, nullptr);
        EXPECT_EQ(g->StatusText(2), rs(rsid::GrNoteRefused));
        return 0;
    });
    f->sbGraph->click();
    ASSERT_EQ(opened, 1);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(f->IsInService()) << "a refused note does not end the session";
    EXPECT_NEAR(kept->DateTime() - kept->DateTime2(), -150 * dt::OneMinute, dt::OneSecond);
    EXPECT_EQ(noteRows(channelId, "checked in the graph"), 1);
    EXPECT_EQ(noteRows(channelId, "never stored"), 0);
    bool found = false;
    QString text, user;
    TDateTime inserted = 0;
    int idNote = -1;
    ASSERT_TRUE(f->DM()->ReadNote(channelId, found, kept->DateTime2(), text, inserted, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(text, "checked in the graph");
    ASSERT_TRUE(f->DM()->ReadNote(channelId, found, refused->DateTime2(), text, inserted, user, idNote));
    EXPECT_FALSE(found);
}

TEST_F(GraphNotesDemo, PictureOfTheHistoryGraphWithNotesAndTheAnnotationMenuOpen)
{
    ASSERT_EQ(Choose(2, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }), 2);
    TQuorViewerKernel &kk = k();
    kk.RefreshFirstLastDates();
    ASSERT_TRUE(kk.DataExist);
    LoadHistory(kk.FirstDataDate, kk.LastDataDate);

    // Notes written from a first graph into the database are callouts of the next one.
    const TFlatDataLists &lists = *f->DM()->HistFlatDataLists;
    int channelId = 0;
    {
        ExecScope write([&](TfGraphForm *g) {
            const int ch = g->SeriesModel().Info(g->SeriesModel().FirstPlainSeries()).ChannelIndex;
            const TFlatData &fd = *lists.GetItem(ch);
            channelId = fd.ChannelInfo->GetDbIdChannel();
            const QString texts[] = {QStringLiteral("Door opened for loading"), QStringLiteral("Sensor cleaned")};
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(g->DBNoteChanged(ch, texts[i], fd.Items[fd.Items.Count() * (1 + 2 * i) / 4].DateTime()));
            return 0;
        });
        f->sbGraph->click();
    }
    ASSERT_EQ(noteRows(channelId, "Sensor cleaned"), 1);

    int opened = 0;
    ExecScope exec([&](TfGraphForm *g) {
        ++opened;
        g->resize(1200, 800);
        g->show();
        g->RefreshChart();
        QCoreApplication::processEvents();
        // The demo's notes are callouts on their samples.
        int callout = -1;
        const std::vector<AnnotationLook> &boxes = g->Chart().Annotations;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].DBObject && boxes[i].Active && boxes[i].CalloutArrow.Visible && callout < 0)
                callout = int(i);
        if (callout < 0) {
            ADD_FAILURE() << "no note shown as a callout among " << boxes.size() << " annotations";
            return 0;
        }
        // A right click on the note's box opens the annotation menu over the chart.
        const AnnotationLook &a = boxes[std::size_t(callout)];
        const QSize size = TChartView::AnnotationBoxSize(a);
        const QPoint at(a.Left + size.width() / 2, a.Top + size.height() / 2);
        QWidget *plot = g->chMainChart->childAt(at);
        if (!plot) {
            ADD_FAILURE() << "nothing under the note's box";
            return 0;
        }
        QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, plot->mapFrom(g->chMainChart, at));
        QMenu *menu = g->Notes->Menu();
        EXPECT_EQ(g->ChartPopupMenu, menu);
        EXPECT_TRUE(menu->isVisible());
        QCoreApplication::processEvents();
        // The menu is a window of its own: the window and the menu, composed as the screen
        // shows them.
        QPixmap shot = g->grab();
        {
            QPainter p(&shot);
            p.drawPixmap(g->mapFromGlobal(menu->pos()), menu->grab());
        }
        EXPECT_TRUE(shot.save(graphtest::Artifact("history_graph_notes_menu.png")));
        menu->hide();
        return 0;
    });
    f->sbGraph->click();
    EXPECT_EQ(opened, 1);
}

} // namespace
