#pragma once
// Thin solid lines drawn straight into a 32-bit image, one pixel column at a time. In each
// column a line fills the rows whose centres lie between the lowest and the highest Y it takes
// inside the column (the row its middle lies in when it crosses no centre there), so a line is
// one pixel wide at any slope and never leaves a column it crosses empty. A column's pixels
// depend on nothing but the extremes of the line in it: a line that keeps, of the points in a
// column, the first, the lowest, the highest and the last draws the same pixels as all of them.
// A painter pays for every short segment; many thousands of them cost this a few steps each.
// Lines go rightwards (X never decrease), as the chart's time axis does. A walk over a series'
// points (ChartLineScan.h) drives a Run itself, so that no line is stored on the way.
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdint>

class TLineRaster {
public:
    // Draws into AImage (device pixels, 32 bits per pixel); AOrigin is the device position of
    // the image's top left pixel.
    TLineRaster(QImage &AImage, QPoint AOrigin);

    // The pixels the next lines may fill (device pixels) and their opaque colour.
    void SetPen(const QRect &AClip, QRgb AColor);

    // A whole polyline (device pixels). A point that is not a finite number breaks it; it goes
    // on afresh from the next one. A line of one point draws nothing.
    void Polyline(const QPointF *APoints, int ACount);

    // What filling a column needs, copied where a loop fills many, so that nothing it reads can
    // change under its writes.
    struct ColumnFill {
        uchar *bits = nullptr;   // the image's first pixel
        qsizetype offset = 0;    // of device pixel (0, 0) from it; only the image's pixels are written
        qsizetype stride = 0;
        long left = 0, right = -1; // columns drawn, device pixels
        long top = 0, bottom = -1; // rows drawn
        double above = 0, below = 0; // Y beyond which a line stands for just beyond the clip
        std::uint32_t color = 0;
        // Fills the rows of one column whose centres lie in lo..hi (lo <= hi, finite), or the
        // row of their middle when there is none. Rows beyond the clip are not drawn, so Y
        // beyond them count as two rows beyond them, which draws the same rows inside it. The
        // first and the last row are written whatever the height, so that the one or two rows
        // of a shallow line cost no loop.
        void operator()(long column, double lo, double hi) const
        {
            long r0, r1;
            if (column < left || column > right || !Rows(lo, hi, r0, r1))
                return;
            uchar *const first = bits + (r0 * stride + column * 4 + offset), *const last = first + (r1 - r0) * stride;
            *reinterpret_cast<std::uint32_t *>(first) = color;
            *reinterpret_cast<std::uint32_t *>(last) = color;
            for (uchar *at = first + stride; at < last; at += stride)
                *reinterpret_cast<std::uint32_t *>(at) = color;
        }
        // Fills columns c0..c1 as each one with the same lo..hi: a level stretch of a line
        // writes its rows once, left to right.
        void Span(long c0, long c1, double lo, double hi) const
        {
            c0 = std::max(c0, left);
            c1 = std::min(c1, right);
            long r0, r1;
            if (c0 > c1 || !Rows(lo, hi, r0, r1))
                return;
            for (long r = r0; r <= r1; ++r) {
                auto *row = reinterpret_cast<std::uint32_t *>(bits + (r * stride + offset));
                std::fill(row + c0, row + c1 + 1, color);
            }
        }
        // The rows a column with Y in lo..hi fills (inside the clip); false for none.
        bool Rows(double lo, double hi, long &r0, long &r1) const
        {
            if (hi < above || lo > below)
                return false;
            lo = std::max(lo, above);
            hi = std::min(hi, below);
            r0 = -Floor(0.5 - lo);
            r1 = Floor(hi - 0.5);
            if (r0 > r1) // no centre crossed: the row of the middle
                r0 = r1 = Floor((lo + hi) * 0.5);
            r0 = std::max(r0, top);
            r1 = std::min(r1, bottom);
            return r0 <= r1;
        }
    };
    // The columns and colour of the pen set last, for a caller that walks columns itself.
    const ColumnFill &Columns() const { return m_fill; }

    // A run of finite points being drawn: the column being gathered, its extremes so far and
    // the last point. Small enough to live in a caller's registers.
    struct Run {
        long col = 0;
        double lo = 0, hi = 0, x = 0, y = 0;
        // The first point: left of the clip it stands in the column just left of it, so that
        // the borders the line crosses from there on are the clip's own.
        void Begin(double px, double py, const ColumnFill &f)
        {
            col = Floor(std::max(px, double(f.left) - 1));
            lo = hi = y = py;
            x = px;
        }
        // The column's right border.
        double End() const { return double(col) + 1; }
        // A point inside the column.
        void Widen(double px, double py)
        {
            lo = py < lo ? py : lo;
            hi = py > hi ? py : hi;
            x = px;
            y = py;
        }
        // A point beyond the column: every border up to it (none beyond the clip) ends a column
        // and starts the next one, both with the segment's Y at the border (flat: the Y of the
        // point before, for stairs). False when the point lies right of the clip: the run is
        // over, its columns drawn.
        [[gnu::always_inline]] bool Cross(double px, double py, const ColumnFill &f, bool flat = false)
        {
            const double outRight = double(f.right) + 1;
            const long last = Floor(std::min(px, outRight));
            if ((flat || py == y) && last > col + 1) {
                // Level from here: every border is crossed at y, the columns between hold
                // just y.
                f(col, std::min(lo, y), std::max(hi, y));
                f.Span(col + 1, last - 1, y, y);
                col = last;
                lo = hi = y;
            }
            const double slope = flat ? 0.0 : (py - y) / (px - x);
            for (long b = col + 1; b <= last; ++b) {
                const double yb = flat ? y : y + (double(b) - x) * slope;
                f(col, std::min(lo, yb), std::max(hi, yb));
                col = b;
                lo = hi = yb;
            }
            if (px >= outRight)
                return false;
            lo = std::min(lo, py);
            hi = std::max(hi, py);
            x = px;
            y = py;
            return true;
        }
        // Draws the column being gathered.
        void Close(const ColumnFill &f) const { f(col, lo, hi); }
    };

    // Whole part of a finite value, without a call into the maths library.
    static long Floor(double v)
    {
        const long i = long(v);
        return i - long(v < double(i));
    }

private:
    ColumnFill m_fill;
    QRect m_image; // device pixels of the image
};
