#include "graph/chart/ChartView.h"
#include "graph/chart/ChartQt.h"

#include <QPicture>

#include "graph/chart/ChartBulkMemory.h"
#include "graph/chart/ChartLookLayer.h"
#include "graph/chart/ChartPanelDrawing.h"
#include "graph/chart/ChartTickers.h"
#include "graph/chart/ChartSeriesPicture.h"
#include "graph/chart/QuorLinePlottable.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// How the chart being drawn shows its colours (set from its model before each drawing step;
// every chart view draws in the GUI thread).
int s_grayMode = -1;
bool s_grayInverted = false;

QColor viewColor(TColor c)
{
    QColor q = ToQColor(c);
    if (s_grayMode < 0)
        return q;
    int g = qGray(q.rgb());
    if (s_grayInverted)
        g = 255 - g;
    return QColor(g, g, g);
}

void useColorsOf(const TChartModel *m)
{
    s_grayMode = m ? m->GrayMode : -1;
    s_grayInverted = m && m->GrayInverted;
}

// The plottable's legend symbol, which the library lets only its own legend rows draw.
struct TLegendIconAccess : QCPAbstractPlottable {
    static void Draw(const QCPAbstractPlottable *p, QCPPainter *painter, const QRectF &rect)
    {
        (p->*(&TLegendIconAccess::drawLegendIcon))(painter, rect);
    }
};

// A legend row with its symbol left or right of the text.
class TQuorLegendItem : public QCPPlottableLegendItem {
public:
    TQuorLegendItem(QCPLegend *legend, QCPAbstractPlottable *plottable, const int *symbolsRight)
        : QCPPlottableLegendItem(legend, plottable), m_right(symbolsRight) {}

protected:
    void draw(QCPPainter *painter) override
    {
        if (!*m_right) {
            QCPPlottableLegendItem::draw(painter);
            return;
        }
        if (!mPlottable)
            return;
        painter->setFont(getFont());
        painter->setPen(QPen(getTextColor()));
        const QSize icon = mParentLegend->iconSize();
        const QRect textRect = painter->fontMetrics().boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, mPlottable->name());
        const int textH = std::max(textRect.height(), icon.height());
        painter->drawText(mRect.x(), mRect.y(), textRect.width(), textH, Qt::TextDontClip, mPlottable->name());
        const QRect iconRect(mRect.x() + textRect.width() + mParentLegend->iconTextPadding(),
                             mRect.y() + (textH - icon.height()) / 2, icon.width(), icon.height());
        painter->save();
        painter->setClipRect(iconRect, Qt::IntersectClip);
        TLegendIconAccess::Draw(mPlottable, painter, iconRect);
        painter->restore();
    }

private:
    const int *m_right;
};

// A legend row shortened to fit shows its whole text as the tool tip.
class TLegendTips : public QObject {
public:
    TLegendTips(TChartView *view, QCustomPlot *plot, const std::vector<TQuorLinePlottable *> *series)
        : QObject(view), m_view(view), m_plot(plot), m_series(series)
    {
        plot->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_plot || e->type() != QEvent::ToolTip || !m_view->Model())
            return false;
        const auto *help = static_cast<QHelpEvent *>(e);
        QCPLegend *lg = m_plot->legend;
        if (!lg || !lg->visible())
            return false;
        for (int k = 0; k < lg->elementCount(); ++k) {
            auto *it = qobject_cast<QCPPlottableLegendItem *>(lg->elementAt(k));
            if (!it || !it->rect().contains(help->pos()))
                continue;
            const auto at = std::find(m_series->begin(), m_series->end(), it->plottable());
            if (at == m_series->end())
                return false;
            const int i = int(at - m_series->begin());
            const QString full = m_view->LegendText ? m_view->LegendText(i) : m_view->Model()->Series(i).Look.Title;
            if (full == it->plottable()->name())
                return false;
            QToolTip::showText(help->globalPos(), full, m_plot, it->rect());
            return true;
        }
        return false;
    }

private:
    TChartView *m_view;
    QCustomPlot *m_plot;
    const std::vector<TQuorLinePlottable *> *m_series;
};

QPen toQPen(const ChartPen &p, TColor colorOverride = -1)
{
    if (!p.Visible || p.Style == 5)
        return QPen(Qt::NoPen);
    QPen pen(viewColor(colorOverride >= 0 ? colorOverride : p.Color));
    // Thin lines are cosmetic: the raster engine draws them on its fast path.
    pen.setWidth(p.Width <= 1 ? 0 : p.Width);
    pen.setCosmetic(p.Width <= 1);
    switch (p.Style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 9: pen.setDashPattern({1, 1}); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

// The chart library turns tick labels clockwise by at most a quarter turn either way; a label
// angle turns them counter-clockwise through the whole circle (270 reads downwards).
double LabelRotation(int angle)
{
    int a = ((angle % 360) + 360) % 360;
    if (a > 180)
        a -= 360;
    return std::clamp(-a, -90, 90);
}

// The plot's picture buffer as an image of the chart's picture memory: a new size (a window
// opening) costs a few page faults and no clearing. It paints and is drawn as the library's
// pixmap buffer is, except where the plot lays an opaque ground (SetGround): the buffer is then
// cleared to that colour instead of transparent, the plot area left to the opaque fill the plot
// lays there itself, and the screen copies the buffer instead of filling the ground and
// blending the buffer over it: a frame lays its ground once, around the plot area, where it
// cleared the whole buffer, filled the screen and blended the one over the other.
class TImagePaintBuffer : public QCPAbstractPaintBuffer {
public:
    TImagePaintBuffer(const QSize &size, double ratio) : QCPAbstractPaintBuffer(size, ratio)
    {
        TImagePaintBuffer::reallocateBuffer();
    }
    QCPPainter *startPainting() override { return new QCPPainter(&m_image); }
    void draw(QCPPainter *painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(QPointF(0, 0), m_image);
    }
    void clear(const QColor &color) override
    {
        m_opaque = color.rgba() == 0 && m_ground;
        if (m_opaque) {
            FillGround();
            m_fresh = false;
            return;
        }
        // Fresh memory is transparent already.
        const bool skip = m_fresh && color.rgba() == 0;
        m_fresh = false;
        if (!skip)
            m_image.fill(color);
    }
    // The opaque colour the next clear lays instead of transparent (none: transparent), and the
    // device pixels it may leave as they are because an opaque fill covers them before anything
    // else is drawn there.
    void SetGround(std::optional<QRgb> AColor, const QRect &AHole)
    {
        m_ground = AColor;
        m_hole = AHole;
    }
    // Whether the buffer holds an opaque picture of every pixel of a device of this size.
    bool Opaque(const QSize &ADevicePixels) const { return m_opaque && m_image.size() == ADevicePixels; }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        m_opaque = false;
        m_image = TransparentPicture(mSize * mDevicePixelRatio, mDevicePixelRatio, m_fresh);
    }

private:
    void FillGround()
    {
        const std::uint32_t color = *m_ground;
        const int width = m_image.width();
        const QRect hole = m_hole & m_image.rect();
        for (int y = 0; y < m_image.height(); ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(m_image.scanLine(y));
            if (y < hole.top() || y > hole.bottom()) {
                Fill(row, width, color);
                continue;
            }
            Fill(row, hole.left(), color);
            Fill(row + hole.right() + 1, width - hole.right() - 1, color);
        }
    }
    // Eight pixels a store: a plain loop is compiled a pixel a store, which made the ground's
    // margins cost as much as the library's fill of a whole picture.
    static void Fill(std::uint32_t *at, int count, std::uint32_t color)
    {
        using V8 = std::uint32_t __attribute__((vector_size(32)));
        const V8 v = V8{} + color;
        int i = 0;
        for (; i + 8 <= count; i += 8)
            std::memcpy(at + i, &v, sizeof v);
        for (; i < count; ++i)
            at[i] = color;
    }

    QImage m_image;
    bool m_fresh = false;
    std::optional<QRgb> m_ground;
    QRect m_hole;
    bool m_opaque = false; // the last clear laid the ground
};

// A plot that lays itself out a second time once the axes were fitted to the pixel size of the
// first layout: ticks, grid lines and margins then belong to the ranges drawn, not to those of
// the repaint before (which left labels and grid lines stale after every range change).
class TQuorPlot : public QCustomPlot {
public:
    explicit TQuorPlot(QWidget *parent) : QCustomPlot(parent), m_plotArea(QCustomPlot::axisRect())
    {
        connect(this, &QCustomPlot::beforeReplot, this, [this] { m_sizeDrawn = true; });
        // The first buffer is the one every layer drawn with the others paints on.
        mPaintBuffers.clear();
        m_buffer = new TImagePaintBuffer(viewport().size(), mBufferDevicePixelRatio);
        mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(m_buffer));
    }
    // The one axis rect the chart has, for the whole life of the plot: the library's own lookup
    // walks the whole layout at every call, and a refresh asks for it once per series.
    QCPAxisRect *axisRect() const { return m_plotArea; }
    std::function<bool()> FitAxes;
    const PanelLook *Panel = nullptr;  // the model's, while a model is shown
    const TChartModel *Model = nullptr;
    // While set (and while the plot is hidden) a new size waits for the next replot instead of
    // drawing at once.
    bool HoldResizeDrawing = false;

protected:
    // A window being opened sizes its plot several times before anything of it is seen (the
    // pending size at showing, the side panel fitted to the series titles), and each size drew
    // every series anew. Hidden or held, a new size is only noted: the next replot draws it,
    // or the next paint when no replot came before.
    void resizeEvent(QResizeEvent *event) override
    {
        if (isVisible() && !HoldResizeDrawing) {
            QCustomPlot::resizeEvent(event);
            return;
        }
        setViewport(rect());
        m_sizeDrawn = false;
    }
    void updateLayout() override
    {
        useColorsOf(Model);
        ShowBackImage();
        if (Panel) {
            const int b = PanelBevelPx(*Panel);
            plotLayout()->setMargins(PanelMarginsPx(*Panel, viewport().size()) + QMargins(b, b, b, b));
        }
        passes();
        if (FitAxes && FitAxes()) {
            passes();
            // The margins followed the new labels: the ranges follow the margins once more, and
            // the ticks the ranges.
            if (FitAxes())
                axisRect()->update(QCPLayoutElement::upPreparation);
        }
        Q_EMIT afterLayout();
        LayGround();
    }

    // The back image under everything (in the plot area when it belongs inside the axes) and
    // the bevel over the panel's edge.
    void draw(QCPPainter *painter) override
    {
        QCustomPlot::draw(painter);
        if (Panel)
            DrawPanelBevel(*painter, viewport(), *Panel);
    }
    // On screen the plot paints its buffers without draw(); a buffer that holds the opaque
    // ground is copied as it stands.
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_sizeDrawn)
            replot(rpQueuedRefresh);
        const double ratio = devicePixelRatioF();
        if (qFuzzyCompare(mBufferDevicePixelRatio, ratio) && mViewport == rect() &&
            m_buffer->Opaque((QSizeF(size()) * ratio).toSize())) {
            QCPPainter painter(this);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            m_buffer->draw(&painter);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            for (qsizetype i = 1; i < mPaintBuffers.size(); ++i)
                mPaintBuffers[i]->draw(&painter);
        } else {
            QCustomPlot::paintEvent(event);
        }
        if (Panel) {
            QPainter p(this);
            DrawPanelBevel(p, viewport(), *Panel);
        }
    }

private:
    void ShowBackImage()
    {
        const QImage none;
        QImage img = Panel ? m_images.Image(*Panel) : none;
        if (s_grayMode >= 0 && !img.isNull()) {
            // Grey-scale drawing greys the back picture too.
            img = img.convertToFormat(QImage::Format_Grayscale8);
            if (s_grayInverted)
                img.invertPixels();
            img = img.convertToFormat(QImage::Format_RGB32);
        }
        const bool inside = Panel && Panel->ImageInside;
        const QSize size = viewport().size();
        const QString key = img.isNull() ? QString()
                                         : QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(inside).arg(Panel->ImageStyle)
                                               .arg(Panel->ImageLeft).arg(Panel->ImageTop).arg(Panel->Color)
                                               .arg(size.width()).arg(size.height())
                                               + QString::number(s_grayMode) + QString::number(int(s_grayInverted))
                                               + Panel->BackImagePath;
        if (key == m_backKey)
            return;
        m_backKey = key;
        setBackground(QPixmap());
        axisRect()->setBackground(QPixmap());
        if (img.isNull())
            return;
        if (inside) {
            axisRect()->setBackground(QPixmap::fromImage(img), true, Qt::IgnoreAspectRatio);
            return;
        }
        QPixmap pm(size);
        pm.fill(viewColor(Panel->Color));
        QPainter p(&pm);
        DrawPanelImage(p, QRect(QPoint(), size), img, *Panel);
        p.end();
        setBackground(pm);
        setBackgroundScaled(false);
    }

    TPanelImageCache m_images;
    QString m_backKey;
    TImagePaintBuffer *m_buffer; // the first of the paint buffers, held by them

    // The screen fills the plot's opaque background colour under the buffers; laid into the
    // first buffer, it needs neither that fill nor a blend. The plot area, which fills its own
    // opaque colour first thing, is left out. Not with a background picture (drawn under the
    // buffers) nor at a fractional pixel ratio (the area's edges would be partly covered).
    void LayGround()
    {
        const auto opaque = [](const QBrush &b) { return b.style() == Qt::SolidPattern && b.color().alpha() == 255; };
        std::optional<QRgb> ground;
        QRect hole;
        if (opaque(mBackgroundBrush) && mBackgroundPixmap.isNull() && mBufferDevicePixelRatio == 1) {
            ground = mBackgroundBrush.color().rgba();
            QCPAxisRect *area = axisRect();
            // A layer draws its elements clipped to the viewport a row up.
            if (area->realVisibility() && opaque(area->backgroundBrush()))
                hole = area->rect() & mViewport.translated(0, -1);
        }
        m_buffer->SetGround(ground, hole);
    }

    void passes()
    {
        plotLayout()->update(QCPLayoutElement::upPreparation);
        plotLayout()->update(QCPLayoutElement::upMargins);
        plotLayout()->update(QCPLayoutElement::upLayout);
    }

private:
    QCPAxisRect *m_plotArea;
    bool m_sizeDrawn = true; // the buffers were drawn at the present size
};

// Distance of a point to a line segment, in pixels.
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * ab.x() + (p.y() - a.y()) * ab.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

// Widths of texts in fonts as the font's metrics give them. The state texts are measured at
// every drawing, and a measure shapes its text anew each time.
class TTextWidths {
public:
    int Of(const QFont &AFont, const QString &AText)
    {
        auto key = std::make_pair(AFont, AText);
        if (const auto it = m_widths.constFind(key); it != m_widths.constEnd())
            return *it;
        if (m_widths.size() >= 1024) // texts of a chart shown before
            m_widths.clear();
        const int width = QFontMetrics(AFont).horizontalAdvance(AText);
        m_widths.insert(std::move(key), width);
        return width;
    }

private:
    QHash<std::pair<QFont, QString>, int> m_widths;
};

// The fonts of the chart's looks as the view sets them: most state texts share one, which is
// made once instead of at every drawing.
class TViewFonts {
public:
    const QFont &Of(const ChartFont &AFont)
    {
        for (const auto &[look, font] : m_fonts)
            if (look == AFont)
                return font;
        if (m_fonts.size() >= 16)
            m_fonts.clear();
        return m_fonts.emplace_back(AFont, ToQFont(AFont)).second;
    }

private:
    std::vector<std::pair<ChartFont, QFont>> m_fonts;
};

struct TChartView::Impl {
    TQuorPlot *plot = nullptr;
    QRubberBand *rubber = nullptr;
    std::vector<QCPAxis *> axes;                // per model axis
    std::vector<TQuorLinePlottable *> series;   // per model series
    // The lines of all series, drawn once and copied while they stay as they are.
    TSeriesPicture picture;
    std::vector<QCPItemText *> bandLabels;
    std::vector<std::pair<int, int>> bandLabelOf;  // (axis, item)
    std::vector<QRect> bandLabelRects;             // shown state texts, after the last layout
    // What the layout needs of each state text beyond the text element itself.
    struct BandLabelText {
        bool wanted = false;  // shown if there is room
        QString both, one;    // of a pair's item 1: both states in one text, or its own
    };
    std::vector<BandLabelText> bandLabelTexts;
    TTextWidths textWidths;
    TViewFonts viewFonts;
    QString dateSampleFormat, dateSample; // a time label of the widest kind, in that format
    // Where the legend sits: 0 inside the plot, 1 in a row of its own above or below the plot,
    // 2 in a column of its own beside it.
    int legendPlace = 0;
    int legendAlignment = -1;
    QMargins minimumMargins;  // the plot's own, before room for state texts
    std::vector<QCPItemStraightLine *> limitLines;
    // One annotation: its shadow, its box with the text, the callout arrow and the pointer.
    struct AnnotationItems {
        QCPItemRect *shadow;
        QCPItemText *box;
        QCPItemLine *arrow;
        QCPItemEllipse *round;
        QCPItemRect *square;
    };
    std::vector<AnnotationItems> annotations;
    QCPTextElement *title = nullptr;
    QCPTextElement *foot = nullptr;
    // The legend's column beside the plot and the spacer above it (its top offset).
    QCPLayoutGrid *legendColumn = nullptr;
    QCPLayoutElement *legendSpacer = nullptr;
    // Titles placed by their own position (Title, SubTitle, Foot, SubFoot), made with the items.
    std::array<QCPItemText *, 4> placedTitles{};
    // The look drawn on layers of its own, and where the marks went in the last drawing.
    TChartLookLayer *underSeries = nullptr;
    TChartLookLayer *overSeries = nullptr;
    std::vector<TMarkHit> markHits;
    int symbolsRight = 0;  // the legend's symbol side, read by its rows
    int defaultPadding = 0;
    TLookDrawContext Context(const TChartModel *m)
    {
        return {m, &axes, plot->axisRect(), viewColor};
    }
    QSharedPointer<TDaysDateTimeTicker> dateTicker;
    int builtSeries = -1;
    // The lines point at the model's series: a series removed and another added in its place
    // keeps the count but leaves the line pointing at freed memory, so the objects are compared.
    bool DrawsSeriesOf(const TChartModel &m) const
    {
        if (series.size() != std::size_t(m.SeriesCount()))
            return false;
        for (std::size_t i = 0; i < series.size(); ++i)
            if (series[i]->m_series != &m.Series(int(i)))
                return false;
        return true;
    }
    int builtAxes = -1;
    int builtAnnotations = -1;
    // Builds the lines of many series side by side (a jump rebuilds all of them).
    QThreadPool pool;

    // The steps of a refresh, one per kind of element.
    void BuildElements(const TChartModel &m);
    void BuildAxes(const TChartModel &m);
    void BuildBandLabels(const TChartModel &m);
    // The tick count of an axis of that many pixels, for labels that never crowd each other.
    void FitTicks(QCPAxis *qa, const AxisLook &a, double lo, double hi, double lenPx);
    void ShowTitle(QCPTextElement *&el, const TitleLook &a, const TitleLook &b, bool top);
    void ShowPlacedTitles(const TChartModel &m);
    void PlaceLegendFree(const LegendLook &L);
    void ShowAxes(const TChartModel &m);
    void ShowBandLabels(const TChartModel &m);
    void ShowSeries(const TChartModel &m);
    void ShowLimitLines(const TChartModel &m);
    void ShowAnnotations(const TChartModel &m);
    void ShowAnnotation(const TChartModel &m, const AnnotationLook &a, const AnnotationItems &it);
    void ShowLegend(const TChartModel &m);
    void MoveLegend(int place, int alignment);

    // Prepares the lines of the shown series in parallel before the layers are drawn; each
    // helper takes the next series not yet taken.
    void PrepareSeries()
    {
        std::vector<TQuorLinePlottable *> todo;
        long long points = 0;
        for (TQuorLinePlottable *p : series)
            if (p->realVisibility())
                if (const int n = p->PendingPoints()) {
                    todo.push_back(p);
                    points += n;
                }
        // Below this, handing the work out costs more than it saves: drawing prepares them.
        constexpr long long ParallelPoints = 20000;
        const int helpers = std::min(pool.maxThreadCount(), int(todo.size())) - 1;
        if (helpers <= 0 || points < ParallelPoints)
            return;
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < todo.size();) {
                TQuorLinePlottable::CacheKey key;
                double lo, hi;
                try {
                    todo[i]->Prepare(key, lo, hi);
                } catch (...) {
                    todo[i]->Invalidate();  // drawing tries again and reports
                }
            }
        };
        QSemaphore done;
        for (int k = 0; k < helpers; ++k)
            pool.start([&] {
                work();
                done.release();
            });
        work();
        done.acquire(helpers);
    }
};

TChartView::TChartView(QWidget *parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->plot = new TQuorPlot(this);
    d->plot->FitAxes = [this] { return FitAxes(); };
    d->minimumMargins = d->plot->axisRect()->minimumMargins();
    d->plot->setInteractions(QCP::Interactions());
    d->plot->setNoAntialiasingOnDrag(true);
    d->plot->setPlottingHints(QCP::phCacheLabels | QCP::phFastPolylines);
    d->plot->setAutoAddPlottableToLegend(false);
    new TLegendTips(this, d->plot, &d->series);
    d->dateTicker.reset(new TDaysDateTimeTicker);
    d->rubber = new QRubberBand(QRubberBand::Rectangle, d->plot);
    d->rubber->hide();
    d->defaultPadding = d->plot->xAxis->padding();
    d->plot->addLayer(QStringLiteral("lookUnder"), d->plot->layer(QStringLiteral("grid")), QCustomPlot::limAbove);
    d->plot->addLayer(QStringLiteral("lookOver"), d->plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    // The library's overlay layer holds only its selection rectangle, which this chart never
    // shows (its zoom draws a rubber band of its own): drawn with the other layers it needs no
    // picture buffer of its own to allocate, clear and copy at every replot.
    if (QCPLayer *overlay = d->plot->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    d->underSeries = new TChartLookLayer(d->plot, QStringLiteral("lookUnder"), [this](QCPPainter &p) {
        if (!m_model)
            return;
        useColorsOf(m_model);
        DrawCentredGrids(p, d->Context(m_model));
    });
    d->overSeries = new TChartLookLayer(d->plot, QStringLiteral("lookOver"), [this](QCPPainter &p) {
        if (!m_model) {
            d->markHits.clear();
            return;
        }
        useColorsOf(m_model);
        const TLookDrawContext c = d->Context(m_model);
        // Each part sets its own clipping and pens.
        for (auto *part : {&DrawPointColours, &DrawInnerTicks, &DrawPlotFrame, &DrawAxisTitles}) {
            p.save();
            part(p, c);
            p.restore();
        }
        // Like every other hit test, this one works on what the last drawing showed.
        d->markHits = DrawMarks(p, c);
    });
    setMinimumSize(50, 50);

    connect(d->plot, &QCustomPlot::mousePress, this, &TChartView::MousePressed);
    connect(d->plot, &QCustomPlot::mouseMove, this, &TChartView::MouseMoved);
    connect(d->plot, &QCustomPlot::mouseRelease, this, &TChartView::MouseReleased);
    connect(d->plot, &QCustomPlot::mouseDoubleClick, this, &TChartView::MouseDoubleClicked);
    connect(d->plot, &QCustomPlot::mouseWheel, this, &TChartView::WheelTurned);
    connect(d->plot, &QCustomPlot::beforeReplot, this, [this] {
        ++m_replotCount;
        Q_EMIT BeforeDraw();
    });
    connect(d->plot, &QCustomPlot::afterReplot, this, &TChartView::AfterDraw);
    // Axis ranges depend on the plot's pixel size (offsets, partial spans): the plot fits them
    // during its layout (FitAxes); what depends on the fitted ranges follows here.
    connect(d->plot, &QCustomPlot::afterLayout, this, [this] {
        if (!m_model)
            return;
        useColorsOf(m_model);
        const QRect r = d->plot->axisRect()->rect();
        PlaceBandLabels();
        d->PlaceLegendFree(m_model->Legend);
        // Series drawn on a part of the height stay inside it.
        for (int i = 0; i < int(d->series.size()); ++i) {
            auto *p = d->series[std::size_t(i)];
            const TChartSeries &s = m_model->Series(i);
            p->m_useClip = s.Look.ClipToAxes;
            if (p->m_useClip) {
                double a0, a1;
                AxisPixelSpan(s.Look.VertAxis, a0, a1);
                // The chart library moves a clip rectangle one pixel up when it applies it.
                const int top = int(std::floor(a0)), bottom = int(std::ceil(a1));
                p->m_clip = QRect(r.left(), top + 1, r.width(), bottom - top + 1);
            }
        }
        d->PrepareSeries();
        // The annotations follow their samples and the axes just fitted.
        Q_EMIT BeforeDrawAxes();
        d->ShowAnnotations(*m_model);
    });
}

TChartView::~TChartView() = default;

bool TChartView::FitAxes()
{
    if (!m_model)
        return false;
    QCPAxisRect *ar = d->plot->axisRect();
    const QRect r = ar->rect();
    bool changed = false;
    for (int i = 0; i < int(d->axes.size()) && i < int(m_model->Axes.size()); ++i) {
        QCPAxis *qa = d->axes[std::size_t(i)];
        if (!qa)
            continue;
        const AxisLook &a = m_model->Axis(i);
        double lo, hi;
        m_model->EffectiveRange(i, lo, hi);
        const double s = std::clamp(a.StartPosition, 0.0, 100.0) / 100.0;
        const double e = std::clamp(a.EndPosition, 0.0, 100.0) / 100.0;
        const double frac = std::max(e - s, 1e-6);
        const double lenPx = (a.Horizontal ? r.width() : r.height()) * frac;
        if (a.Automatic && !a.IsStateBand && hi > lo) {
            const double usable = lenPx - a.MinimumOffset - a.MaximumOffset;
            if (usable > 4) {
                const double perPx = (hi - lo) / usable;
                lo -= a.MinimumOffset * perPx;
                hi += a.MaximumOffset * perPx;
            }
        }
        if (!(hi > lo))
            hi = lo + 1;
        // Tick spacing follows the pixels the axis has now: labels never crowd each other. An
        // axis without ticks, labels and grid (a hidden one) has no spacing to follow.
        if (qa->ticks() || qa->tickLabels() || qa->grid()->visible())
            d->FitTicks(qa, a, lo, hi, lenPx);
        QCPRange want;
        if (a.Horizontal) {
            // lo..hi covers start..end of the width.
            const double span = (hi - lo) / frac;
            want = QCPRange(lo - s * span, lo - s * span + span);
        } else {
            // Stretch the range so that lo..hi covers exactly start..end of the height. The
            // chart library maps a vertical range onto the pixels bottom() - height ..
            // bottom(), one above top .. top + height: the range moves by that pixel.
            const double h = std::max(1, r.height());
            const double span = (hi - lo) / frac;
            const double upper = hi + (s + 1.0 / h) * span;
            want = QCPRange(upper - span, upper);
        }
        const QCPRange had = qa->range();
        if (had.lower != want.lower || had.upper != want.upper) {
            qa->setRange(want);
            changed = true;
        }
    }
    return changed;
}

void TChartView::Impl::FitTicks(QCPAxis *qa, const AxisLook &a, double lo, double hi, double lenPx)
{
    const QFontMetrics fm(qa->tickLabelFont());
    if (auto t = qSharedPointerDynamicCast<TSpanTicker>(qa->ticker())) {
        t->Lo = lo;
        t->Hi = hi;
        const double pitch = a.Horizontal ? textWidths.Of(qa->tickLabelFont(), QStringLiteral("-0000.000")) + 16.0
                                          : fm.height() * 3.0;
        t->Off = lenPx < fm.height() * 1.5;
        t->setTickCount(std::max(1, int(lenPx / pitch)));
    } else if (qa->ticker() == dateTicker) {
        // Width of the widest line of a label in the axis' format.
        if (dateSampleFormat != dateTicker->Format || dateSample.isNull()) {
            dateSampleFormat = dateTicker->Format;
            dateSample = dt::toQDateTime(dt::encodeDateTime(2026, 12, 28, 23, 58, 58)).toString(dateSampleFormat);
        }
        int w = 0;
        for (const QString &line : dateSample.split(dateTicker->MultiLine ? QLatin1Char(' ') : QLatin1Char('\n')))
            w = std::max(w, textWidths.Of(qa->tickLabelFont(), line));
        dateTicker->setTickCount(std::max(1, int(lenPx / (w + 24.0))));
    }
}

// State texts beside their bands: one line per state where the band has room for both,
// else both states in one line at the band's middle; a text that would touch one placed above
// it is left out, so texts never pile up.
void TChartView::PlaceBandLabels()
{
    d->bandLabelRects.clear();
    const QRect plotRect = d->plot->axisRect()->rect();
    struct Cand {
        QCPItemText *t;
        double y;
        QString text;
    };
    std::vector<Cand> cands;
    for (std::size_t j = 0; j < d->bandLabels.size(); ++j) {
        QCPItemText *t = d->bandLabels[j];
        const auto [ai, k] = d->bandLabelOf[j];
        t->setVisible(false);
        const Impl::BandLabelText &text = d->bandLabelTexts[j];
        if (!text.wanted || ai >= int(m_model->Axes.size()))
            continue;
        const AxisLook &a = m_model->Axis(ai);
        const QFontMetrics fm(t->font());
        QCPAxis *qa = d->axes[std::size_t(ai)];
        const bool pair = a.Items.size() == 2;
        const double y0 = pair ? qa->coordToPixel(a.Items[0].Value) : 0;
        const double y1 = pair ? qa->coordToPixel(a.Items[1].Value) : 0;
        if (pair && std::abs(y0 - y1) < fm.height()) {
            if (k != 1)
                continue;  // item 1 carries both
            cands.push_back({t, (y0 + y1) / 2, text.both});
        } else {
            cands.push_back({t, qa->coordToPixel(a.Items[std::size_t(k)].Value),
                             k == 1 && pair ? text.one : a.Items[std::size_t(k)].Text});
        }
    }
    std::sort(cands.begin(), cands.end(), [](const Cand &a, const Cand &b) { return a.y < b.y; });
    // Bands closer than a line of text: the texts take a smaller font (down to 6 pixels), so
    // that every band keeps its own text rather than every other one.
    double gap = 1e9;
    for (std::size_t i = 1; i < cands.size(); ++i)
        if (cands[i].y >= plotRect.top() - 1 && cands[i - 1].y >= plotRect.top() - 1 && cands[i].y <= plotRect.bottom() + 1)
            gap = std::min(gap, cands[i].y - cands[i - 1].y);
    for (const Cand &c : cands) {
        QFont f = c.t->font();
        if (QFontMetrics(f).height() < gap)
            continue;
        for (int px = QFontMetrics(f).height() - 1; px >= 6; --px) {
            f.setPixelSize(px);
            if (QFontMetrics(f).height() < gap)
                break;
        }
        c.t->setFont(f);
    }
    for (const Cand &c : cands) {
        const QFontMetrics fm(c.t->font());
        const int w = d->textWidths.Of(c.t->font(), c.text) + 6, h = fm.height();
        const QRect rect(plotRect.left() - w, int(std::lround(c.y - h / 2.0)), w, h);
        if (c.y < plotRect.top() - 1 || c.y > plotRect.bottom() + 1)
            continue;
        if (!d->bandLabelRects.empty() && d->bandLabelRects.back().bottom() >= rect.top())
            continue;
        c.t->setText(c.text);
        c.t->position->setPixelPosition(QPointF(plotRect.left(), c.y));
        c.t->setVisible(true);
        d->bandLabelRects.push_back(rect);
    }
}

int TChartView::SeriesAt(const QPoint &pos, int *point, int tolerancePx) const
{
    if (!m_model || !PlotRect().contains(pos))
        return -1;
    const QPointF p(pos);
    for (int si = std::min(m_model->SeriesCount(), int(d->series.size())) - 1; si >= 0; --si) {
        const TChartSeries &s = m_model->Series(si);
        if (!s.Look.Active || s.Data.IsEmpty())
            continue;
        double a0, a1;
        AxisPixelSpan(s.Look.VertAxis, a0, a1);
        if (s.Look.ClipToAxes && (pos.y() < a0 - tolerancePx || pos.y() > a1 + tolerancePx))
            continue;
        const TSeriesData &data = s.Data;
        const auto px = [&](int i) {
            return QPointF(ValueToPixel(s.Look.HorizAxis, data[i].X), ValueToPixel(s.Look.VertAxis, data[i].Y));
        };
        const double x = PixelToValue(s.Look.HorizAxis, pos.x());
        // Every sample drawn within reach of the pointer counts (many samples may share a
        // pixel column), and a wide pen reaches half its width beyond the line's centre.
        const double reach = tolerancePx + std::max(1, s.Look.LinePen.Width) / 2.0 + 1;
        const double xa = PixelToValue(s.Look.HorizAxis, pos.x() - reach);
        const double xb = PixelToValue(s.Look.HorizAxis, pos.x() + reach);
        const int from = std::max(0, data.FirstIndexAtOrAfter(std::min(xa, xb)) - 1);
        const int to = std::min(data.Count() - 1, data.FirstIndexAtOrAfter(std::max(xa, xb)));
        const double tolerance = tolerancePx + (std::max(1, s.Look.LinePen.Width) - 1) / 2.0;
        double best = 1e300;
        for (int i = from; i <= to; ++i) {
            const QPointF b = px(i);
            best = std::min(best, std::hypot(p.x() - b.x(), p.y() - b.y()));
            if (i > 0 && data[i].Kind == TPointKind::Line) {
                const QPointF a = px(i - 1);
                if (s.Look.Stairs) {
                    const QPointF corner = s.Look.InvertedStairs ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y());
                    best = std::min({best, segmentDistance(p, a, corner), segmentDistance(p, corner, b)});
                } else {
                    best = std::min(best, segmentDistance(p, a, b));
                }
            } else if (data[i].Kind == TPointKind::Start && s.Look.StubLength > 0
                       && (i + 1 >= data.Count() || data[i + 1].Kind != TPointKind::Line)) {
                const QPointF e(ValueToPixel(s.Look.HorizAxis, data[i].X + s.Look.StubLength), b.y());
                best = std::min(best, segmentDistance(p, b, e));
            }
        }
        if (best <= tolerance) {
            if (point)
                *point = data.NearestIndex(x);
            return si;
        }
    }
    return -1;
}

QVector<double> TChartView::TickValues(int axis) const
{
    if (axis < 0 || axis >= int(d->axes.size()) || !d->axes[std::size_t(axis)]->visible())
        return {};
    return d->axes[std::size_t(axis)]->tickVector();
}

QStringList TChartView::TickLabels(int axis) const
{
    if (axis < 0 || axis >= int(d->axes.size()) || !d->axes[std::size_t(axis)]->visible()
        || !d->axes[std::size_t(axis)]->tickLabels())
        return {};
    const QVector<QString> l = d->axes[std::size_t(axis)]->tickVectorLabels();
    return QStringList(l.begin(), l.end());
}

std::vector<QRect> TChartView::BandLabelRects() const { return d->bandLabelRects; }

std::vector<int> TChartView::LegendOrder() const
{
    std::vector<int> order;
    QCPLegend *lg = d->plot->legend;
    for (int k = 0; k < lg->elementCount(); ++k)
        if (auto *it = qobject_cast<QCPPlottableLegendItem *>(lg->elementAt(k))) {
            const auto at = std::find(d->series.begin(), d->series.end(), it->plottable());
            if (at != d->series.end())
                order.push_back(int(at - d->series.begin()));
        }
    return order;
}

QRect TChartView::LegendRect() const
{
    QCPLegend *lg = d->plot->legend;
    return lg->visible() && lg->itemCount() > 0 ? lg->outerRect() : QRect();
}

void TChartView::SetModel(TChartModel *model)
{
    m_model = model;
    d->plot->Panel = model ? &model->Panel : nullptr;
    d->plot->Model = model;
    d->builtSeries = -1;
    Refresh();
}

void TChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->plot->setGeometry(rect());
}

void TChartView::HoldResizeDrawing(bool AHold)
{
    d->plot->HoldResizeDrawing = AHold;
}

void TChartView::RequestRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // A Refresh() since the request has drawn it already.
        if (m_refreshQueued)
            Refresh();
    });
}

void TChartView::Replot()
{
    UpdateLegendTexts();
    d->plot->replot(QCustomPlot::rpQueuedRefresh);
}

void TChartView::UpdateLegendTexts()
{
    if (!m_model)
        return;
    if (m_model->Legend.Visible)
        for (int i = 0; i < int(d->series.size()); ++i)
            if (m_model->Series(i).Look.ShowInLegend)
                d->series[std::size_t(i)]->setName(LegendText ? LegendText(i) : m_model->Series(i).Look.Title);
    PlaceLegend();
}

// Moves the legend into its place: 0 inside the plot at the corner or edge of the alignment,
// 1 a row above or below the plot, 2 a column left or right of it.
void TChartView::Impl::MoveLegend(int place, int alignment)
{
    QCPLegend *lg = plot->legend;
    QCPAxisRect *ar = plot->axisRect();
    QCPLayoutGrid *layout = plot->plotLayout();
    if (place != legendPlace || (place != 0 && alignment != legendAlignment)) {
        if (legendPlace == 0) {
            ar->insetLayout()->take(lg);
        } else if (legendColumn) {
            legendColumn->take(lg);
            layout->remove(legendColumn);  // with its spacers
            legendColumn = nullptr;
            legendSpacer = nullptr;
            layout->simplify();
        } else {
            layout->take(lg);
            layout->simplify();
        }
        lg->setParent(plot);
        if (place == 0) {
            ar->insetLayout()->addElement(lg, Qt::AlignRight | Qt::AlignTop);
        } else {
            int row = 0, col = 0;
            for (int r = 0; r < layout->rowCount(); ++r)
                for (int c = 0; c < layout->columnCount(); ++c)
                    if (layout->element(r, c) == ar)
                        row = r, col = c;
            if (place == 1) {
                const int at = alignment == 2 ? row : row + 1;
                layout->insertRow(at);
                layout->addElement(at, col, lg);
                layout->setRowStretchFactor(at, 0.001);
            } else {
                // A column of its own: a spacer of the top offset, the legend as high as its
                // rows, and the rest of the height empty.
                const int at = alignment == 0 ? col : col + 1;
                layout->insertColumn(at);
                legendColumn = new QCPLayoutGrid;
                layout->addElement(row, at, legendColumn);
                layout->setColumnStretchFactor(at, 0.001);
                legendColumn->setRowSpacing(0);
                legendSpacer = new QCPLayoutElement(plot);
                legendSpacer->setMaximumSize(QWIDGETSIZE_MAX, 0);
                legendColumn->addElement(0, 0, legendSpacer);
                legendColumn->addElement(1, 0, lg);
                legendColumn->addElement(2, 0, new QCPLayoutElement(plot));
                legendColumn->setRowStretchFactors({0.001, 0.001, 1});
            }
        }
        legendPlace = place;
    }
    legendAlignment = alignment;
    if (place == 0) {
        Qt::Alignment al = Qt::AlignRight | Qt::AlignTop;
        switch (alignment) {
        case 0: al = Qt::AlignLeft | Qt::AlignTop; break;
        case 2: al = Qt::AlignHCenter | Qt::AlignTop; break;
        case 3: al = Qt::AlignHCenter | Qt::AlignBottom; break;
        default: break;
        }
        ar->insetLayout()->setInsetAlignment(0, al);
    }
}

// The legend inside the plot, or (when it resizes the chart) in a row above or below the plot
// or a column beside it; its rows wrap into columns so that many series still fit, and texts
// are shortened only when even that does not leave the plot most of the chart.
void TChartView::PlaceLegend()
{
    TQuorPlot *plot = d->plot;
    QCPLegend *lg = plot->legend;
    const LegendLook &L = m_model->Legend;
    const int alignment = std::clamp(L.Alignment, 0, 3);
    const bool vertical = alignment >= 2; // top or bottom: a row of its own
    const int place = (L.Visible && L.ResizeChart && !L.CustomPosition) ? (vertical ? 1 : 2) : 0;
    d->MoveLegend(place, alignment);
    if (!L.Visible)
        return;

    // Items of the legend with their full texts.
    std::vector<QCPPlottableLegendItem *> items;
    for (auto *p : d->series)
        if (auto *it = lg->itemWithPlottable(p))
            items.push_back(static_cast<QCPPlottableLegendItem *>(it));
    const int n = int(items.size());
    if (n == 0)
        return;
    // Close rows and narrow item margins: many series fit without shortening their texts.
    lg->setRowSpacing(0);
    lg->setColumnSpacing(6);
    for (auto *it : items)
        it->setMargins(QMargins(4, 1, 4, 1));
    const QFontMetrics fm(lg->font());
    const int extra = lg->iconSize().width() + lg->iconTextPadding() + 4 + 4 + lg->columnSpacing();
    const int rowH = std::max(fm.height(), lg->iconSize().height()) + 2 + lg->rowSpacing();
    int widest = 0;
    for (auto *it : items)
        widest = std::max(widest, fm.horizontalAdvance(it->plottable()->name()));
    // Inside the plot the legend has the plot's room only (its box must not pass the plot's
    // edges); the plot of the last layout tells it.
    const QRect inner = plot->axisRect()->rect();
    const bool inside = place == 0 && inner.width() > 40 && inner.height() > 40;
    const int W = inside ? inner.width() - 12 : std::max(100, plot->width() - 20);
    const int H = inside ? inner.height() - 12 : std::max(60, plot->height() - 20);
    int wrap = 0;
    int textW = widest;
    QCPLayoutGrid::FillOrder order = QCPLayoutGrid::foRowsFirst;
    if (place == 1) {
        // Side by side across the width, in at most two fifths of the height.
        order = QCPLayoutGrid::foColumnsFirst;
        int cols = std::clamp(W / std::max(1, widest + extra), 1, n);
        const int maxRows = std::max(1, H * 2 / 5 / rowH);
        if ((n + cols - 1) / cols > maxRows) {
            cols = std::min(n, (n + maxRows - 1) / maxRows);
            textW = std::max(fm.horizontalAdvance(QStringLiteral("Wwwww")), W / cols - extra);
        }
        wrap = cols;
    } else {
        // Top to bottom, in as many columns as the rows need; a column beside the plot takes
        // at most a third of the width.
        const int rows = std::clamp(H / rowH, 1, n);
        wrap = rows;
        const int cols = (n + rows - 1) / rows;
        if (place == 2 && cols * (widest + extra) > W / 3)
            textW = std::max(fm.horizontalAdvance(QStringLiteral("Wwwww")), W / 3 / cols - extra);
        else if (place == 0 && cols * (widest + extra) > W)
            textW = std::max(fm.horizontalAdvance(QStringLiteral("Wwwww")), W / cols - extra);
    }
    if (textW < widest)
        for (auto *it : items) {
            auto *p = it->plottable();
            const QString full = p->name();
            // Shortened in the middle: names of one place often share their start, and a live
            // row ends in its value. The whole text is the row's tool tip.
            const QString shown = fm.elidedText(full, Qt::ElideMiddle, textW);
            if (shown != full)
                p->setName(shown);
        }
    if (lg->wrap() != wrap || lg->fillOrder() != order) {
        lg->setWrap(wrap);
        lg->setFillOrder(order, true);
    }
}

void TChartView::Refresh()
{
    m_refreshQueued = false; // this drawing serves a pending request too
    TQuorPlot *plot = d->plot;
    if (!m_model) {
        plot->clearPlottables();
        d->series.clear();
        d->picture.SetSeries({});
        plot->replot();
        return;
    }
    const TChartModel &m = *m_model;
    useColorsOf(m_model);
    if (d->builtSeries != m.SeriesCount() || !d->DrawsSeriesOf(m) || d->builtAxes != int(m.Axes.size()) ||
        d->builtAnnotations != int(m.Annotations.size()))
        d->BuildElements(m);
    // Panel and plot background.
    plot->setBackground(QBrush(viewColor(m.Panel.Color)));
    plot->axisRect()->setBackground(QBrush(viewColor(m.Panel.BackWallColor)));
    // Titles: one text element above the plot, one below.
    d->ShowTitle(d->title, m.Title, m.SubTitle, true);
    d->ShowTitle(d->foot, m.SubFoot, m.Foot, false);
    d->ShowPlacedTitles(m);
    d->ShowAxes(m);
    d->ShowBandLabels(m);
    d->ShowSeries(m);
    d->ShowLimitLines(m);
    d->ShowAnnotations(m);
    d->ShowLegend(m);
    UpdateLegendTexts();
    plot->replot(QCustomPlot::rpImmediateRefresh);
}

// The chart library's elements for the model's axes, state texts, series, limit lines and
// annotations, made anew when their number changed.
void TChartView::Impl::BuildElements(const TChartModel &m)
{
    plot->clearPlottables();
    plot->clearItems();
    series.clear();
    bandLabels.clear();
    bandLabelOf.clear();
    bandLabelTexts.clear();
    limitLines.clear();
    annotations.clear();
    BuildAxes(m);
    BuildBandLabels(m);
    for (int i = 0; i < m.SeriesCount(); ++i) {
        const SeriesLook &l = m.Series(i).Look;
        QCPAxis *key = axes.at(std::size_t(std::clamp(l.HorizAxis, 0, int(axes.size()) - 1)));
        QCPAxis *val = axes.at(std::size_t(std::clamp(l.VertAxis, 0, int(axes.size()) - 1)));
        series.push_back(new TQuorLinePlottable(key, val, &m.Series(i)));
        series.back()->SetPicture(&picture);
    }
    picture.SetSeries(series);
    for (std::size_t i = 0; i < m.LimitLines.size(); ++i) {
        auto *line = new QCPItemStraightLine(plot);
        limitLines.push_back(line);
    }
    for (std::size_t i = 0; i < m.Annotations.size(); ++i) {
        AnnotationItems it{new QCPItemRect(plot), new QCPItemText(plot), new QCPItemLine(plot),
                           new QCPItemEllipse(plot), new QCPItemRect(plot)};
        for (QCPAbstractItem *item : {static_cast<QCPAbstractItem *>(it.shadow), static_cast<QCPAbstractItem *>(it.box),
                                      static_cast<QCPAbstractItem *>(it.arrow), static_cast<QCPAbstractItem *>(it.round),
                                      static_cast<QCPAbstractItem *>(it.square)})
            item->setClipToAxisRect(false);
        annotations.push_back(it);
    }
    for (QCPItemText *&t : placedTitles) {
        t = new QCPItemText(plot);
        t->setClipToAxisRect(false);
        t->setLayer(QStringLiteral("legend"));
        t->position->setType(QCPItemPosition::ptAbsolute);
        t->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        t->setVisible(false);
    }
    builtSeries = m.SeriesCount();
    builtAxes = int(m.Axes.size());
    builtAnnotations = int(m.Annotations.size());
}

// The four standard axes, and one hidden axis per custom axis (state bands, own scales).
void TChartView::Impl::BuildAxes(const TChartModel &m)
{
    QCPAxisRect *ar = plot->axisRect();
    // Custom axes of an earlier build.
    for (QCPAxis *qa : ar->axes())
        if (qa != ar->axis(QCPAxis::atLeft) && qa != ar->axis(QCPAxis::atRight) && qa != ar->axis(QCPAxis::atBottom) &&
            qa != ar->axis(QCPAxis::atTop))
            ar->removeAxis(qa);
    axes.assign(m.Axes.size(), nullptr);
    axes[axLeft] = ar->axis(QCPAxis::atLeft);
    axes[axRight] = ar->axis(QCPAxis::atRight);
    axes[axBottom] = ar->axis(QCPAxis::atBottom);
    axes[axTop] = ar->axis(QCPAxis::atTop);
    for (int i = axFirstCustom; i < int(m.Axes.size()); ++i) {
        QCPAxis *qa = ar->addAxis(m.Axis(i).Horizontal ? QCPAxis::atBottom : QCPAxis::atLeft);
        // It only places its series: without ticks, labels and grid the layout works out no
        // ticks for it (which it did at every pass, for every band).
        qa->setVisible(false);
        qa->setTicks(false);
        qa->setTickLabels(false);
        qa->grid()->setVisible(false);
        axes[std::size_t(i)] = qa;
    }
    for (int i = 0; i < int(axes.size()); ++i) {
        if (i == axBottom || i == axTop)
            axes[std::size_t(i)]->setTicker(dateTicker);
        else
            axes[std::size_t(i)]->setTicker(QSharedPointer<QCPAxisTicker>(new TSpanTicker));
    }
}

// State texts of the bands, in the margin left of the plot beside their band, so that they
// never cover a line.
void TChartView::Impl::BuildBandLabels(const TChartModel &m)
{
    QCPAxisRect *ar = plot->axisRect();
    for (int i = axFirstCustom; i < int(m.Axes.size()); ++i)
        for (int k = 0; k < int(m.Axis(i).Items.size()); ++k) {
            auto *t = new QCPItemText(plot);
            t->setClipToAxisRect(false);
            t->position->setAxes(axes[axBottom], axes[std::size_t(i)]);
            t->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
            t->position->setTypeY(QCPItemPosition::ptPlotCoords);
            t->position->setAxisRect(ar);
            t->setPositionAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setPadding(QMargins(2, 0, 4, 0));
            bandLabels.push_back(t);
            bandLabelOf.emplace_back(i, k);
            bandLabelTexts.emplace_back();
        }
}

// The lines of two titles in one text element, which exists only while it has text.
void TChartView::Impl::ShowTitle(QCPTextElement *&el, const TitleLook &a, const TitleLook &b, bool top)
{
    // A title placed by its own position is not in the row above or below the plot.
    QStringList lines;
    if (a.Visible && !a.CustomPosition)
        lines += a.Text;
    if (b.Visible && !b.CustomPosition)
        lines += b.Text;
    const bool want = !lines.join(QString()).trimmed().isEmpty();
    if (want && !el) {
        el = new QCPTextElement(plot);
        if (top) {
            plot->plotLayout()->insertRow(0);
            plot->plotLayout()->addElement(0, 0, el);
        } else {
            const int row = plot->plotLayout()->rowCount();
            plot->plotLayout()->insertRow(row);
            plot->plotLayout()->addElement(row, 0, el);
        }
    } else if (!want && el) {
        plot->plotLayout()->remove(el);
        plot->plotLayout()->simplify();
        el = nullptr;
    }
    if (el) {
        const TitleLook &look = a.Visible && !a.CustomPosition ? a : b;
        el->setText(lines.join(QLatin1Char('\n')));
        el->setFont(ToQFont(look.Font));
        el->setTextColor(viewColor(look.Font.Color));
        el->setTextFlags(look.Alignment == 0 ? Qt::AlignLeft : look.Alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter);
    }
}

// Titles dragged to a place of their own: drawn there, their top left at their position.
void TChartView::Impl::ShowPlacedTitles(const TChartModel &m)
{
    const TitleLook *looks[] = {&m.Title, &m.SubTitle, &m.Foot, &m.SubFoot};
    for (std::size_t i = 0; i < placedTitles.size(); ++i) {
        QCPItemText *t = placedTitles[i];
        const TitleLook &a = *looks[i];
        const QString text = a.Text.join(QLatin1Char('\n'));
        t->setVisible(a.Visible && a.CustomPosition && !text.trimmed().isEmpty());
        t->setText(text);
        t->setFont(ToQFont(a.Font));
        t->setColor(viewColor(a.Font.Color));
        t->setTextAlignment(a.Alignment == 0 ? Qt::AlignLeft : a.Alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter);
        t->setBrush(a.Transparent ? QBrush(Qt::NoBrush) : QBrush(viewColor(a.Color)));
        t->setPen(a.Frame.Visible ? toQPen(a.Frame) : QPen(Qt::NoPen));
        t->setPadding(QMargins(2, 1, 2, 1));
        t->position->setCoords(a.Left, a.Top);
    }
}

void TChartView::Impl::ShowAxes(const TChartModel &m)
{
    for (int i = 0; i < int(m.Axes.size()); ++i) {
        const AxisLook &a = m.Axis(i);
        QCPAxis *qa = axes[std::size_t(i)];
        if (i >= axFirstCustom) {
            qa->setVisible(false);
            continue;
        }
        qa->setVisible(a.Visible && (i != axRight || m.AxisInUse(axRight)) && (i != axTop || m.AxisInUse(axTop)));
        qa->setRangeReversed(a.Inverted);
        // A title at an angle the library cannot draw is drawn over it, in room kept for it.
        const bool ownTitle = a.TitleVisible && !a.TitleText.isEmpty() && !AxisTitleAngleIsNatural(i, a.TitleAngle);
        qa->setLabel(a.TitleVisible && !ownTitle ? a.TitleText : QString());
        qa->setPadding(defaultPadding + (ownTitle ? AxisTitleExtent(a, i) : 0));
        qa->setLabelFont(ToQFont(a.TitleFont));
        qa->setLabelColor(viewColor(a.TitleFont.Color));
        // A hidden axis has no ticks, labels or grid (below): the layout would work its ticks
        // out for nothing, and its grid is not drawn either way.
        qa->setTicks(qa->visible());
        qa->setTickLabels(qa->visible() && a.LabelsVisible && a.LabelsStyle != 1);  // style 1: no labels
        qa->setTickLabelFont(ToQFont(a.LabelsFont));
        qa->setTickLabelColor(viewColor(a.LabelsFont.Color));
        qa->setTickLabelRotation(LabelRotation(a.LabelsAngle));
        const bool partial = a.StartPosition > 0 || a.EndPosition < 100;
        qa->setBasePen(partial ? QPen(Qt::NoPen) : toQPen(a.AxisPen));
        qa->setTickPen(toQPen(a.Ticks));
        qa->setSubTickPen(toQPen(a.MinorTicks));
        // Inner ticks have a pen of their own: the look layer draws them.
        qa->setTickLength(0, a.TickLength);
        qa->setSubTickLength(0, std::max(0, a.MinorTickLength));
        const TLabelOptions labels{a.LabelsRoundFirst, a.LabelsAlternate, i == axLeft ? 1 : i == axRight ? 2 : 0};
        if (auto t = qSharedPointerDynamicCast<TSpanTicker>(qa->ticker())) {
            t->SubTicks = std::max(0, a.MinorTickCount);
            t->Labels = labels;
        }
        qa->grid()->setPen(toQPen(a.Grid));
        qa->grid()->setVisible(qa->visible() && a.Grid.Visible && !a.GridCentered);  // centred: the look layer
        qa->grid()->setSubGridVisible(a.MinorGrid.Visible);
        qa->grid()->setSubGridPen(toQPen(a.MinorGrid));
        if (i == axBottom || i == axTop) {
            dateTicker->Format = m.Axis(axBottom).LabelsFormat;
            dateTicker->MultiLine = m.Axis(axBottom).LabelsMultiLine;
            const AxisLook &b = m.Axis(axBottom);
            dateTicker->Labels = TLabelOptions{b.LabelsRoundFirst, b.LabelsAlternate, 0};
        }
    }
}

// The state texts of the bands that a shown series uses, and the margin left of the plot that
// holds the widest of them.
void TChartView::Impl::ShowBandLabels(const TChartModel &m)
{
    // The axes an active series is drawn on, looked up once for all labels.
    std::vector<bool> axisUsed(m.Axes.size(), false);
    for (int s = 0; s < m.SeriesCount(); ++s) {
        const SeriesLook &look = m.Series(s).Look;
        if (look.Active && look.VertAxis >= 0 && look.VertAxis < int(axisUsed.size()))
            axisUsed[std::size_t(look.VertAxis)] = true;
    }
    for (std::size_t j = 0; j < bandLabels.size(); ++j) {
        const auto [ai, k] = bandLabelOf[j];
        const AxisLook &a = m.Axis(ai);
        auto *t = bandLabels[j];
        if (ai >= int(m.Axes.size()) || k >= int(a.Items.size())) {
            t->setVisible(false);
            bandLabelTexts[j].wanted = false;
            continue;
        }
        const AxisItemLook &item = a.Items[std::size_t(k)];
        const bool used = ai >= 0 && axisUsed[std::size_t(ai)];
        t->setVisible(used && a.Visible && item.Visible);
        bandLabelTexts[j].wanted = t->visible();
        t->setText(item.Text);
        t->setFont(viewFonts.Of(item.Font));
        t->setColor(viewColor(item.Font.Color));
        t->position->setCoords(0, item.Value);
    }
    // A band too thin for two lines shows both states in one ("[7] On/Off", see
    // PlaceBandLabels), which is the widest.
    int bandMargin = 0;
    for (std::size_t j = 0; j < bandLabels.size(); ++j) {
        auto *t = bandLabels[j];
        const auto [ai, k] = bandLabelOf[j];
        if (!t->visible() || k != 1)
            continue;
        const AxisLook &a = m.Axis(ai);
        static const QRegularExpression index(QStringLiteral("^\\[\\d*\\]\\s*"));
        QString other = a.Items[0].Text;
        other.remove(index);
        BandLabelText &text = bandLabelTexts[j];
        text.both = a.Items[1].Text + QLatin1Char('/') + other;
        text.one = a.Items[1].Text;
        bandMargin = std::max(bandMargin, textWidths.Of(t->font(), text.both) + 10);
    }
    QMargins margins = minimumMargins;
    margins.setLeft(std::max(margins.left(), bandMargin));
    plot->axisRect()->setMinimumMargins(margins);
    // The state texts stand in the left margin beside the plot: the left axis title goes
    // beyond them, never over them.
    QCPAxis *left = axes[std::size_t(axLeft)];
    const int labelPadding = 5;
    left->setLabelPadding(bandMargin > 0 && !left->label().isEmpty() ? std::max(labelPadding, bandMargin) : labelPadding);
}

void TChartView::Impl::ShowSeries(const TChartModel &m)
{
    std::vector<QCPAbstractPlottable *> legendRows;
    for (int i = 0; i < m.SeriesCount(); ++i) {
        const SeriesLook &l = m.Series(i).Look;
        auto *p = series[std::size_t(i)];
        p->setVisible(l.Active);
        // Coloured point by point: the look layer draws each segment in its colour.
        p->setPen(l.ColorEachPoint ? QPen(Qt::NoPen) : toQPen(l.LinePen, l.Color));
        if (l.Active && l.ShowInLegend && m.Legend.Visible)
            legendRows.push_back(p);
    }
    // The legend lists its series in the chart's order: a series shown again goes back to
    // its place, not to the end.
    QCPLegend *lg = plot->legend;
    std::vector<QCPAbstractPlottable *> shown;  // the rows as the legend holds them now
    for (int k = 0; k < lg->elementCount(); ++k)
        if (auto *it = qobject_cast<QCPPlottableLegendItem *>(lg->elementAt(k)))
            shown.push_back(it->plottable());
    if (shown == legendRows)
        return;
    for (auto *p : series)
        p->removeFromLegend();
    for (auto *p : legendRows)
        lg->addItem(new TQuorLegendItem(lg, p, &symbolsRight));
}

void TChartView::Impl::ShowLimitLines(const TChartModel &m)
{
    for (std::size_t i = 0; i < limitLines.size(); ++i) {
        const ColorLineLook &c = m.LimitLines[i];
        auto *line = limitLines[i];
        // A line of the right axis shows only while a series is drawn on that axis.
        line->setVisible(c.Active && (c.Axis != axRight || m.AxisInUse(axRight)));
        line->setPen(toQPen(c.Pen));
        QCPAxis *va = axes.at(std::size_t(std::clamp(c.Axis, 0, int(axes.size()) - 1)));
        line->point1->setAxes(axes[axBottom], va);
        line->point2->setAxes(axes[axBottom], va);
        line->point1->setCoords(0, c.Value);
        line->point2->setCoords(1, c.Value);
    }
}

void TChartView::Impl::ShowAnnotations(const TChartModel &m)
{
    for (std::size_t i = 0; i < annotations.size() && i < m.Annotations.size(); ++i)
        ShowAnnotation(m, m.Annotations[i], annotations[i]);
}

namespace {

QColor withTransparency(TColor c, int transparency)
{
    QColor q = viewColor(c);
    q.setAlpha(std::clamp(255 - transparency * 255 / 100, 0, 255));
    return q;
}

// The box's brush: its colour, or its gradient across the box in the gradient's direction.
QBrush annotationBrush(const AnnotationLook &a)
{
    if (a.Transparent)
        return QBrush(Qt::NoBrush);
    if (!a.Gradient.Visible)
        return QBrush(withTransparency(a.Color, a.Transparency));
    QLinearGradient g;
    g.setCoordinateMode(QGradient::ObjectMode);
    switch (a.Gradient.Direction) {
    case 1: g.setStart(0, 1); g.setFinalStop(0, 0); break;  // bottom to top
    case 2: g.setStart(0, 0); g.setFinalStop(1, 0); break;  // left to right
    case 3: g.setStart(1, 0); g.setFinalStop(0, 0); break;  // right to left
    default: g.setStart(0, 0); g.setFinalStop(0, 1); break; // top to bottom
    }
    g.setColorAt(0, withTransparency(a.Gradient.StartColor, a.Transparency));
    g.setColorAt(std::clamp(a.Gradient.Balance, 1, 99) / 100.0, withTransparency(a.Gradient.MidColor, a.Transparency));
    g.setColorAt(1, withTransparency(a.Gradient.EndColor, a.Transparency));
    return QBrush(g);
}

const QMargins kAnnotationPadding(4, 2, 4, 2);

} // namespace

QSize TChartView::AnnotationBoxSize(const AnnotationLook &a)
{
    const QFontMetrics fm(ToQFont(a.Font));
    const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextDontClip, a.Text.join(QLatin1Char('\n')));
    const QSize text(r.width() + kAnnotationPadding.left() + kAnnotationPadding.right() + 1,
                     std::max(fm.height(), r.height()) + kAnnotationPadding.top() + kAnnotationPadding.bottom() + 1);
    // A box made larger with the mouse; never smaller than its text.
    return text.expandedTo(QSize(a.BoxWidth, a.BoxHeight));
}

void TChartView::Impl::ShowAnnotation(const TChartModel &m, const AnnotationLook &a, const AnnotationItems &it)
{
    QCPItemText *t = it.box;
    t->setVisible(a.Active);
    t->setText(a.Text.join(QLatin1Char('\n')));
    t->setFont(ToQFont(a.Font));
    t->setColor(viewColor(a.Font.Color));
    t->setTextAlignment(a.Alignment == 0 ? Qt::AlignLeft : a.Alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter);
    t->setBrush(annotationBrush(a));
    t->setPen(a.Frame.Visible ? toQPen(a.Frame) : QPen(Qt::NoPen));
    const QSize size = AnnotationBoxSize(a);
    {
        // The box is drawn around the text with its padding: a larger box has more of it.
        AnnotationLook textOnly = a;
        textOnly.BoxWidth = textOnly.BoxHeight = 0;
        const QSize extra = size - AnnotationBoxSize(textOnly);
        t->setPadding(kAnnotationPadding + QMargins(0, 0, extra.width(), extra.height()));
    }
    // The axes of the anchor series: the callout point is a data position on them, so that a
    // picture of another size puts it on its sample too.
    QCPAxis *keyAxis = axes[axBottom], *valueAxis = axes[axLeft];
    if (a.SerIdx >= 0 && a.SerIdx < m.SeriesCount()) {
        const SeriesLook &l = m.Series(a.SerIdx).Look;
        keyAxis = axes.at(std::size_t(std::clamp(l.HorizAxis, 0, int(axes.size()) - 1)));
        valueAxis = axes.at(std::size_t(std::clamp(l.VertAxis, 0, int(axes.size()) - 1)));
    }
    QCPItemPosition *target = it.arrow->end;
    target->setParentAnchor(nullptr);
    target->setAxes(keyAxis, valueAxis);
    target->setType(QCPItemPosition::ptPlotCoords);
    target->setCoords(a.PXVal, a.PYVal);
    const bool attached = a.CustomPosition && a.CalloutArrow.Visible;
    t->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (attached) {
        // The box keeps its pixel offset from its sample.
        t->position->setType(QCPItemPosition::ptAbsolute);
        t->position->setParentAnchor(target);
        t->position->setCoords(a.Left - a.CalloutX, a.Top - a.CalloutY);
    } else if (a.CustomPosition) {
        t->position->setParentAnchor(nullptr);
        t->position->setAxes(keyAxis, valueAxis);
        t->position->setType(QCPItemPosition::ptPlotCoords);
        t->position->setCoords(a.XVal, a.YVal);
    } else {
        t->position->setParentAnchor(nullptr);
        t->position->setAxes(axes[axBottom], axes[axLeft]);
        t->position->setType(QCPItemPosition::ptPlotCoords);
        t->position->setCoords(a.XVal, a.YVal);
        t->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    }
    const QPointF origin = t->position->pixelPosition();
    const QPointF topLeft = a.CustomPosition ? origin : QPointF(origin.x() - size.width() / 2.0, origin.y() - size.height());
    const QRectF box(topLeft, QSizeF(size));
    const auto relative = [](QCPItemPosition *pos, QCPItemAnchor *anchor, const QPointF &offset) {
        pos->setType(QCPItemPosition::ptAbsolute);
        pos->setParentAnchor(anchor);
        pos->setCoords(offset);
    };
    // The shadow: the box's rectangle moved by the shadow's sizes.
    const bool shadow = a.Active && (a.Shadow.HorizSize != 0 || a.Shadow.VertSize != 0) && !a.Transparent;
    it.shadow->setVisible(shadow);
    it.shadow->setPen(Qt::NoPen);
    it.shadow->setBrush(QBrush(withTransparency(a.Shadow.Color, a.Shadow.Transparency)));
    const QPointF shift(a.Shadow.HorizSize, a.Shadow.VertSize);
    relative(it.shadow->topLeft, t->position, box.topLeft() - origin + shift);
    relative(it.shadow->bottomRight, t->position, box.bottomRight() - origin + shift);
    // The callout: an arrow from the nearest point of the box to the sample, and the pointer.
    const QPointF to = target->pixelPosition();
    const bool arrow = a.Active && a.CalloutArrow.Visible;
    const QPointF from(std::clamp(to.x(), box.left(), box.right()), std::clamp(to.y(), box.top(), box.bottom()));
    it.arrow->setVisible(arrow && !box.contains(to));
    it.arrow->setPen(toQPen(a.CalloutArrow));
    relative(it.arrow->start, t->position, from - origin);
    const QCPLineEnding::EndingStyle head = a.CalloutArrowHead == 1 ? QCPLineEnding::esLineArrow
        : a.CalloutArrowHead == 2                                    ? QCPLineEnding::esSpikeArrow
                                                                     : QCPLineEnding::esNone;
    it.arrow->setHead(QCPLineEnding(head, a.CalloutArrowHeadSize, a.CalloutArrowHeadSize * 0.6));
    const double r = std::max(1, a.CalloutSize);
    const QPen pointerPen = a.CalloutBorder.Visible ? toQPen(a.CalloutBorder) : QPen(Qt::NoPen);
    const QBrush pointerBrush(viewColor(a.CalloutColor));
    const bool pointer = arrow && a.CalloutVisible;
    it.round->setVisible(pointer && a.CalloutStyle == 1);
    it.square->setVisible(pointer && a.CalloutStyle != 1);
    it.round->setPen(pointerPen);
    it.round->setBrush(pointerBrush);
    it.square->setPen(pointerPen);
    it.square->setBrush(pointerBrush);
    relative(it.round->topLeft, target, QPointF(-r, -r));
    relative(it.round->bottomRight, target, QPointF(r, r));
    relative(it.square->topLeft, target, QPointF(-r, -r));
    relative(it.square->bottomRight, target, QPointF(r, r));
}

QRect TChartView::AnnotationRect(int index) const
{
    if (!m_model || index < 0 || index >= std::min(int(m_model->Annotations.size()), int(d->annotations.size())))
        return {};
    const QCPItemText *t = d->annotations[std::size_t(index)].box;
    if (!t->visible())
        return {};
    const AnnotationLook &a = m_model->Annotations[std::size_t(index)];
    const QSize size = AnnotationBoxSize(a);
    const QPointF p = t->position->pixelPosition();
    QRectF r(p, QSizeF(size));
    if (!a.CustomPosition)
        r.moveTopLeft(QPointF(p.x() - size.width() / 2.0, p.y() - size.height()));
    return r.toAlignedRect();
}

int TChartView::AnnotationAt(const QPoint &pos) const
{
    if (!m_model)
        return -1;
    for (int i = std::min(int(m_model->Annotations.size()), int(d->annotations.size())) - 1; i >= 0; --i) {
        const QCPItemText *t = d->annotations[std::size_t(i)].box;
        if (!t->visible())
            continue;
        const AnnotationLook &a = m_model->Annotations[std::size_t(i)];
        const QSize size = AnnotationBoxSize(a);
        const QPointF p = t->position->pixelPosition();
        QRectF r(p, QSizeF(size));
        if (!a.CustomPosition)
            r.moveTopLeft(QPointF(p.x() - size.width() / 2.0, p.y() - size.height()));
        if (r.contains(pos))
            return i;
    }
    return -1;
}

// The legend's own look; its place and texts follow in PlaceLegend.
void TChartView::Impl::ShowLegend(const TChartModel &m)
{
    QCPLegend *lg = plot->legend;
    lg->setVisible(m.Legend.Visible);
    lg->setFont(ToQFont(m.Legend.Font));
    // The rows' texts in the legend's font colour, or each in its series' colour.
    const QColor text = viewColor(m.Legend.Font.Color);
    lg->setTextColor(text);
    for (int i = 0; i < m.SeriesCount() && std::size_t(i) < series.size(); ++i)
        if (QCPPlottableLegendItem *it = lg->itemWithPlottable(series[std::size_t(i)]))
            it->setTextColor(m.Legend.FontSeriesColor ? viewColor(m.Series(i).Look.Color) : text);
    lg->setBrush(m.Legend.Transparent ? QBrush(Qt::NoBrush) : QBrush(viewColor(m.Legend.Color)));
    lg->setBorderPen(toQPen(m.Legend.Frame));
    lg->setIconSize(std::max(8, m.Legend.SymbolWidth), 10);
    // A size given with the mouse is the outer one; the library's minimum is inside the margins.
    const QMargins lm = lg->margins();
    lg->setMinimumSize(std::max(0, m.Legend.Width - lm.left() - lm.right()),
                       std::max(0, m.Legend.Height - lm.top() - lm.bottom()));
    symbolsRight = m.Legend.SymbolsPosition == 1;
}

// A legend placed by its own position, or shifted down by its top offset, inside the plot's
// inset; others keep the corner or edge of their alignment.
void TChartView::Impl::PlaceLegendFree(const LegendLook &L)
{
    if (legendColumn && legendSpacer) {
        // Beside the plot: the spacer takes the top offset's share of the plot's height, as
        // far as the legend still fits below it.
        const int column = legendColumn->rect().height();
        const int want = int(std::lround(plot->axisRect()->rect().height() * std::clamp(L.TopOffset, 0, 100) / 100.0));
        const int legendHeight = std::max(plot->legend->minimumOuterSizeHint().height(), L.Height);
        const int offset = std::clamp(want, 0, std::max(0, column - legendHeight));
        if (legendSpacer->maximumSize().height() != offset) {
            legendSpacer->setMinimumSize(0, offset);
            legendSpacer->setMaximumSize(QWIDGETSIZE_MAX, offset);
            legendColumn->update(QCPLayoutElement::upLayout);
        }
        return;
    }
    QCPLayoutInset *inset = plot->axisRect()->insetLayout();
    if (legendPlace != 0 || inset->elementCount() == 0 || inset->elementAt(0) != plot->legend)
        return;
    const int alignment = std::clamp(L.Alignment, 0, 3);
    const bool free = L.Visible && (L.CustomPosition || (L.TopOffset > 0 && alignment <= 1));
    if (!free) {
        inset->setInsetPlacement(0, QCPLayoutInset::ipBorderAligned);
        return;
    }
    const QRect r = plot->axisRect()->rect();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QSize size = plot->legend->minimumOuterSizeHint().expandedTo(QSize(L.Width, L.Height));
    QPointF topLeft(L.Left, L.Top);
    if (!L.CustomPosition)
        topLeft = QPointF(alignment == 0 ? r.left() + 12 : r.right() - size.width() - 12,
                          r.top() + r.height() * L.TopOffset / 100.0);
    inset->setInsetPlacement(0, QCPLayoutInset::ipFree);
    inset->setInsetRect(0, QRectF((topLeft.x() - r.left()) / r.width(), (topLeft.y() - r.top()) / r.height(),
                                  double(size.width()) / r.width(), double(size.height()) / r.height()));
    inset->update(QCPLayoutElement::upLayout);
    // The inset rounds its fractions: the legend's corner goes exactly to its position.
    plot->legend->setOuterRect(QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))),
                                     plot->legend->outerRect().size()));
    plot->legend->update(QCPLayoutElement::upLayout);
}

QRect TChartView::PlotRect() const { return d->plot->axisRect()->rect(); }

int TChartView::MarksAt(const QPoint &pos, int *point) const
{
    for (auto it = d->markHits.rbegin(); it != d->markHits.rend(); ++it)
        if (it->Rect.contains(pos)) {
            if (point)
                *point = it->Point;
            return it->Series;
        }
    return -1;
}

std::vector<QRect> TChartView::MarkRects(int series) const
{
    std::vector<QRect> out;
    for (const TMarkHit &h : d->markHits)
        if (h.Series == series)
            out.push_back(h.Rect);
    return out;
}

QRect TChartView::TitleRect(TChartPart part) const
{
    if (!m_model)
        return {};
    const int index = part == TChartPart::Title ? 0 : part == TChartPart::SubTitle ? 1 : part == TChartPart::Foot ? 2
                    : part == TChartPart::SubFoot                                      ? 3
                                                                                       : -1;
    if (index < 0)
        return {};
    const TitleLook *looks[] = {&m_model->Title, &m_model->SubTitle, &m_model->Foot, &m_model->SubFoot};
    if (looks[index]->CustomPosition) {
        const QCPItemText *t = d->placedTitles[std::size_t(index)];
        if (!t || !t->visible())
            return {};
        return QRectF(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition()).toAlignedRect();
    }
    const QCPTextElement *el = index < 2 ? d->title : d->foot;
    if (!el || !el->visible() || !looks[index]->Visible)
        return {};
    // The row holds the lines of two titles (title and subtitle, subfoot and foot), aligned
    // as the first shown one asks: this title's lines are the first or the last of them.
    const QFontMetrics fm(el->font());
    const QRect block = fm.boundingRect(el->rect(), int(el->textFlags()), el->text());
    const TitleLook &first = index < 2 ? *looks[0] : *looks[3];
    const TitleLook &second = index < 2 ? *looks[1] : *looks[2];
    const auto lines = [](const TitleLook &t) { return t.Visible && !t.CustomPosition ? int(t.Text.size()) : 0; };
    const int n1 = lines(first), n2 = lines(second);
    if (n1 + n2 <= 0)
        return {};
    const bool isFirst = looks[index] == &first;
    const int h = block.height() / (n1 + n2);
    const QRect own = isFirst ? QRect(block.left(), block.top(), block.width(), h * n1)
                              : QRect(block.left(), block.top() + h * n1, block.width(), block.height() - h * n1);
    return own.adjusted(-2, -1, 2, 1);
}

void TChartView::AxisPixelSpan(int axis, double &first, double &last) const
{
    const QRect r = PlotRect();
    if (!m_model || axis < 0 || axis >= int(m_model->Axes.size())) {
        first = r.top();
        last = r.bottom();
        return;
    }
    const AxisLook &a = m_model->Axis(axis);
    const double s = std::clamp(a.StartPosition, 0.0, 100.0) / 100.0;
    const double e = std::clamp(a.EndPosition, 0.0, 100.0) / 100.0;
    if (a.Horizontal) {
        first = r.left() + r.width() * s;
        last = r.left() + r.width() * e;
    } else {
        first = r.top() + r.height() * s;
        last = r.top() + r.height() * e;
    }
}

double TChartView::PixelToValue(int axis, double pixel) const
{
    if (axis < 0 || axis >= int(d->axes.size()))
        return 0;
    return d->axes[std::size_t(axis)]->pixelToCoord(pixel);
}

double TChartView::ValueToPixel(int axis, double value) const
{
    if (axis < 0 || axis >= int(d->axes.size()))
        return 0;
    return d->axes[std::size_t(axis)]->coordToPixel(value);
}

QImage TChartView::ToImage(QSize size)
{
    if (size.isEmpty())
        size = this->size();
    return d->plot->toPixmap(size.width(), size.height()).toImage();
}

bool TChartView::SavePng(const QString &fileName, int width, int height)
{
    return d->plot->savePng(fileName, width, height);
}

void TChartView::Render(QPainter *painter, const QRect &target)
{
    const QImage img = ToImage(target.size());
    painter->drawImage(target, img);
}

void TChartView::RenderTo(QPainter &painter, const QRect &target)
{
    const QSize own = size().isEmpty() ? QSize(800, 500) : size();
    DrawChartPicture(painter, ToPicture(own), own, target);
}

QPicture TChartView::ToPicture(QSize layoutSize)
{
    // The plot draws only onto its own painter class; a recorded picture carries its vector
    // commands over to the caller's painter (printer, PDF, report page).
    const QSize own = !layoutSize.isEmpty() ? layoutSize : size().isEmpty() ? QSize(800, 500) : size();
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        recorder.setMode(QCPPainter::pmNonCosmetic);
        d->plot->toPainter(&recorder, own.width(), own.height());
    }
    // The plot's own size again for the widget's next drawing.
    if (own != size() && !size().isEmpty())
        d->plot->replot(QCustomPlot::rpQueuedReplot);
    return picture;
}

void TChartView::DrawChartPicture(QPainter &painter, const QPicture &picture, QSize own, const QRect &target)
{
    if (own.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    // A replayed picture is scaled from its own resolution to the device's; undo that, the
    // target rectangle is already in device units.
    double fx = 1, fy = 1;
    if (const QPaintDevice *dev = painter.device(); dev && dev->logicalDpiX() > 0 && dev->logicalDpiY() > 0) {
        fx = double(picture.logicalDpiX()) / dev->logicalDpiX();
        fy = double(picture.logicalDpiY()) / dev->logicalDpiY();
    }
    painter.scale(fx * target.width() / own.width(), fy * target.height() / own.height());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void TChartView::ShowZoomRect(const QRect &rect)
{
    if (rect.isEmpty()) {
        d->rubber->hide();
        return;
    }
    d->rubber->setGeometry(rect.normalized());
    d->rubber->show();
}

int TChartView::NearestPoint(int series, const QPoint &pos, double *distance) const
{
    if (!m_model || series < 0 || series >= m_model->SeriesCount() || series >= int(d->series.size()))
        return -1;
    const TChartSeries &s = m_model->Series(series);
    const double x = PixelToValue(s.Look.HorizAxis, pos.x());
    const int i = s.Data.NearestIndex(x);
    if (i >= 0 && distance) {
        const double px = ValueToPixel(s.Look.HorizAxis, s.Data[i].X);
        const double py = ValueToPixel(s.Look.VertAxis, s.Data[i].Y);
        *distance = std::hypot(px - pos.x(), py - pos.y());
    }
    return i;
}
