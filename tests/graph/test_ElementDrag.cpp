// Moving the legend, a title and an annotation with the mouse in the graph window's selection
// mode: the element follows the drag, the status bar reads "Position: x,y" while it moves, the
// window is marked modified, and the chart settings file keeps the new places. From its
// bottom right corner the legend or a box is resized ("Size: w x h").
#include "graph/chart/ChartElementHit.h"
#include "graph/chart/ChartView.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "platform/ResourceStrings.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace {

struct DragWindow : ::testing::Test {
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> form;

    void SetUp() override
    {
        graphtest::FillTwoDays(fx, 2, 1);
        form = std::make_unique<TfGraphForm>(nullptr);
        form->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*form, fx.Lists);
        form->Chart().Title.Text = QStringList{rs(rsid::GrDatabaseView)};
        form->Chart().Legend.Visible = true;
        form->chMainChartUndoZoom();
        form->ArrangeToolbar();
        form->FillSeriesList();
        form->resize(1200, 760);
        form->show();
        form->RefreshChart();
        QCoreApplication::processEvents();
    }
    TChartView &view() { return *form->chMainChart; }
    QWidget *plot() { return view().findChild<QCustomPlot *>(); }
    void send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), QPointF(plot()->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(plot(), &e);
    }
    // Presses at a point, moves by a delta in two steps and releases; returns the status
    // panel 2 text seen during the last move.
    QString drag(const QPoint &from, const QPoint &delta)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + delta / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + delta, Qt::NoButton, Qt::LeftButton);
        const QString during = form->StatusText(2);
        send(QEvent::MouseButtonRelease, from + delta, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        return during;
    }
    QPoint titlePoint()
    {
        const QRect r = view().TitleRect(TChartPart::Title);
        for (int x = r.left(); x < r.right(); x += 2)
            if (TChartElementHit::TitleAt(view(), QPoint(x, r.center().y())) == TChartPart::Title)
                return {x + 4, r.center().y()};
        return {};
    }
};

} // namespace

TEST_F(DragWindow, LegendAndTitleFollowTheMouseAndAreKept)
{
    const QRect legend = view().LegendRect();
    ASSERT_FALSE(legend.isEmpty());
    // A click without a move selects and leaves the legend where it is.
    drag(legend.center(), QPoint(1, 1));
    EXPECT_EQ(form->Selection.Part, TChartPart::Legend);
    EXPECT_FALSE(form->Chart().Legend.CustomPosition);

    const QPoint delta(-420, 260);
    const QString during = drag(legend.center(), delta);
    const QPoint want = legend.topLeft() + delta;
    EXPECT_EQ(during, QStringLiteral("Position: %1,%2").arg(want.x()).arg(want.y()));
    EXPECT_TRUE(form->StatusText(2).isEmpty());
    EXPECT_TRUE(form->Modified);
    const LegendLook &L = form->Chart().Legend;
    EXPECT_TRUE(L.CustomPosition);
    EXPECT_EQ(QPoint(L.Left, L.Top), want);
    EXPECT_NEAR(view().LegendRect().left(), want.x(), 1);
    EXPECT_NEAR(view().LegendRect().top(), want.y(), 1);

    const QPoint grab = titlePoint();
    ASSERT_FALSE(grab.isNull());
    const QRect title = view().TitleRect(TChartPart::Title);
    drag(grab, QPoint(-300, 120));
    EXPECT_EQ(form->Selection.Part, TChartPart::Title);
    EXPECT_TRUE(form->Chart().Title.CustomPosition);
    const QRect moved = view().TitleRect(TChartPart::Title);
    EXPECT_NEAR(moved.left(), title.left() - 300, 2);
    EXPECT_NEAR(moved.top(), title.top() + 120, 2);
    EXPECT_EQ(TChartElementHit::TitleAt(view(), moved.center()), TChartPart::Title);
    // Its text is drawn there, on the chart.
    ASSERT_TRUE(view().rect().contains(moved));
    const QImage img = view().ToImage().convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = moved.top(); y <= moved.bottom(); ++y)
        for (int x = moved.left(); x <= moved.right(); ++x)
            ink += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
    EXPECT_TRUE(view().SavePng(graphtest::Artifact("graph_dragged_legend_and_title.png")));

    // From its corner the legend grows; it never shrinks below its rows.
    const QRect before = view().LegendRect();
    const QString sizing = drag(before.bottomRight() - QPoint(1, 1), QPoint(80, 50));
    EXPECT_EQ(view().LegendRect().topLeft(), before.topLeft());
    EXPECT_NEAR(view().LegendRect().width(), before.width() + 80, 2);
    EXPECT_NEAR(view().LegendRect().height(), before.height() + 50, 2);
    EXPECT_EQ(sizing, QStringLiteral("Size: %1 x %2").arg(view().LegendRect().width()).arg(view().LegendRect().height()));
    drag(view().LegendRect().bottomRight() - QPoint(1, 1), QPoint(-400, -300));
    EXPECT_LE(view().LegendRect().width(), before.width());
    EXPECT_GT(view().LegendRect().width(), 40);
    EXPECT_GT(view().LegendRect().height(), 30);

    // The chart settings file keeps both places.
    quortest::ScratchDir dir;
    TGraphPropSaveManager store;
    store.FileName = dir.file("moved.gpr");
    store.Kind = gdmDatabase;
    store.SetCompareMode(true, false);
    ASSERT_EQ(store.OpenStore(), 0);
    store.SaveChartLook(form->Chart(), true, 1);
    store.SaveTitleAndAnnotations(form->Chart());
    ASSERT_TRUE(store.Save());
    store.CloseStore();
    TChartModel again;
    double width = 1;
    store.SetCompareMode(false, false);
    ASSERT_EQ(store.OpenStore(), 0);
    store.LoadChartLook(again, width, false);
    int count = 0, selected = 0;
    store.LoadTitleAndAnnotations(again, count, selected);
    EXPECT_EQ(again.Legend, form->Chart().Legend);
    EXPECT_TRUE(again.Title.CustomPosition);
    EXPECT_EQ(QPoint(again.Title.Left, again.Title.Top), QPoint(form->Chart().Title.Left, form->Chart().Title.Top));
}

TEST_F(DragWindow, AnAnnotationBoxMovesAndStaysWhereItWasPut)
{
    ASSERT_TRUE(form->AnnotationAt);
    const QRect plotRect = view().PlotRect();
    AnnotationLook a;
    a.ID = 1;
    a.Text = {QStringLiteral("free note")};
    a.PositionStatus = 1;
    a.CustomPosition = true;
    a.CalloutArrow.Visible = false;
    a.XVal = view().PixelToValue(axBottom, plotRect.left() + 100);
    a.YVal = view().PixelToValue(axLeft, plotRect.top() + 80);
    form->Chart().Annotations.push_back(a);
    form->Chart().Touch();
    form->RefreshChart();
    QCoreApplication::processEvents();
    const QRect box = view().AnnotationRect(0);
    ASSERT_FALSE(box.isEmpty());
    const QString during = drag(box.center(), QPoint(250, 140));
    EXPECT_EQ(form->Selection.Annotation, 0);
    EXPECT_TRUE(during.startsWith(QStringLiteral("Position: ")));
    const QRect moved = view().AnnotationRect(0);
    EXPECT_NEAR(moved.left(), box.left() + 250, 2);
    EXPECT_NEAR(moved.top(), box.top() + 140, 2);
    // The next drawing (a zoom, a refill) keeps it there: its data position moved with it.
    form->RefreshChart();
    QCoreApplication::processEvents();
    EXPECT_NEAR(view().AnnotationRect(0).left(), moved.left(), 2);
    EXPECT_NEAR(view().AnnotationRect(0).top(), moved.top(), 2);
    // Its corner makes the box larger, the text staying where it was.
    const QString sizing = drag(moved.bottomRight() - QPoint(1, 1), QPoint(70, 30));
    EXPECT_TRUE(sizing.startsWith(QStringLiteral("Size: "))) << sizing.toStdString();
    const QRect grown = view().AnnotationRect(0);
    EXPECT_NEAR(grown.left(), moved.left(), 2);
    EXPECT_NEAR(grown.width(), moved.width() + 70, 2);
    EXPECT_NEAR(grown.height(), moved.height() + 30, 2);
    EXPECT_NEAR(form->Chart().Annotations[0].BoxWidth, grown.width(), 1);
}
