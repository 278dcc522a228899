/*
 * Lays out the file section of each chart element: titles, panel, zoom, legend, axes, series and
 * annotations. Each function walks one list of keys in both directions, so a key, its default and
 * its limits stand together and a change to any of them affects saving and loading alike. Values
 * whose form in the file differs from the look pass through local variables and are copied back
 * after reading. The context adds the chart kind, which steers the axis range, and the template
 * mode, in which an axis or series keeps some of its own state. Within an axis the order of calls
 * matters, since later steps use the state-band mark and the title text read earlier.
 */
#include "ChartSections.h"

#include "graph/chart/ChartModel.h"

#include <cmath>

namespace {

QString key(const char *k) { return QLatin1String(k); }

// Sane ranges of what a file may ask for: pixel positions within a large screen, lengths,
// counts and sizes as the editors offer them, angles in degrees, percentages.
constexpr int MaxPixels = 10000;
constexpr int MaxLength = 999;
constexpr int MaxSpacing = 99;
constexpr int MaxSeriesIndex = 100000;
// Axis values: TDateTime days and measured values stay far inside this.
constexpr double MaxRange = 1e15;

// The kinds whose axes may be stored as following the data. For them the numbers in a file count
// only while "Automatic" is off; kind 0 ignores the numbers altogether, and the remaining kinds
// are always stored with a fixed range.
bool isLiveKind(int kind)
{
    return kind == 2 || kind == 3 || kind == 6 || kind == 7;
}

// Series axis choices as the files hold them: 0 top/left, 1 bottom/right, 2 both, 3 custom.
int horizAxisToFile(int axis) { return axis == axTop ? 0 : axis >= axFirstCustom ? 3 : 1; }
// Every custom axis becomes 3, so the file does not tell which one it was; the readers below need
// the current axis to restore it.
int vertAxisToFile(int axis) { return axis == axRight ? 1 : axis >= axFirstCustom ? 3 : 0; }

// A 3 keeps the custom axis the series is already on; a series on a standard axis falls back to
// the bottom one. The value 2 and unknown numbers also end at the bottom, so the caller can read
// the key without limits.
int horizAxisFromFile(int v, int current)
{
    switch (v) {
    case 0: return axTop;
    case 3: return current >= axFirstCustom ? current : axBottom;  // keeps its own custom axis
    default: return axBottom;
    }
}

// The mirror of the horizontal case with the codes the other way round: here 1 is the special
// side, while 0, 2 and unknown numbers give the left axis.
int vertAxisFromFile(int v, int current)
{
    switch (v) {
    case 1: return axRight;
    case 3: return current >= axFirstCustom ? current : axLeft;
    default: return axLeft;
    }
}

void axisRange(ChartSectionIo &io, AxisLook &a, const ChartSectionContext &ctx)
{
    if (io.Writing()) {
        // The stored mode follows the chart kind and not just the axis: for kind 1 an automatic
        // axis is written as not automatic, together with the range it holds at that moment. All
        // three keys get the same flag.
        const bool automatic = AxisRangeWrittenAutomatic(ctx.Kind, a.Automatic);
        io.WriteOnlyBool(key("AutomaticMinimum"), automatic);
        io.WriteOnlyBool(key("AutomaticMaximum"), automatic);
        io.WriteOnlyBool(key("Automatic"), automatic);
        if (!automatic && !a.IsStateBand) {
            io.WriteOnlyFloat(key("Minimum"), a.Minimum);
            io.WriteOnlyFloat(key("Maximum"), a.Maximum);
        }
        return;
    }
    // Read into locals first, because the flags may still be overruled below when the range turns
    // out to be unusable.
    bool autoMin = true, autoMax = true, automatic = true;
    io.Bool(key("AutomaticMinimum"), autoMin, true);
    io.Bool(key("AutomaticMaximum"), autoMax, true);
    io.Bool(key("Automatic"), automatic, true);
    bool rangeRead = false;
    double lo = 0, hi = 0;
    // Kind 0 and live kinds with "Automatic" on skip the numbers even when the file has them, and
    // the axis keeps its present Minimum and Maximum. Kind 2 with "Automatic" off goes on to read
    // them.
    if (ctx.Kind != 0 && !(isLiveKind(ctx.Kind) && automatic)) {
        // A range needs both ends: one key alone is treated like none.
        if (io.Has(key("Minimum")) && io.Has(key("Maximum"))) {
            const auto number = [&io](const char *k) {
                return ChartSectionIo::ParseFloat(io.Ini().ReadString(io.Section(), key(k)), io.Ini().FormatLocale());
            };
            // Parsed directly and not through Float, which would replace an unreadable number by
            // its default and hide the failure from the check below.
            const std::optional<double> min = number("Minimum"), max = number("Maximum");
            // A range that cannot be read, is beyond any value or is empty or reversed shows
            // nothing: the axis follows the data instead.
            if (min && max && std::abs(*min) <= MaxRange && std::abs(*max) <= MaxRange && *max > *min) {
                // For example 10 and 20 pass, while 20 and 20, or 20 and 10, send the axis back to
                // following the data.
                lo = *min;
                hi = *max;
                rangeRead = true;
            } else {
                automatic = autoMin = autoMax = true;
            }
        } else if (!a.IsStateBand) {
            automatic = true;
            autoMin = true;
        }
        // A state band is written without its range (it is fixed around its two states): it
        // keeps the range it has instead of following the data.
    }
    a.AutomaticMinimum = autoMin;
    a.AutomaticMaximum = autoMax;
    // A template does not change whether the axis as a whole is automatic; the flags of the two
    // ends above and a range that passed the checks are taken over in either case.
    if (!ctx.ApplyingTemplate)
        a.Automatic = automatic;
    // Without an accepted range the old limits stay in place, so lo and hi never reach the axis as
    // their initial zeros.
    if (rangeRead) {
        a.Minimum = lo;
        a.Maximum = hi;
    }
}

} // namespace

// Kind 0 gives true whatever the axis says. An automatic axis gives true for kind 2 but false for
// kind 1, whose numbers are therefore written.
bool AxisRangeWrittenAutomatic(int kind, bool automatic)
{
    return kind == 0 || (isLiveKind(kind) && automatic);
}

void TitleSectionIo(ChartSectionIo &io, TitleLook &t)
{
    io.Bool(key("Visible"), t.Visible, true);
    io.Int(key("Alignment"), t.Alignment, 2, 0, 2);
    io.Bool(key("AdjustFrame"), t.AdjustFrame, true);
    // The position is written but not read, so a loaded title keeps the place it has.
    io.WriteOnlyInt(key("Left"), t.Left);
    io.WriteOnlyInt(key("Top"), t.Top);
    io.Color(key("Color"), t.Color, clBlack);
    io.Int(key("Bevel"), t.Bevel, 0, 0, 2);
    io.Int(key("BevelSize"), t.BevelSize, 2, 0, MaxLength);
    io.Int(key("RoundFrame"), t.RoundFrame, 0, 0, 1);
    io.Bool(key("Transparent"), t.Transparent, true);
    io.Int(key("Transparency"), t.Transparency, 0, 0, 100);
    io.Pen(key("Frame"), t.Frame, false);
    // Font, gradient and shadow can share the prefix "Text" because each family adds its own
    // endings, as in "TextFontName", "TextGradVisible" and "TextShwColor".
    io.Font(key("Text"), t.Font);
    io.Gradient(key("Text"), t.Font.Gradient);
    io.Shadow(key("Text"), t.Font.Shadow);
    io.Pen(key("TextOutLine"), t.Font.OutLine, false);
    io.Int(key("InterCharSize"), t.Font.InterCharSize, 0, -MaxSpacing, MaxSpacing);
    // With an empty prefix the bare keys, such as "GradVisible" and "ShwColor", belong to the
    // title's box and not to its text. The other sections use the empty prefix in the same way.
    io.Gradient(QString(), t.Gradient);
    io.Shadow(QString(), t.Shadow);
}

void PanelSectionIo(ChartSectionIo &io, PanelLook &p)
{
    io.Color(key("Color"), p.Color, clWhite);
    // "PanelImage" sits here; the store writes and checks it.
    io.Bool(key("ImageInside"), p.ImageInside, false);
    io.Bool(key("ImageTransparent"), p.ImageTransparent, false);
    io.Int(key("ImageStyle"), p.ImageStyle, 0, 0, 127);
    // A negative image offset in a file reads as 0, unlike the legend position, which keeps
    // negative values down to -10000.
    io.Int(key("ImageLeft"), p.ImageLeft, 0, 0, MaxPixels);
    io.Int(key("ImageTop"), p.ImageTop, 0, 0, MaxPixels);
    io.Int(key("BevelInner"), p.BevelInner, 0, 0, 2);
    io.Int(key("BevelOuter"), p.BevelOuter, 0, 0, 2);
    io.Int(key("BevelWidth"), p.BevelWidth, 1, 0, 255);
    io.Int(key("BorderSepar"), p.BorderSepar, 0, 0, MaxLength);
    io.Int(key("RoundBorder"), p.RoundBorder, 0, 0, MaxLength);
    io.Pen(key("Border"), p.Border, false);
    io.Gradient(QString(), p.Gradient);
    io.Shadow(QString(), p.Shadow);
    // The frame of the plot area has no key of the layout: kept only when it was changed.
    io.OptionalPen(key("Frame"), p.Frame, PanelLook{}.Frame);
}

void ZoomSectionIo(ChartSectionIo &io, ZoomLook &z)
{
    io.Bool(key("Animated"), z.Animated, false);
    io.Int(key("Steps"), z.Steps, 8, 0, 100);
    io.Int(key("Direction"), z.Direction, 0, 0, 2);
    io.Int(key("MinPixels"), z.MinPixels, 16, 0, MaxPixels);
    // These are the keys and defaults that Pen would use under the prefix "Pen", spelled out
    // because Pen would also write a "PenEndStyle" key.
    io.Bool(key("PenVisible"), z.Pen.Visible, true);
    io.Color(key("PenColor"), z.Pen.Color, clBlack);
    io.Int(key("PenWidth"), z.Pen.Width, 1, 0, 99);
    io.Int(key("PenStyle"), z.Pen.Style, 0, 0, 9);
}

void LegendSectionIo(ChartSectionIo &io, LegendLook &l)
{
    io.Bool(key("Visible"), l.Visible, true);
    io.Bool(key("Inverted"), l.Inverted, false);
    io.Bool(key("FontSeriesColor"), l.FontSeriesColor, false);
    io.Int(key("VerticalSpacing"), l.VerticalSpacing, 0, 0, MaxLength);
    io.Int(key("LegendStyle"), l.LegendStyle, 1, 0, 3);
    io.Int(key("LTextStyle"), l.TextStyle, 0, 0, 15);
    io.Bool(key("CheckBoxes"), l.CheckBoxes, false);
    io.Int(key("CheckBoxesStyle"), l.CheckBoxesStyle, 0, 0, 15);
    io.Pen(key("DivLines"), l.DivLines, false);
    io.Int(key("Alignment"), l.Alignment, 2, 0, 3);
    io.Bool(key("CustomPosition"), l.CustomPosition, false);
    // Positions are read whether or not "CustomPosition" is set, so the numbers survive a save and
    // load while they are not in use.
    io.Int(key("PositionLeft"), l.Left, 0, -MaxPixels, MaxPixels);
    io.Int(key("PositionTop"), l.Top, 0, -MaxPixels, MaxPixels);
    // The fixed entries in this section only fill their keys when writing. Reading passes over
    // them, so editing such a value in a file has no effect on the legend.
    io.FixedInt(key("PositionLeftPercent"), 0);
    io.FixedInt(key("PositionTopPercent"), 0);
    io.Bool(key("ResizeChart"), l.ResizeChart, true);
    io.FixedInt(key("HorizMargin"), 0);
    io.FixedInt(key("VertMargin"), 0);
    io.Int(key("PositionOffset"), l.TopOffset, 0, 0, 100);
    io.FixedBool(key("SymbolsVisible"), true);
    io.Bool(key("SymbolsContinuous"), l.SymbolsContinuous, false);
    io.FixedBool(key("SymbolsSquared"), false);
    io.Int(key("LSymbolsWidth"), l.SymbolWidth, 20, 0, MaxLength);
    io.FixedInt(key("SymbolsWidthUnits"), 0);
    io.Int(key("SymbolsPosition"), l.SymbolsPosition, 0, 0, 1);
    // A size given with the mouse has no key of the layout: kept only while it is set.
    io.OptionalInt(key("Width"), l.Width, 0, 0, MaxPixels);
    io.OptionalInt(key("Height"), l.Height, 0, 0, MaxPixels);
    io.FixedBool(key("SymbolsDfltBorder"), true);
    io.FixedGradient(key("Symbols"));
    io.FixedPen(key("Symbols"), true);
    // The legend title: not part of the look.
    io.FixedBool(key("TitleVisible"), true);
    io.FixedInt(key("TitleAlignment"), 0);
    io.FixedInt(key("TitleColor"), 0);
    io.FixedInt(key("TitleBevel"), 0);
    io.FixedInt(key("TitleBevelSize"), 2);
    io.FixedInt(key("TitleRoundFrame"), 0);
    io.FixedBool(key("TitleTransparent"), false);
    io.FixedInt(key("TitleTransparency"), 0);
    io.FixedPen(key("TitleFrame"), false);
    io.FixedInt(key("TitleInterCharSpacing"), 0);
    io.FixedBool(key("TitleOutLineGradient"), false);
    // Fonts have no fixed variant like pens and gradients, so a temporary font goes through the
    // ordinary Font call, and only when writing.
    if (io.Writing()) {
        ChartFont f;
        f.Name = QStringLiteral("Arial");
        io.Font(key("TitleText"), f);
    }
    io.FixedGradient(key("TitleText"));
    io.FixedShadow(key("TitleText"));
    io.FixedPen(key("TitleOutLine"), false);
    io.FixedGradient(key("Title"));
    io.FixedShadow(key("Title"));
    io.Color(key("Color"), l.Color, clWhite);
    io.FixedInt(key("Bevel"), 0);
    io.FixedInt(key("BevelSize"), 1);
    io.FixedInt(key("RoundFrame"), 0);
    io.Bool(key("Transparent"), l.Transparent, true);
    io.Int(key("Transparency"), l.Transparency, 0, 0, 100);
    io.Pen(key("Frame"), l.Frame, false);
    io.Font(key("Text"), l.Font);
    io.Gradient(key("Text"), l.Font.Gradient);
    io.Shadow(key("Text"), l.Font.Shadow);
    // The outline pen sits directly under "Text" here, giving "TextVisible" and "TextColor",
    // whereas the title section uses "TextOutLine". Making the two alike would lose the outline of
    // files already stored.
    io.Pen(key("Text"), l.Font.OutLine, false);
    // The key for letter spacing is spelled differently from section to section: "InterCharSize"
    // for titles, "InterCharSpacing" here and "TitleInterCharSpace" for axes. Each spelling has to
    // stay as it is for files to load.
    io.Int(key("InterCharSpacing"), l.Font.InterCharSize, 0, -MaxSpacing, MaxSpacing);
    io.FixedBool(key("OutLineGradient"), false);
    io.Gradient(QString(), l.Gradient);
    io.Shadow(QString(), l.Shadow);
}

// The state-band mark has to be settled first, because both the range and the item labels further
// down depend on it. Likewise the caption must be read before the title's visibility.
void AxisSectionIo(ChartSectionIo &io, AxisLook &a, const ChartSectionContext &ctx)
{
    bool stateBand = a.IsStateBand, visible = a.Visible;
    io.Bool(key("Binary"), stateBand, false);
    io.Bool(key("Visible"), visible, true);
    // A template still has both keys read, but the results are dropped: the axis keeps its own
    // visibility and state-band mark.
    if (!ctx.ApplyingTemplate) {
        a.IsStateBand = stateBand;
        a.Visible = visible;
    }
    io.Bool(key("Inverted"), a.Inverted, false);
    io.Float(key("Increment"), a.Increment, 0, 0, MaxRange);
    io.Bool(key("Logarithmic"), a.Logarithmic, false);
    io.Float(key("LogarithmicBase"), a.LogarithmicBase, 10);
    // An unusable base is replaced and not cut to the nearest limit: 0.5 becomes 10 and not 1,
    // since base 1 gives no logarithmic scale. A base above a million also becomes 10.
    if (!io.Writing() && !(a.LogarithmicBase > 1 && a.LogarithmicBase <= 1e6))
        a.LogarithmicBase = 10;
    axisRange(io, a, ctx);
    io.Str(key("TitleCaption"), a.TitleText);
    // An axis without a title text has nothing to show: it is stored as hidden and comes
    // back with the look's default.
    bool titleVisible = a.TitleVisible && !a.TitleText.isEmpty();
    io.Bool(key("TitleVisible"), titleVisible, false);
    // With an empty caption the stored 0 comes back as true, so a title text entered later will
    // show. With a caption present, a stored 0 really hides the title.
    if (!io.Writing())
        a.TitleVisible = titleVisible || a.TitleText.isEmpty();
    io.Int(key("TitleAngle"), a.TitleAngle, 0, 0, 360);
    io.FixedInt(key("TitleSize"), 0);
    io.FixedInt(key("TitleColor"), 0);
    io.Int(key("TitleInterCharSpace"), a.TitleFont.InterCharSize, 0, -MaxSpacing, MaxSpacing);
    // This bare key is separate from the outline pen below, whose keys add an ending, such as
    // "TitleOutLineVisible".
    io.FixedBool(key("TitleOutLine"), false);
    io.Font(key("Title"), a.TitleFont);
    io.Shadow(key("Title"), a.TitleFont.Shadow);
    io.Gradient(key("Title"), a.TitleFont.Gradient);
    io.Pen(key("TitleOutLine"), a.TitleFont.OutLine, false);
    io.Bool(key("Labels"), a.LabelsVisible, true);
    io.FixedBool(key("LabelsExponent"), false);
    io.Bool(key("LabelsMultiLine"), a.LabelsMultiLine, false);
    io.FixedInt(key("LabelsDfltAlignment"), 0);
    io.Bool(key("LabelsRoundFirst"), a.LabelsRoundFirst, true);
    io.FixedBool(key("LabelsLabOnAxis"), true);
    io.Bool(key("LabelsAlternate"), a.LabelsAlternate, false);
    io.Int(key("LabelsStyle"), a.LabelsStyle, 0, 0, 4);
    io.FixedInt(key("LabelsSize"), 0);
    io.Int(key("LabelsAngle"), a.LabelsAngle, 0, 0, 360);
    io.FixedInt(key("LabelsMinSepar"), 10);
    io.Font(key("Labels"), a.LabelsFont);
    io.Gradient(key("Labels"), a.LabelsFont.Gradient);
    io.Shadow(key("Labels"), a.LabelsFont.Shadow);
    io.Pen(key("LabelsOutLine"), a.LabelsFont.OutLine, false);
    // The labels of a state band: read back only for an axis with the two-state mark.
    if (io.Writing() || a.IsStateBand) {
        // Items count from 0 and their keys from 1, so Items[0] is stored under "BinLabel1". That
        // bare key holds the visibility, and the font, gradient and shadow add their endings to
        // it. Writing stores the items of every axis, with or without the mark.
        for (std::size_t k = 0; k < a.Items.size(); ++k) {
            const QString p = QStringLiteral("BinLabel") + QString::number(k + 1);
            AxisItemLook &item = a.Items[k];
            io.Bool(p, item.Visible, true);
            io.Font(p, item.Font);
            io.Gradient(p, item.Font.Gradient);
            io.Shadow(p, item.Font.Shadow);
        }
    }
    io.Pen(key("Axis"), a.AxisPen, true);
    // A missing "GridVisible" shows the grid for every axis section except "RightAxis". The
    // default hangs on that exact section name.
    io.Pen(key("Grid"), a.Grid, io.Section() != QLatin1String("RightAxis"));
    io.Pen(key("Ticks"), a.Ticks, true);
    io.Pen(key("TicksInner"), a.TicksInner, false);
    io.Int(key("TicksLength"), a.TickLength, 4, 0, MaxLength);
    io.Int(key("TicksInnerLength"), a.TickInnerLength, 0, 0, MaxLength);
    io.FixedBool(key("TicksAtLabelsOnly"), true);
    if (io.Writing())
        io.WriteOnlyFloat(key("GridZ"), 0);
    io.Bool(key("GridCentered"), a.GridCentered, false);
    io.Pen(key("MinorTicks"), a.MinorTicks, false);
    io.Pen(key("MinorGrid"), a.MinorGrid, false);
    io.Int(key("MinorTicksLength"), a.MinorTickLength, 2, 0, MaxLength);
    io.Int(key("MinorTicksCount"), a.MinorTickCount, 4, 0, MaxLength);
    // Kind 1 gets two extra keys in its file; neither is read back.
    if (ctx.Kind == 1) {
        io.WriteOnlyFloat(key("PosAxis"), 0);
        io.FixedInt(key("PositionUnits"), 0);
    }
    // Where the axis sits along the plot. The vertical axes are stacked by the graph window
    // from the bands it shows, so only a horizontal axis takes its place back (a file
    // without it keeps the axis where it is).
    const bool placed = io.Writing() || a.Horizontal;
    // The key is tested first because Float would answer a missing one with its default and so
    // move the axis to 0.
    if (placed && (io.Writing() || io.Has(key("StartPosition"))))
        io.Float(key("StartPosition"), a.StartPosition, 0, 0, 100);
    if (placed && (io.Writing() || io.Has(key("EndPosition"))))
        io.Float(key("EndPosition"), a.EndPosition, 100, 0, 100);
    // A start of 60 with an end of 40 would leave the axis no length, so it gets the whole plot.
    // This also covers a file with only one of the two keys, when the value read does not fit the
    // one the axis kept.
    if (!io.Writing() && a.EndPosition <= a.StartPosition) {
        a.StartPosition = 0;
        a.EndPosition = 100;
    }
    io.WriteOnlyInt(key("IStartPos"), 0);
    io.WriteOnlyInt(key("IEndPos"), 0);
}

void SeriesSectionIo(ChartSectionIo &io, SeriesLook &s, const ChartSectionContext &ctx)
{
    // Read through a local so that applying a template does not switch the series on or off.
    bool active = s.Active;
    io.Bool(key("Active"), active, true);
    if (!ctx.ApplyingTemplate)
        s.Active = active;
    io.Color(key("Color"), s.Color, clBlack);
    // The line's keys carry no prefix and are spelled out instead of using Pen, which would add a
    // "Visible" key and would not read the end style. The colour goes to the series itself, and
    // styles end at 6 here, not at 9.
    io.Int(key("Width"), s.LinePen.Width, 1, 0, 99);
    io.Int(key("Style"), s.LinePen.Style, 0, 0, 6);
    io.Int(key("EndStyle"), s.LinePen.EndStyle, 0, 0, 2);
    io.Bool(key("DrawAll"), s.DrawAllPoints, true);
    io.Bool(key("InvertedStairs"), s.InvertedStairs, false);
    io.Bool(key("ShowInLegend"), s.ShowInLegend, true);
    io.FixedInt(key("Cursor"), 0);
    io.FixedInt(key("Depth"), 0);
    // Both formats are only written: loading leaves the series with the value format it has.
    io.WriteOnlyStr(key("ValueFormat"), s.ValueFormat);
    io.WriteOnlyStr(key("PercentFormat"), QStringLiteral("##0,## %"));
    // The locals hold the file's codes, not axis numbers. They must be translated back before they
    // reach the series.
    int horiz = horizAxisToFile(s.HorizAxis), vert = vertAxisToFile(s.VertAxis);
    io.Int(key("HorizAxis"), horiz, 1);
    io.Int(key("VertAxis"), vert, 0);
    // Under a template the series stays on its present axes. Otherwise the current axis is passed
    // along, so that a stored 3 can keep a custom one.
    if (!io.Writing() && !ctx.ApplyingTemplate) {
        s.HorizAxis = horizAxisFromFile(horiz, s.HorizAxis);
        s.VertAxis = vertAxisFromFile(vert, s.VertAxis);
    }
    MarksLook &m = s.Marks;
    io.Bool(key("MarksVisible"), m.Visible, false);
    io.Int(key("MarksStyle"), m.Style, 0, 0, 15);
    // The step between drawn marks is at least 1; a 0 or a negative number in a file reads as 1.
    io.Int(key("MarksDrawEvery"), m.DrawEvery, 1, 1, MaxLength);
    io.Int(key("MarksAngle"), m.Angle, 0, 0, 360);
    io.Bool(key("MarksClipped"), m.Clip, false);
    io.Bool(key("MarksMultiLine"), m.MultiLine, false);
    io.Pen(key("MarksArrows"), m.Arrow, true);
    // Length and distance may be negative, down to -999, while the size of the arrow head may not.
    io.Int(key("MarksArrowLength"), m.ArrowLength, 8, -MaxLength, MaxLength);
    io.Int(key("MarksArrowDistance"), m.ArrowDistance, 0, -MaxLength, MaxLength);
    io.Int(key("MarksArrowHead"), m.ArrowHead, 0, 0, 2);
    io.Int(key("MarksArrowHeadSize"), m.ArrowHeadSize, 8, 0, MaxLength);
    io.FixedBool(key("MarksSymbolVisible"), false);
    io.FixedInt(key("MarksSymbolBevel"), 0);
    io.FixedInt(key("MarksSymbolBevelSize"), 2);
    io.FixedInt(key("MarksSymbolRoundFrame"), 0);
    io.FixedBool(key("MarksSymbolTransparent"), false);
    io.FixedInt(key("MarksSymbolTransparency"), 0);
    // The section has no pen of its own for the marks' box; its frame is kept in the
    // symbol frame's keys, whose defaults it shares.
    io.Pen(key("MarksSymbolFrame"), m.Frame, true);
    io.FixedGradient(key("MarksSymbol"));
    io.FixedShadow(key("MarksSymbol"));
    io.Color(key("MarksColor"), m.Color, 16777160);
    io.Int(key("MarksBevel"), m.Bevel, 0, 0, 2);
    io.Int(key("MarksBevelSize"), m.BevelSize, 2, 0, MaxLength);
    // The look holds a Boolean but the file an integer, so the value takes a detour through 0 and
    // 1. Reading cuts a stored 5 to 1, which gives true; when writing, the assignment back changes
    // nothing.
    int round = m.RoundFrame ? 1 : 0;
    io.Int(key("MarksRoundFrame"), round, 0, 0, 1);
    m.RoundFrame = round != 0;
    io.Bool(key("MarksTransparent"), m.Transparent, false);
    io.Int(key("MarksTransparency"), m.Transparency, 0, 0, 100);
    io.Font(key("MarksText"), m.Font);
    io.Gradient(key("MarksText"), m.Font.Gradient);
    io.Shadow(key("MarksText"), m.Font.Shadow);
    io.Pen(key("MarksTextOutLine"), m.Font.OutLine, false);
    io.Int(key("MarksTextInterCharSpace"), m.Font.InterCharSize, 0, -MaxSpacing, MaxSpacing);
    io.FixedBool(key("MarksTextOutLineGradient"), false);
    io.Gradient(key("Marks"), m.Gradient);
    io.Shadow(key("Marks"), m.Shadow);
    // Colouring point by point has no key of the layout: kept only while it is on.
    io.OptionalBool(key("ColorEachPoint"), s.ColorEachPoint, false);
}

void AnnotationSectionIo(ChartSectionIo &io, AnnotationLook &a)
{
    // The text comes first and takes a variable number of keys: one for the count and one for each
    // line.
    TextLinesIo(io, a.Text);
    // -1 is the only negative index let through; anything lower is cut to it. A missing key gives
    // 0.
    io.Int(key("SerieIndex"), a.SerIdx, 0, -1, MaxSeriesIndex);
    io.Int(key("XDist"), a.XDist, 0, -MaxPixels, MaxPixels);
    io.Int(key("YDist"), a.YDist, 0, -MaxPixels, MaxPixels);
    io.Float(key("Xposition"), a.XVal, 0, -MaxRange, MaxRange);
    io.Float(key("Yposition"), a.YVal, 0, -MaxRange, MaxRange);
    // Repeats what Pen stores below as "LineVisible". Only that key is read, so changing this one
    // in a file does nothing.
    io.WriteOnlyBool(key("ArrowVisible"), a.CalloutArrow.Visible);
    io.Float(key("PointerXposition"), a.PXVal, 0, -MaxRange, MaxRange);
    io.Float(key("PointerYposition"), a.PYVal, 0, -MaxRange, MaxRange);
    io.Int(key("PositionStatus"), a.PositionStatus, 1, 0, 2);
    io.Int(key("TextAlignment"), a.Alignment, 0, 0, 2);
    io.Bool(key("PointerVisible"), a.CalloutVisible, false);
    io.Int(key("PointerStyle"), a.CalloutStyle, 0, 0, 15);
    io.Int(key("PointerWidth"), a.CalloutSize, 4, 0, MaxLength);
    // The look has a single callout size, which fills both keys. Reading takes the width, and a
    // different height in the file is ignored.
    io.WriteOnlyInt(key("PointerHeight"), a.CalloutSize);
    io.Color(key("PointerColor"), a.CalloutColor, clBlack);
    io.Pen(key("Line"), a.CalloutArrow, false);
    io.Int(key("ArrowStyle"), a.CalloutArrowHead, 0, 0, 2);
    io.Gradient(key("Pointer"), a.CalloutGradient);
    io.Pen(key("PointerBorder"), a.CalloutBorder, true);
    io.Color(key("Color"), a.Color, clWhite);
    io.Int(key("Bevel"), a.Bevel, 0, 0, 2);
    io.Int(key("BevelSize"), a.BevelSize, 2, 0, MaxLength);
    io.Int(key("RoundFrame"), a.RoundFrame, 0, 0, 1);
    io.Int(key("Transparency"), a.Transparency, 0, 0, 100);
    io.Bool(key("Transparent"), a.Transparent, false);
    io.Pen(key("Frame"), a.Frame, true);
    io.Int(key("TextInterCharSpace"), a.Font.InterCharSize, 0, -MaxSpacing, MaxSpacing);
    // As with the axis title, this bare key is distinct from those of the outline pen, which begin
    // with the same word.
    io.FixedBool(key("TextOutLine"), false);
    io.Font(key("Text"), a.Font);
    io.Pen(key("TextOutLine"), a.Font.OutLine, false);
    io.Gradient(key("Text"), a.Font.Gradient);
    io.Shadow(key("Text"), a.Font.Shadow);
    io.Gradient(QString(), a.Gradient);
    io.Shadow(QString(), a.Shadow);
    // A box size of 0 leaves the key out, and a missing key reads as 0 again, so an annotation
    // without a size of its own comes back unchanged.
    io.OptionalInt(key("BoxWidth"), a.BoxWidth, 0, 0, MaxPixels);
    io.OptionalInt(key("BoxHeight"), a.BoxHeight, 0, 0, MaxPixels);
    // Set after every read, even when the position keys were missing and came out as 0: the
    // annotation then counts as placed by its stored coordinates.
    if (!io.Writing()) {
        a.CustomPosition = true;
        a.XYLoaded = true;
    }
}
