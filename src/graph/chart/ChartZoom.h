#pragma once
// The arithmetic of zooming and scrolling: zoom steps with undo and redo, the zoom-in and
// zoom-out limits, and the mapping of an axis range onto a scroll bar.
#include <vector>

struct TAxisRange {
    double Min = 0;
    double Max = 0;
    bool Automatic = true;
    bool operator==(const TAxisRange &) const = default;
};

// One zoom step: bottom, left and right axis.
struct TZoomUndoRecord {
    TAxisRange Bottom, Left, Right;
    bool operator==(const TZoomUndoRecord &) const = default;
};

// The zoom steps and the current one (-1: unzoomed).
class TZoomUndoList {
public:
    int Index() const { return m_index; }
    int Count() const { return int(m_records.size()); }
    const TZoomUndoRecord &Record(int i) const { return m_records.at(std::size_t(i)); }
    const TZoomUndoRecord &Current() const { return Record(m_index); }
    // A new step after the current one; the steps that were ahead of it are dropped.
    void Push(const TZoomUndoRecord &r);
    // Removes the last step (a zoom that was refused after being pushed).
    void RemoveLast();
    // Full unzoom: index -1, the steps stay for redo.
    void Unzoom() { m_index = -1; }
    // One step back; false at index 0 (the caller unzooms fully then).
    bool StepBack();
    bool StepForward();
    bool CanUndo() const { return m_index >= 0; }
    bool CanRedo() const { return m_index + 1 < Count(); }
    void SetIndex(int i) { m_index = i; }

private:
    std::vector<TZoomUndoRecord> m_records;
    int m_index = -1;
};

// Zooming in stops at one second of time or 0.00009 of value; an axis whose bounds are both
// within 0.0001 of 0 (an empty axis) has no limit.
bool AxisAtZoomInLimit(double min, double max, bool isTime);

// One visible span beyond each side of the range at the first draw.
struct TZoomOutLimit {
    double Lower = 0;
    double Upper = 0;
};
TZoomOutLimit CaptureZoomOutLimit(double min, double max);
// Not yet captured (both 0): the axis' visibility decides.
bool AxisAtZoomOutLimit(const TZoomOutLimit &limit, double min, double max, bool visible);

// The position of a visible range inside the full range of an axis, as a scroll bar shows it.
// Range counts the page in: Position runs from 0 to Range - Page.
struct TScrollBarState {
    bool Limit = false;  // the range cannot be shown
    int Page = 0;
    int Range = 0;       // bar maximum
    int Position = 0;
};
TScrollBarState ScrollBarFor(double fullMin, double fullMax, double visMin, double visMax, bool vertical);
// The start of the visible range for a bar position (clamped to the full range).
double ScrollBarStart(const TScrollBarState &s, double fullMin, double fullMax, double visibleSpan,
                      bool vertical, int position);
