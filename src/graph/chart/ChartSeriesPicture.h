#pragma once
// The lines of all series of a chart drawn once into a picture of their own and copied onto the
// plot at every drawing that finds them unchanged: a replot for the legend, a hover mark or an
// annotation then costs one copy of the picture instead of every line of every series. The
// first series the chart draws brings the picture up to date (all series, in their order, each
// in its own clip) and copies it; the others find themselves in it. Printing and vector output
// draw the lines themselves. Only the part of the picture the series draw on (their clips, the
// plot) is cleared and copied. Thin solid lines go straight into the picture's pixels
// (TLineRaster), the others through a painter, each series in its turn.
// A drawing whose series all go straight into pixels, onto a device that is an image (the
// plot's paint buffer), and that differs from the one drawn before (a scroll, a zoom: every
// frame of a move) draws them straight onto the device: the picture is cleared and copied only
// once a drawing finds the lines unchanged, which is when a copy pays.
#include "graph/chart/ChartLineBuilder.h"

#include <QImage>
#include <QPen>
#include <QRect>
#include <vector>

class QCPPainter;
class TQuorLinePlottable;

class TSeriesPicture {
public:
    // The series of the chart in the order it draws them.
    void SetSeries(std::vector<TQuorLinePlottable *> ASeries);
    // Draws the series' part with the picture: true when it did (or the series is in the
    // picture already), false when the series must draw its lines itself.
    bool Draw(TQuorLinePlottable *ASeries, QCPPainter *APainter);
    // Forgets the picture (its series changed in a way it cannot see).
    void Invalidate()
    {
        m_state.clear();
        m_direct.clear();
    }

private:
    // What one series' part of the picture was drawn from.
    struct SeriesState {
        bool visible = false;
        TLineCacheKey key;
        double lo = 0, hi = 0;
        QPen pen;
        QRect clip;
        bool antialiased = false;
        bool operator==(const SeriesState &o) const;
    };
    static bool Usable(const QCPPainter *APainter);
    std::vector<SeriesState> StateNow() const;
    // The device's image when the series can be drawn straight onto it (see above): every
    // shown one goes straight into pixels.
    QImage *DirectTarget(const std::vector<SeriesState> &ANow, const QCPPainter *APainter) const;
    // Draws every shown series into AImage's pixels, as DirectTarget found they all can be.
    void RasterAll(QImage &AImage);
    // The device pixels the series draw on: the union of their clips, within the device.
    QRect AreaNow(const QCPPainter *APainter) const;
    // The picture's pixels of that area.
    QRect ImageArea() const;
    void Render(QCPPainter *APainter);

    std::vector<TQuorLinePlottable *> m_series;
    std::vector<SeriesState> m_state;
    QRect m_area;  // the part of the device the series draw on
    std::vector<SeriesState> m_direct; // what was drawn straight onto the device last
    QRect m_directArea;
    QImage m_image;
};
