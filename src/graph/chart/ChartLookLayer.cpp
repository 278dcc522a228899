/*
 * Paints chart elements straight onto a QCustomPlot painter. TChartLookLayer sits on a layer of
 * the plot and passes the painter to its callback when that layer is drawn; the free Draw
 * functions take such a painter and a TLookDrawContext, read looks and points from the model, and
 * keep no state between calls. Values become pixels through the axes' coordToPixel, so ranges and
 * layout must be settled before they run. DrawMarks also returns where each mark landed, as
 * rectangles that hold only until the next repaint.
 */
#include "graph/chart/ChartLookLayer.h"

#include "graph/chart/ChartHover.h"
#include "graph/chart/ChartQt.h"
#include "graph/window/uLightGraphGlob.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// More marks than this on one series are not legible anyway; drawing stops there.
constexpr int MaxMarksPerSeries = 2000;
// Used twice, to size a mark's box from its text and to shrink the box back to the text area, so
// both uses must keep the same margins.
const QMargins kMarkPadding(3, 1, 3, 1);

// Turns a model pen into a Qt pen. A colorOverride of 0 or more replaces the pen's own colour,
// while the default of -1 keeps it. Style numbers not listed in the switch give a solid line.
QPen lookPen(const ChartPen &p, const TLookDrawContext &c, TColor colorOverride = -1)
{
    if (!p.Visible || p.Style == 5)
        return QPen(Qt::NoPen);
    QPen pen(c.Color(colorOverride >= 0 ? colorOverride : p.Color));
    pen.setWidth(std::max(1, p.Width));
    switch (p.Style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    // Dash lengths count in pen widths, so this is one width on and one width off.
    case 9: pen.setDashPattern({1, 1}); break;
    default: break;
    }
    return pen;
}

// Transparency is a percentage: 0 is opaque and 100 invisible. 25 gives 25 * 255 / 100 = 63 in
// integers, so an alpha of 192; values outside 0..100 end at the clamp.
QColor withTransparency(QColor q, int transparency)
{
    q.setAlpha(std::clamp(255 - transparency * 255 / 100, 0, 255));
    return q;
}

// The direction only chooses which edge of r gets the start colour: 1 runs upwards, 2 to the
// right, 3 to the left, anything else downwards. The transparency applies to all three colours
// alike.
QBrush gradientBrush(const ChartGradient &g, const QRectF &r, int transparency, const TLookDrawContext &c)
{
    QLinearGradient lg;
    switch (g.Direction) {
    case 1: lg = QLinearGradient(r.bottomLeft(), r.topLeft()); break;
    case 2: lg = QLinearGradient(r.topLeft(), r.topRight()); break;
    case 3: lg = QLinearGradient(r.topRight(), r.topLeft()); break;
    default: lg = QLinearGradient(r.topLeft(), r.bottomLeft()); break;
    }
    lg.setColorAt(0, withTransparency(c.Color(g.StartColor), transparency));
    // Balance is the position of the middle colour in percent. Keeping it within 1..99 stops it
    // from landing on 0 or 1, where it would replace the start or end colour.
    lg.setColorAt(std::clamp(g.Balance, 1, 99) / 100.0, withTransparency(c.Color(g.MidColor), transparency));
    lg.setColorAt(1, withTransparency(c.Color(g.EndColor), transparency));
    return QBrush(lg);
}

// An index out of range falls back to the nearest axis in the list: with four axes, 7 gives the
// one at 3 and -1 the one at 0. An empty list gives null.
QCPAxis *axisOf(const TLookDrawContext &c, int index)
{
    const auto &axes = *c.Axes;
    if (axes.empty())
        return nullptr;
    return axes[std::size_t(std::clamp(index, 0, int(axes.size()) - 1))];
}

// The standard axes the library shows, with their model index.
std::vector<std::pair<int, QCPAxis *>> shownAxes(const TLookDrawContext &c)
{
    std::vector<std::pair<int, QCPAxis *>> out;
    // The size and null tests must come before visible() is asked. The model index travels with
    // the axis so that callers can fetch the matching AxisLook.
    for (int i : {axLeft, axRight, axBottom, axTop})
        if (i < int(c.Axes->size()) && (*c.Axes)[std::size_t(i)] && (*c.Axes)[std::size_t(i)]->visible())
            out.emplace_back(i, (*c.Axes)[std::size_t(i)]);
    return out;
}

bool isVertical(QCPAxis *qa) { return qa->orientation() == Qt::Vertical; }

// The pixel of a coordinate along an axis, and the line across the plot there.
QLineF lineAcross(QCPAxis *qa, const QRect &r, double value)
{
    const double px = qa->coordToPixel(value);
    // QRect::right() and bottom() name the last pixel inside, so one is added to reach the far
    // edge: a plot at 10 with a width of 100 has right() 109, and the line ends at 110.
    return isVertical(qa) ? QLineF(r.left(), px, r.right() + 1, px) : QLineF(px, r.top(), px, r.bottom() + 1);
}

// Paints from back to front: shadow, fill and frame, bevel, text. The box is in the painter's
// current coordinates, which DrawMarks has already moved and turned for the mark.
void drawMarkBox(QCPPainter &p, const MarksLook &m, const QRectF &box, const QString &text, const TLookDrawContext &c)
{
    if (m.Shadow.HorizSize != 0 || m.Shadow.VertSize != 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withTransparency(c.Color(m.Shadow.Color), m.Shadow.Transparency));
        p.drawRect(box.translated(m.Shadow.HorizSize, m.Shadow.VertSize));
    }
    QBrush brush(Qt::NoBrush);
    if (!m.Transparent)
        brush = m.Gradient.Visible ? gradientBrush(m.Gradient, box, m.Transparency, c)
                                   : QBrush(withTransparency(c.Color(m.Color), m.Transparency));
    p.setBrush(brush);
    p.setPen(m.Transparent ? QPen(Qt::NoPen) : lookPen(m.Frame, c));
    if (m.RoundFrame)
        p.drawRoundedRect(box, 4, 4);
    else
        p.drawRect(box);
    if (m.Bevel == 1 || m.Bevel == 2) {
        // Light and dark edges inside the frame: raised is light at the top left.
        const QColor light(255, 255, 255, 200), dark(96, 96, 96, 200);
        const int w = std::clamp(m.BevelSize, 1, int(std::min(box.width(), box.height()) / 3));
        const QRectF in = box.adjusted(1, 1, -1, -1);
        for (int k = 0; k < w; ++k) {
            const QRectF e = in.adjusted(k, k, -k, -k);
            p.setPen(m.Bevel == 2 ? light : dark);
            p.drawLine(e.topLeft(), e.topRight());
            p.drawLine(e.topLeft(), e.bottomLeft());
            p.setPen(m.Bevel == 2 ? dark : light);
            p.drawLine(e.bottomLeft(), e.bottomRight());
            p.drawLine(e.topRight(), e.bottomRight());
        }
    }
    // The bevel leaves its own pen behind, so the text colour is set after it.
    p.setPen(c.Color(m.Font.Color));
    p.setFont(ToQFont(m.Font));
    p.drawText(box.marginsRemoved(QMarginsF(kMarkPadding)), Qt::AlignCenter, text);
}

// Draws two edges of the given size from the tip, each 25 degrees off the line back to from. Kind
// 2 fills the triangle and other non-zero kinds leave it open. The filled head changes the
// painter's brush, so callers save and restore around it.
void drawArrowHead(QCPPainter &p, const QPointF &tip, const QPointF &from, int kind, int size)
{
    // With tip and from equal there is no direction to lay the edges along.
    if (kind == 0 || size <= 0 || tip == from)
        return;
    const QLineF back(tip, from);
    QLineF a = back, b = back;
    // setLength and setAngle both keep the first point of a line, so the two edges stay attached
    // to the tip.
    a.setLength(size);
    b.setLength(size);
    a.setAngle(back.angle() + 25);
    b.setAngle(back.angle() - 25);
    if (kind == 2) {
        const QPen pen = p.pen();
        p.setBrush(pen.color());
        p.drawPolygon(QPolygonF({tip, a.p2(), b.p2()}));
    } else {
        p.drawLine(a);
        p.drawLine(b);
    }
}

} // namespace

// The base class registers the object on the named layer and makes the plot its QObject parent.
// The callback runs at every draw of the layer, so whatever it captures must live as long as this
// object.
TChartLookLayer::TChartLookLayer(QCustomPlot *plot, const QString &layer, std::function<void(QCPPainter &)> paint)
    : QCPLayerable(plot, layer), m_paint(std::move(paint))
{
}

void TChartLookLayer::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    // Smoothing is on unless the plot's own settings override it for items. Functions that want
    // crisp lines switch it off on the painter themselves.
    applyAntialiasingHint(painter, true, QCP::aeItems);
}

void TChartLookLayer::draw(QCPPainter *painter)
{
    if (m_paint) {
        // Pens, clips and transforms set by the callback end here and do not reach what is drawn
        // next.
        painter->save();
        m_paint(*painter);
        painter->restore();
    }
}

bool AxisTitleAngleIsNatural(int axis, int angle)
{
    // Brings negative and large angles into 0..359, so -90 becomes 270 and counts as natural on
    // the right axis.
    const int a = ((angle % 360) + 360) % 360;
    if (a == 0)
        return true;
    switch (axis) {
    case axLeft: return a == 90;
    case axRight: return a == 270;
    default: return false;
    }
}

// Projects the turned text box onto the direction across the axis and adds 4 spare pixels. A title
// of 100 by 16 on a vertical axis needs 104 at 0 degrees; at 45 it needs 116 * 0.7071 = 82.02,
// rounded up to 83, plus 4, so 87.
int AxisTitleExtent(const AxisLook &a, int axis)
{
    const QFontMetrics fm(ToQFont(a.TitleFont));
    const double w = fm.horizontalAdvance(a.TitleText), h = fm.height();
    const double rad = a.TitleAngle * M_PI / 180.0;
    const bool vertical = axis == axLeft || axis == axRight;
    const double across = vertical ? std::abs(w * std::cos(rad)) + std::abs(h * std::sin(rad))
                                   : std::abs(w * std::sin(rad)) + std::abs(h * std::cos(rad));
    return int(std::ceil(across)) + 4;
}

void DrawCentredGrids(QCPPainter &p, const TLookDrawContext &c)
{
    p.setAntialiasing(false);  // crisp lines on the pixel grid, as the library's own
    const QRect r = c.AxisRect->rect();
    p.setClipRect(r);
    for (const auto &[i, qa] : shownAxes(c)) {
        const AxisLook &a = c.Model->Axis(i);
        if (!a.GridCentered || !a.Grid.Visible)
            continue;
        const QVector<double> ticks = qa->tickVector();
        // A single tick gives no distance to halve.
        if (ticks.size() < 2)
            continue;
        p.setPen(lookPen(a.Grid, c));
        // Ticks at 0, 10 and 20 give lines at -5, 5, 15 and 25, of which those outside the axis
        // range are skipped below. The first gap also serves for the line after the last tick; the
        // lines between ticks use their own neighbours, so uneven ticks still work.
        const double step = ticks[1] - ticks[0];
        // Half a step before the first label and after the last one too, inside the range.
        std::vector<double> at{ticks.front() - step / 2};
        for (int k = 1; k < ticks.size(); ++k)
            at.push_back((ticks[k - 1] + ticks[k]) / 2);
        at.push_back(ticks.back() + step / 2);
        for (double v : at)
            if (qa->range().contains(v))
                p.drawLine(lineAcross(qa, r, v));
    }
}

// Draws the line of a series one segment at a time, each in the palette colour of its end point.
// Series that are inactive, not coloured by point or shorter than two points are passed over.
void DrawPointColours(QCPPainter &p, const TLookDrawContext &c)
{
    const QRect r = c.AxisRect->rect();
    p.setClipRect(r);
    for (int si = 0; si < c.Model->SeriesCount(); ++si) {
        const TChartSeries &s = c.Model->Series(si);
        if (!s.Look.Active || !s.Look.ColorEachPoint || s.Data.Count() < 2)
            continue;
        QCPAxis *kx = axisOf(c, s.Look.HorizAxis), *vy = axisOf(c, s.Look.VertAxis);
        // Segment i runs from point i - 1 to point i, so the loop cannot start at 0. Starting at
        // the first point inside the range also draws the segment that enters across the left
        // edge.
        const int first = std::max(1, s.Data.FirstIndexAtOrAfter(kx->range().lower));
        // The first point at or beyond the upper end is included, so the line runs on to the right
        // edge. When there is none the search returns Count(), which the min brings back to the
        // last point.
        const int last = std::min(s.Data.Count() - 1, s.Data.FirstIndexAtOrAfter(kx->range().upper));
        for (int i = first; i <= last; ++i) {
            // A point of another kind is not joined to the one before it, which leaves the gap in
            // the line.
            if (s.Data[i].Kind != TPointKind::Line)
                continue;
            const QPointF a(kx->coordToPixel(s.Data[i - 1].X), vy->coordToPixel(s.Data[i - 1].Y));
            const QPointF b(kx->coordToPixel(s.Data[i].X), vy->coordToPixel(s.Data[i].Y));
            // The colour follows the index in the whole series, not in the visible part, so a
            // segment keeps its colour while the view scrolls.
            p.setPen(lookPen(s.Look.LinePen, c, SeriesPalette[std::size_t(i) % SeriesPalette.size()]));
            if (s.Look.Stairs) {
                // Normal stairs go across at the old value and then change; inverted ones change
                // first and then go across.
                const QPointF corner = s.Look.InvertedStairs ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y());
                p.drawPolyline(QPolygonF({a, corner, b}));
            } else {
                p.drawLine(a, b);
            }
        }
    }
}

void DrawInnerTicks(QCPPainter &p, const TLookDrawContext &c)
{
    p.setAntialiasing(false);  // crisp lines on the pixel grid, as the library's own
    const QRect r = c.AxisRect->rect();
    // One pixel wider than the plot, because ticks on the right and bottom start at right() + 1
    // and bottom() + 1 and would lose that pixel.
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    for (const auto &[i, qa] : shownAxes(c)) {
        const AxisLook &a = c.Model->Axis(i);
        if (!a.TicksInner.Visible || a.TickInnerLength <= 0)
            continue;
        p.setPen(lookPen(a.TicksInner, c));
        const int len = a.TickInnerLength;
        for (double v : qa->tickVector()) {
            const double px = qa->coordToPixel(v);
            switch (qa->axisType()) {
            case QCPAxis::atLeft: p.drawLine(QLineF(r.left(), px, r.left() + len, px)); break;
            case QCPAxis::atRight: p.drawLine(QLineF(r.right() + 1, px, r.right() + 1 - len, px)); break;
            case QCPAxis::atBottom: p.drawLine(QLineF(px, r.bottom() + 1, px, r.bottom() + 1 - len)); break;
            default: p.drawLine(QLineF(px, r.top(), px, r.top() + len)); break;
            }
        }
    }
}

void DrawPlotFrame(QCPPainter &p, const TLookDrawContext &c)
{
    p.setAntialiasing(false);  // crisp lines on the pixel grid, as the library's own
    const ChartPen &f = c.Model->Panel.Frame;
    if (!f.Visible || f.Style == 5)
        return;
    p.setPen(lookPen(f, c));
    // Without this, drawRect would fill the plot with whatever brush the painter still holds and
    // cover the series.
    p.setBrush(Qt::NoBrush);
    p.drawRect(c.AxisRect->rect());
}

void DrawAxisTitles(QCPPainter &p, const TLookDrawContext &c)
{
    const QRect r = c.AxisRect->rect(), outer = c.AxisRect->outerRect();
    for (const auto &[i, qa] : shownAxes(c)) {
        const AxisLook &a = c.Model->Axis(i);
        if (!a.TitleVisible || a.TitleText.isEmpty() || AxisTitleAngleIsNatural(i, a.TitleAngle))
            continue;
        // Placing the centre half the extent in from the outer edge keeps the turned title within
        // the strip it needs. This relies on AxisTitleExtent measuring with the same font and
        // angle.
        const int extent = AxisTitleExtent(a, i);
        QPointF centre;
        switch (i) {
        case axLeft: centre = QPointF(outer.left() + extent / 2.0, r.center().y()); break;
        case axRight: centre = QPointF(outer.right() - extent / 2.0, r.center().y()); break;
        case axTop: centre = QPointF(r.center().x(), outer.top() + extent / 2.0); break;
        default: centre = QPointF(r.center().x(), outer.bottom() - extent / 2.0); break;
        }
        p.save();
        // Moving the origin to the title's centre before rotating makes the text turn about its
        // own middle; the rectangle below is therefore centred on 0, 0.
        p.translate(centre);
        p.rotate(-a.TitleAngle);  // counter-clockwise, as the angle is given
        p.setFont(ToQFont(a.TitleFont));
        p.setPen(c.Color(a.TitleFont.Color));
        const QFontMetrics fm(p.font());
        const int w = fm.horizontalAdvance(a.TitleText) + 2;
        p.drawText(QRectF(-w / 2.0, -fm.height() / 2.0, w, fm.height()), Qt::AlignCenter, a.TitleText);
        p.restore();
    }
}

QString MarkText(const SeriesLook &s, const ChartPoint &pt)
{
    QString text;
    switch (s.Marks.Style) {
    case 8: text = TChartHover::DateTimeText(pt.X); break;
    case 9: text = TChartHover::DateTimeText(pt.X) + QLatin1Char(' ') + TChartHover::FormatValue(pt.Y, s.ValueFormat); break;
    default: text = TChartHover::FormatValue(pt.Y, s.ValueFormat); break;
    }
    // Every space becomes a line break, including those inside the formatted time or value.
    if (s.Marks.MultiLine)
        text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    return text;
}

// Handles each series in turn: picks the visible points, builds the text, places box and arrow,
// and drops marks that would collide. Hits come back in drawing order, so where marks of two
// series overlap, the later entry is the one on top.
std::vector<TMarkHit> DrawMarks(QCPPainter &p, const TLookDrawContext &c)
{
    std::vector<TMarkHit> hits;
    const QRect plot = c.AxisRect->rect();
    for (int si = 0; si < c.Model->SeriesCount(); ++si) {
        const TChartSeries &s = c.Model->Series(si);
        const MarksLook &m = s.Look.Marks;
        if (!s.Look.Active || !m.Visible || s.Data.IsEmpty())
            continue;
        QCPAxis *kx = axisOf(c, s.Look.HorizAxis), *vy = axisOf(c, s.Look.VertAxis);
        // Without clipping a box may reach beyond the plot area, but its point must still lie
        // inside, as tested below.
        p.setClipRect(m.Clip ? plot : c.AxisRect->parentPlot()->viewport());
        const QFontMetrics fm(ToQFont(m.Font));
        const int first = s.Data.FirstIndexAtOrAfter(kx->range().lower);
        const int last = std::min(s.Data.Count() - 1, s.Data.FirstIndexAtOrAfter(kx->range().upper));
        const int every = std::max(1, m.DrawEvery);
        QRect previous;
        int drawn = 0;
        // Starts at a multiple of the step so that the same points keep their marks while
        // scrolling: with first 7 and a step of 5 it starts at 5, which is skipped, and goes on
        // with 10.
        for (int i = first - first % every; i <= last && drawn < MaxMarksPerSeries; i += every) {
            if (i < first)
                continue;
            const ChartPoint &pt = s.Data[i];
            const QPointF at(kx->coordToPixel(pt.X), vy->coordToPixel(pt.Y));
            // One pixel of tolerance keeps points that lie exactly on the edge after rounding.
            if (!plot.adjusted(-1, -1, 1, 1).contains(at.toPoint()))
                continue;
            const QString text = MarkText(s.Look, pt);
            // The huge rectangle leaves room for the text to be measured unwrapped, with line
            // breaks counted in the height.
            const QRect textRect = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignCenter, text);
            const QSizeF size(textRect.width() + kMarkPadding.left() + kMarkPadding.right(),
                              textRect.height() + kMarkPadding.top() + kMarkPadding.bottom());
            // The arrow leaves the point (after its distance) upwards, or downwards for a
            // negative length; the box sits at its far end.
            const double dir = m.ArrowLength >= 0 ? -1 : 1;
            // Screen y grows downwards, so dir -1 means up. For a point at y 100, distance 2 and
            // length 10, the arrow runs from 98 to 88 and the box stands on 88.
            const QPointF start = at + QPointF(0, dir * m.ArrowDistance);
            const QPointF end = start + QPointF(0, dir * std::abs(m.ArrowLength));
            QTransform turn;
            turn.translate(end.x(), end.y());
            turn.rotate(-m.Angle);
            // The origin is the arrow's far end, so the box touches it with the middle of its
            // lower edge when above the point, or of its upper edge when below, and turns about
            // that spot.
            const QRectF local(-size.width() / 2, dir < 0 ? -size.height() : 0, size.width(), size.height());
            // The upright rectangle around the turned box, rounded outwards. It serves both the
            // overlap test and the hit, so for a turned mark it is larger than the box seen.
            const QRect onScreen = turn.mapRect(local).toAlignedRect();
            // Marks that would cover the one drawn before are left out: dense lines stay legible.
            if (!previous.isNull() && previous.intersects(onScreen))
                continue;
            // Only marks that pass are remembered, and only within one series, so marks of
            // different series may still overlap.
            previous = onScreen;
            if (m.Arrow.Visible && m.ArrowLength != 0) {
                // A vertical line on the pixel grid: crisp, as the library draws its ticks.
                p.save();
                p.setAntialiasing(false);
                p.setPen(lookPen(m.Arrow, c));
                p.setBrush(Qt::NoBrush);
                p.drawLine(start, end);
                p.setAntialiasing(true);
                // The tip is the arrow's start, the end near the data point, so the head points at
                // the value.
                drawArrowHead(p, start, end, m.ArrowHead, m.ArrowHeadSize);
                p.restore();
            }
            p.save();
            // Passing true adds the turn to the painter's present transform; replacing it would
            // lose any scaling already set there.
            p.setTransform(turn, true);
            drawMarkBox(p, m, local, text, c);
            p.restore();
            hits.push_back({si, i, onScreen});
            ++drawn;
        }
    }
    return hits;
}
