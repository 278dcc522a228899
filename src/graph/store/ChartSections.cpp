#include "ChartSections.h"

#include "graph/chart/ChartModel.h"

#include <cmath>

namespace {

QString key(const char *k) { return QLatin1String(k); }

bool isLiveKind(int kind)
{
    return kind == 2 || kind == 3 || kind == 6 || kind == 7;
}

// Series axis choices as the files hold them: 0 top/left, 1 bottom/right, 2 both, 3 custom.
int horizAxisToFile(int axis) { return axis == axTop ? 0 : axis >= axFirstCustom ? 3 : 1; }
int vertAxisToFile(int axis) { return axis == axRight ? 1 : axis >= axFirstCustom ? 3 : 0; }

int horizAxisFromFile(int v, int current)
{
    switch (v) {
    case 0: return axTop;
    case 3: return current >= axFirstCustom ? current : axBottom;  // keeps its own custom axis
    default: return axBottom;
    }
}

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
    bool autoMin = true, autoMax = true, automatic = true;
    io.Bool(key("AutomaticMinimum"), autoMin, true);
    io.Bool(key("AutomaticMaximum"), autoMax, true);
    io.Bool(key("Automatic"), automatic, true);
    bool rangeRead = false;
    double lo = 0, hi = 0;
    if (ctx.Kind != 0 && !(isLiveKind(ctx.Kind) && automatic)) {
        if (io.Has(key("Minimum")) && io.Has(key("Maximum"))) {
            io.Float(key("Minimum"), lo, 0);
            io.Float(key("Maximum"), hi, 0);
            rangeRead = true;
        } else if (!a.IsStateBand) {
            automatic = true;
            autoMin = true;
        }
        // A state band is written without its range (it is fixed around its two states): it
        // keeps the range it has instead of following the data.

    }
    a.AutomaticMinimum = autoMin;
    a.AutomaticMaximum = autoMax;
    if (!ctx.ApplyingTemplate)
        a.Automatic = automatic;
    if (rangeRead) {
        a.Minimum = lo;
        a.Maximum = hi;
    }
}

} // namespace

bool AxisRangeWrittenAutomatic(int kind, bool automatic)
{
    return kind == 0 || (isLiveKind(kind) && automatic);
}

void TitleSectionIo(ChartSectionIo &io, TitleLook &t)
{
    io.Bool(key("Visible"), t.Visible, true);
    io.Int(key("Alignment"), t.Alignment, 2);
    io.Bool(key("AdjustFrame"), t.AdjustFrame, true);
    io.WriteOnlyInt(key("Left"), t.Left);
    io.WriteOnlyInt(key("Top"), t.Top);
    io.Color(key("Color"), t.Color, clBlack);
    io.Int(key("Bevel"), t.Bevel, 0);
    io.Int(key("BevelSize"), t.BevelSize, 2);
    io.Int(key("RoundFrame"), t.RoundFrame, 0);
    io.Bool(key("Transparent"), t.Transparent, true);
    io.Int(key("Transparency"), t.Transparency, 0);
    io.Pen(key("Frame"), t.Frame, false);
    io.Font(key("Text"), t.Font);
    io.Gradient(key("Text"), t.Font.Gradient);
    io.Shadow(key("Text"), t.Font.Shadow);
    io.Pen(key("TextOutLine"), t.Font.OutLine, false);
    io.Int(key("InterCharSize"), t.Font.InterCharSize, 0);
    io.Gradient(QString(), t.Gradient);
    io.Shadow(QString(), t.Shadow);
}

void PanelSectionIo(ChartSectionIo &io, PanelLook &p)
{
    io.Color(key("Color"), p.Color, clWhite);
    // "PanelImage" sits here; the store writes and checks it.
    io.Bool(key("ImageInside"), p.ImageInside, false);
    io.Bool(key("ImageTransparent"), p.ImageTransparent, false);
    io.Int(key("ImageStyle"), p.ImageStyle, 0);
    io.Int(key("ImageLeft"), p.ImageLeft, 0);
    io.Int(key("ImageTop"), p.ImageTop, 0);
    io.Int(key("BevelInner"), p.BevelInner, 0);
    io.Int(key("BevelOuter"), p.BevelOuter, 0);
    io.Int(key("BevelWidth"), p.BevelWidth, 1);
    io.Int(key("BorderSepar"), p.BorderSepar, 0);
    io.Int(key("RoundBorder"), p.RoundBorder, 0);
    io.Pen(key("Border"), p.Border, false);
    io.Gradient(QString(), p.Gradient);
    io.Shadow(QString(), p.Shadow);
}

void ZoomSectionIo(ChartSectionIo &io, ZoomLook &z)
{
    io.Bool(key("Animated"), z.Animated, false);
    io.Int(key("Steps"), z.Steps, 8);
    io.Int(key("Direction"), z.Direction, 0);
    io.Int(key("MinPixels"), z.MinPixels, 16);
    io.Bool(key("PenVisible"), z.Pen.Visible, true);
    io.Color(key("PenColor"), z.Pen.Color, clBlack);
    io.Int(key("PenWidth"), z.Pen.Width, 1);
    io.Int(key("PenStyle"), z.Pen.Style, 0);
}

void LegendSectionIo(ChartSectionIo &io, LegendLook &l)
{
    io.Bool(key("Visible"), l.Visible, true);
    io.Bool(key("Inverted"), l.Inverted, false);
    io.Bool(key("FontSeriesColor"), l.FontSeriesColor, false);
    io.Int(key("VerticalSpacing"), l.VerticalSpacing, 0);
    io.Int(key("LegendStyle"), l.LegendStyle, 1);
    io.Int(key("LTextStyle"), l.TextStyle, 0);
    io.Bool(key("CheckBoxes"), l.CheckBoxes, false);
    io.Int(key("CheckBoxesStyle"), l.CheckBoxesStyle, 0);
    io.Pen(key("DivLines"), l.DivLines, false);
    io.Int(key("Alignment"), l.Alignment, 2);
    io.Bool(key("CustomPosition"), l.CustomPosition, false);
    io.Int(key("PositionLeft"), l.Left, 0);
    io.Int(key("PositionTop"), l.Top, 0);
    io.FixedInt(key("PositionLeftPercent"), 0);
    io.FixedInt(key("PositionTopPercent"), 0);
    io.Bool(key("ResizeChart"), l.ResizeChart, true);
    io.FixedInt(key("HorizMargin"), 0);
    io.FixedInt(key("VertMargin"), 0);
    io.FixedInt(key("PositionOffset"), 0);
    io.FixedBool(key("SymbolsVisible"), true);
    io.Bool(key("SymbolsContinuous"), l.SymbolsContinuous, false);
    io.FixedBool(key("SymbolsSquared"), false);
    io.Int(key("LSymbolsWidth"), l.SymbolWidth, 20);
    io.FixedInt(key("SymbolsWidthUnits"), 0);
    io.FixedInt(key("SymbolsPosition"), 0);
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
    io.Int(key("Transparency"), l.Transparency, 0);
    io.Pen(key("Frame"), l.Frame, false);
    io.Font(key("Text"), l.Font);
    io.Gradient(key("Text"), l.Font.Gradient);
    io.Shadow(key("Text"), l.Font.Shadow);
    io.Pen(key("Text"), l.Font.OutLine, false);
    io.Int(key("InterCharSpacing"), l.Font.InterCharSize, 0);
    io.FixedBool(key("OutLineGradient"), false);
    io.Gradient(QString(), l.Gradient);
    io.Shadow(QString(), l.Shadow);
}

void AxisSectionIo(ChartSectionIo &io, AxisLook &a, const ChartSectionContext &ctx)
{
    bool stateBand = a.IsStateBand, visible = a.Visible;
    io.Bool(key("Binary"), stateBand, false);
    io.Bool(key("Visible"), visible, true);
    if (!ctx.ApplyingTemplate) {
        a.IsStateBand = stateBand;
        a.Visible = visible;
    }
    io.Bool(key("Inverted"), a.Inverted, false);
    io.Float(key("Increment"), a.Increment, 0);
    io.Bool(key("Logarithmic"), a.Logarithmic, false);
    io.Float(key("LogarithmicBase"), a.LogarithmicBase, 10);
    axisRange(io, a, ctx);
    io.Str(key("TitleCaption"), a.TitleText);
    io.WriteOnlyBool(key("TitleVisible"), !a.TitleText.isEmpty());
    io.Int(key("TitleAngle"), a.TitleAngle, 0);
    io.FixedInt(key("TitleSize"), 0);
    io.FixedInt(key("TitleColor"), 0);
    io.Int(key("TitleInterCharSpace"), a.TitleFont.InterCharSize, 0);
    io.FixedBool(key("TitleOutLine"), false);
    io.Font(key("Title"), a.TitleFont);
    io.Shadow(key("Title"), a.TitleFont.Shadow);
    io.Gradient(key("Title"), a.TitleFont.Gradient);
    io.Pen(key("TitleOutLine"), a.TitleFont.OutLine, false);
    io.Bool(key("Labels"), a.LabelsVisible, true);
    io.FixedBool(key("LabelsExponent"), false);
    io.Bool(key("LabelsMultiLine"), a.LabelsMultiLine, false);
    io.FixedInt(key("LabelsDfltAlignment"), 0);
    io.FixedBool(key("LabelsRoundFirst"), true);
    io.FixedBool(key("LabelsLabOnAxis"), true);
    io.FixedBool(key("LabelsAlternate"), false);
    io.FixedInt(key("LabelsStyle"), 0);
    io.FixedInt(key("LabelsSize"), 0);
    io.Int(key("LabelsAngle"), a.LabelsAngle, 0);
    io.FixedInt(key("LabelsMinSepar"), 10);
    io.Font(key("Labels"), a.LabelsFont);
    io.Gradient(key("Labels"), a.LabelsFont.Gradient);
    io.Shadow(key("Labels"), a.LabelsFont.Shadow);
    io.Pen(key("LabelsOutLine"), a.LabelsFont.OutLine, false);
    // The labels of a state band: read back only for an axis with the two-state mark.
    if (io.Writing() || a.IsStateBand) {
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
    io.Pen(key("Grid"), a.Grid, io.Section() != QLatin1String("RightAxis"));
    io.Pen(key("Ticks"), a.Ticks, true);
    io.FixedPen(key("TicksInner"), false);
    io.Int(key("TicksLength"), a.TickLength, 4);
    io.Int(key("TicksInnerLength"), a.TickInnerLength, 0);
    io.FixedBool(key("TicksAtLabelsOnly"), true);
    if (io.Writing())
        io.WriteOnlyFloat(key("GridZ"), 0);
    io.FixedBool(key("GridCentered"), false);
    io.Pen(key("MinorTicks"), a.MinorTicks, false);
    io.Pen(key("MinorGrid"), a.MinorGrid, false);
    io.FixedInt(key("MinorTicksLength"), 2);
    io.Int(key("MinorTicksCount"), a.MinorTickCount, 4);
    if (ctx.Kind == 1) {
        io.WriteOnlyFloat(key("PosAxis"), 0);
        io.FixedInt(key("PositionUnits"), 0);
    }
    io.WriteOnlyFloat(key("StartPosition"), a.StartPosition);
    io.WriteOnlyFloat(key("EndPosition"), a.EndPosition);
    io.WriteOnlyInt(key("IStartPos"), 0);
    io.WriteOnlyInt(key("IEndPos"), 0);
}

void SeriesSectionIo(ChartSectionIo &io, SeriesLook &s, const ChartSectionContext &ctx)
{
    bool active = s.Active;
    io.Bool(key("Active"), active, true);
    if (!ctx.ApplyingTemplate)
        s.Active = active;
    io.Color(key("Color"), s.Color, clBlack);
    io.Int(key("Width"), s.LinePen.Width, 1);
    io.Int(key("Style"), s.LinePen.Style, 0);
    io.Int(key("EndStyle"), s.LinePen.EndStyle, 0);
    io.Bool(key("DrawAll"), s.DrawAllPoints, true);
    io.Bool(key("InvertedStairs"), s.InvertedStairs, false);
    io.Bool(key("ShowInLegend"), s.ShowInLegend, true);
    io.FixedInt(key("Cursor"), 0);
    io.FixedInt(key("Depth"), 0);
    io.WriteOnlyStr(key("ValueFormat"), s.ValueFormat);
    io.WriteOnlyStr(key("PercentFormat"), QStringLiteral("##0,## %"));
    int horiz = horizAxisToFile(s.HorizAxis), vert = vertAxisToFile(s.VertAxis);
    io.Int(key("HorizAxis"), horiz, 1);
    io.Int(key("VertAxis"), vert, 0);
    if (!io.Writing() && !ctx.ApplyingTemplate) {
        s.HorizAxis = horizAxisFromFile(horiz, s.HorizAxis);
        s.VertAxis = vertAxisFromFile(vert, s.VertAxis);
    }
    MarksLook &m = s.Marks;
    io.Bool(key("MarksVisible"), m.Visible, false);
    io.Int(key("MarksStyle"), m.Style, 0);
    io.Int(key("MarksDrawEvery"), m.DrawEvery, 1);
    io.FixedInt(key("MarksAngle"), 0);
    io.Bool(key("MarksClipped"), m.Clip, false);
    io.FixedBool(key("MarksMultiLine"), false);
    io.Pen(key("MarksArrows"), m.Arrow, true);
    io.Int(key("MarksArrowLength"), m.ArrowLength, 8);
    io.FixedInt(key("MarksArrowDistance"), 0);
    io.FixedInt(key("MarksArrowHead"), 0);
    io.FixedInt(key("MarksArrowHeadSize"), 8);
    io.FixedBool(key("MarksSymbolVisible"), false);
    io.FixedInt(key("MarksSymbolBevel"), 0);
    io.FixedInt(key("MarksSymbolBevelSize"), 2);
    io.FixedInt(key("MarksSymbolRoundFrame"), 0);
    io.FixedBool(key("MarksSymbolTransparent"), false);
    io.FixedInt(key("MarksSymbolTransparency"), 0);
    io.FixedPen(key("MarksSymbolFrame"), true);
    io.FixedGradient(key("MarksSymbol"));
    io.FixedShadow(key("MarksSymbol"));
    io.Color(key("MarksColor"), m.Color, 16777160);
    io.FixedInt(key("MarksBevel"), 0);
    io.FixedInt(key("MarksBevelSize"), 2);
    io.FixedInt(key("MarksRoundFrame"), 0);
    io.Bool(key("MarksTransparent"), m.Transparent, false);
    io.FixedInt(key("MarksTransparency"), 0);
    io.Font(key("MarksText"), m.Font);
    io.Gradient(key("MarksText"), m.Font.Gradient);
    io.Shadow(key("MarksText"), m.Font.Shadow);
    io.Pen(key("MarksTextOutLine"), m.Font.OutLine, false);
    io.Int(key("MarksTextInterCharSpace"), m.Font.InterCharSize, 0);
    io.FixedBool(key("MarksTextOutLineGradient"), false);
    io.FixedGradient(key("Marks"));
    io.FixedShadow(key("Marks"));
}

void AnnotationSectionIo(ChartSectionIo &io, AnnotationLook &a)
{
    TextLinesIo(io, a.Text);
    io.Int(key("SerieIndex"), a.SerIdx, 0);
    io.Int(key("XDist"), a.XDist, 0);
    io.Int(key("YDist"), a.YDist, 0);
    io.Float(key("Xposition"), a.XVal, 0);
    io.Float(key("Yposition"), a.YVal, 0);
    io.WriteOnlyBool(key("ArrowVisible"), a.CalloutArrow.Visible);
    io.Float(key("PointerXposition"), a.PXVal, 0);
    io.Float(key("PointerYposition"), a.PYVal, 0);
    io.Int(key("PositionStatus"), a.PositionStatus, 1);
    io.Int(key("TextAlignment"), a.Alignment, 0);
    io.Bool(key("PointerVisible"), a.CalloutVisible, false);
    io.Int(key("PointerStyle"), a.CalloutStyle, 0);
    io.Int(key("PointerWidth"), a.CalloutSize, 4);
    io.WriteOnlyInt(key("PointerHeight"), a.CalloutSize);
    io.Color(key("PointerColor"), a.CalloutColor, clBlack);
    io.Pen(key("Line"), a.CalloutArrow, false);
    io.Int(key("ArrowStyle"), a.CalloutArrowHead, 0);
    io.Gradient(key("Pointer"), a.CalloutGradient);
    io.Pen(key("PointerBorder"), a.CalloutBorder, true);
    io.Color(key("Color"), a.Color, clWhite);
    io.Int(key("Bevel"), a.Bevel, 0);
    io.Int(key("BevelSize"), a.BevelSize, 2);
    io.Int(key("RoundFrame"), a.RoundFrame, 0);
    io.Int(key("Transparency"), a.Transparency, 0);
    io.Bool(key("Transparent"), a.Transparent, false);
    io.Pen(key("Frame"), a.Frame, true);
    io.Int(key("TextInterCharSpace"), a.Font.InterCharSize, 0);
    io.FixedBool(key("TextOutLine"), false);
    io.Font(key("Text"), a.Font);
    io.Pen(key("TextOutLine"), a.Font.OutLine, false);
    io.Gradient(key("Text"), a.Font.Gradient);
    io.Shadow(key("Text"), a.Font.Shadow);
    io.Gradient(QString(), a.Gradient);
    io.Shadow(QString(), a.Shadow);
    if (!io.Writing()) {
        a.CustomPosition = true;
        a.XYLoaded = true;
    }
}
