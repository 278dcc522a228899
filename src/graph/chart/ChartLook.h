#pragma once
// The look of every chart element, as plain values. These structs are what the graph keeps and
// edits; the chart view only renders them. Values stay in the encodings of the stored chart
// settings (colours as BGR integers, pen styles and enumerations as their stored ordinals,
// dates as TDateTime days), so whatever the view cannot draw still round-trips unchanged.
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// A colour as the settings files hold it: red in the low byte, then green, then blue.
using TColor = std::int32_t;

constexpr TColor RGBToColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
constexpr int ColorRed(TColor c) { return c & 0xFF; }
constexpr int ColorGreen(TColor c) { return (c >> 8) & 0xFF; }
constexpr int ColorBlue(TColor c) { return (c >> 16) & 0xFF; }

inline constexpr TColor clBlack = RGBToColor(0, 0, 0);
inline constexpr TColor clWhite = RGBToColor(255, 255, 255);
inline constexpr TColor clGray = RGBToColor(128, 128, 128);
inline constexpr TColor clSilver = RGBToColor(192, 192, 192);

// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear, 6 inside frame,
// and 9 for small dots.
struct ChartPen {
    bool Visible = true;
    TColor Color = clBlack;
    int Width = 1;
    int Style = 0;
    int EndStyle = 0;
    bool operator==(const ChartPen &) const = default;
};

struct ChartGradient {
    bool Visible = false;
    TColor StartColor = clWhite;
    TColor MidColor = clWhite;
    TColor EndColor = clSilver;
    int Direction = 0;
    int Balance = 50;
    bool operator==(const ChartGradient &) const = default;
};

struct ChartShadow {
    bool Visible = false;
    TColor Color = clGray;
    int HorizSize = 3;
    int VertSize = 3;
    int Transparency = 0;
    bool Smooth = true;
    bool operator==(const ChartShadow &) const = default;
};

struct ChartFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 8;
    TColor Color = clBlack;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int InterCharSize = 0;
    ChartPen OutLine{false};
    ChartGradient Gradient;
    ChartShadow Shadow;
    bool operator==(const ChartFont &) const = default;
};

// Title, subtitle, foot and subfoot.
struct TitleLook {
    bool Visible = true;
    QStringList Text;
    int Alignment = 2;  // 0 left, 1 right, 2 centre
    bool AdjustFrame = true;
    TColor Color = clWhite;
    int Bevel = 0;
    int BevelSize = 2;
    int RoundFrame = 0;
    bool Transparent = true;
    int Transparency = 0;
    ChartPen Frame{false};
    ChartFont Font;
    ChartGradient Gradient;
    ChartShadow Shadow;
    bool CustomPosition = false;
    int Left = 0;
    int Top = 0;
    bool operator==(const TitleLook &) const = default;
};

struct PanelLook {
    TColor Color = clWhite;
    int BackImageKind = 0;  // 0 none, 1 BMP, 2 JPEG, 3 PNG, 4 GIF
    QString BackImagePath;
    bool ImageInside = false;
    bool ImageTransparent = false;
    int ImageStyle = 0;
    int ImageLeft = 0;
    int ImageTop = 0;
    int BevelInner = 0;
    int BevelOuter = 0;
    int BevelWidth = 1;
    int BorderSepar = 0;
    int RoundBorder = 0;
    ChartPen Border{false};
    ChartGradient Gradient;
    ChartShadow Shadow;
    int MarginLeft = 3;
    int MarginTop = 4;
    int MarginRight = 3;
    int MarginBottom = 4;
    int MarginUnits = 0;  // 0 percent, 1 pixels
    TColor BackWallColor = clWhite;  // plot area
    ChartPen Frame{false};  // the line around the plot area
    bool operator==(const PanelLook &) const = default;
};

// Mouse zoom settings. Direction: 0 horizontal, 1 vertical, 2 both.
struct ZoomLook {
    bool Allow = false;
    bool Animated = false;
    int Steps = 8;
    int Direction = 2;
    int MinPixels = 16;
    ChartPen Pen{true, clGray, 1, 0, 0};
    bool operator==(const ZoomLook &) const = default;
};

struct LegendLook {
    bool Visible = false;
    bool Inverted = false;
    bool FontSeriesColor = false;
    int VerticalSpacing = 0;
    int LegendStyle = 1;  // 0 automatic, 1 series, 2 values, 3 last values
    int TextStyle = 0;
    bool CheckBoxes = false;
    int CheckBoxesStyle = 0;
    ChartPen DivLines{false};
    ChartFont Font;
    TColor Color = clWhite;
    bool Transparent = false;
    int Transparency = 0;
    ChartPen Frame;
    ChartGradient Gradient;
    ChartShadow Shadow{false, clBlack, 0, 0, 0, true};
    int Alignment = 1;  // 0 left, 1 right, 2 top, 3 bottom
    bool ResizeChart = true;
    bool CustomPosition = false;
    int Left = 0;
    int Top = 0;
    bool SymbolsContinuous = false;
    int SymbolWidth = 20;
    int SymbolsPosition = 0;  // 0 symbols left of the texts, 1 right of them
    int Width = 0;            // a size given with the mouse; 0: as its rows need
    int Height = 0;
    int TopOffset = 0;        // left or right legend: percent of the plot height below its top
    bool operator==(const LegendLook &) const = default;
};

// A fixed label of an axis (the state texts of a band).
struct AxisItemLook {
    double Value = 0;
    QString Text;
    bool Visible = true;
    ChartFont Font;
    bool operator==(const AxisItemLook &) const = default;
};

// One axis: the four standard axes and the custom ones (state bands among them). Minimum and
// Maximum are the axis' own range; while Automatic they follow the data. Start and end
// positions are percentages of the plot length (from the top for vertical axes).
struct AxisLook {
    bool Horizontal = false;
    bool OtherSide = false;  // right or top
    bool Visible = true;
    bool Inverted = false;
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    double Minimum = 0;
    double Maximum = 0;
    double Increment = 0;
    bool Logarithmic = false;
    double LogarithmicBase = 10;
    QString TitleText;
    int TitleAngle = 0;
    ChartFont TitleFont;
    bool LabelsVisible = true;
    ChartFont LabelsFont;
    QString LabelsFormat = QStringLiteral("#0.###");  // value or date-time format
    bool DateTime = false;
    bool LabelsMultiLine = false;
    int LabelsAngle = 0;
    ChartPen AxisPen{true, clBlack, 2, 0, 0};
    ChartPen Grid{true, clGray, 1, 2, 0};
    ChartPen Ticks{true, clGray, 1, 0, 0};
    ChartPen MinorTicks{true, clGray, 1, 0, 0};
    ChartPen MinorGrid{false, clGray, 1, 2, 0};
    int TickLength = 4;
    int TickInnerLength = 0;
    int MinorTickCount = 3;
    double StartPosition = 0;
    double EndPosition = 100;
    int MinimumOffset = 10;  // pixels of padding while automatic
    int MaximumOffset = 10;
    bool IsStateBand = false;
    std::vector<AxisItemLook> Items;
    bool TitleVisible = true;
    bool LabelsRoundFirst = true;   // false: the first label at the axis' minimum itself
    bool LabelsAlternate = false;   // labels in two alternating rows
    int LabelsStyle = 0;  // 0 auto, 1 none, 2 value, 3 mark, 4 text
    bool GridCentered = false;      // grid lines between the labels
    ChartPen TicksInner{false, clBlack, 1, 0, 0};
    int MinorTickLength = 2;
    bool operator==(const AxisLook &) const = default;
};

struct MarksLook {
    bool Visible = false;
    int Style = 0;
    int DrawEvery = 1;
    bool Clip = false;
    ChartFont Font;
    TColor Color = RGBToColor(255, 255, 225);
    bool Transparent = false;
    ChartPen Frame;
    ChartPen Arrow{true, clWhite, 1, 0, 0};
    int ArrowLength = 8;
    bool MultiLine = false;
    ChartGradient Gradient{false, clWhite, clWhite, RGBToColor(255, 255, 0), 0, 50};
    ChartShadow Shadow{false, clSilver, 0, 0, 0, true};
    int Angle = 0;
    int ArrowHead = 0;  // 0 none, 1 line, 2 solid
    int ArrowHeadSize = 8;
    int ArrowDistance = 0;
    int Transparency = 0;
    bool RoundFrame = false;
    int Bevel = 0;  // 0 none, 1 lowered, 2 raised
    int BevelSize = 2;
    bool operator==(const MarksLook &) const = default;
};

// Axis references of a series: indexes into TChartModel::Axes.
struct SeriesLook {
    QString Title;
    bool Active = true;
    TColor Color = clBlack;
    ChartPen LinePen{true, clBlack, 1, 0, 0};
    bool DrawAllPoints = false;  // false: thinned to the pixels (adaptive sampling)
    bool Stairs = false;
    bool InvertedStairs = false;
    bool ShowInLegend = true;
    QString Identifier;
    QString ValueFormat = QStringLiteral("#,##0.###");
    int VertAxis = 0;
    int HorizAxis = 2;
    bool ClipToAxes = false;     // drawn only inside the span of its own axes (bands)
    double StubLength = 0;       // days; length of the mark of a lone segment start
    bool ColorEachPoint = false; // each segment in the next colour of the series palette
    MarksLook Marks;
    bool operator==(const SeriesLook &) const = default;
};

// Callout annotation (a note on the chart): a text box and its callout (arrow and pointer).
// Box and callout positions are pixels of the chart; XVal/YVal and PXVal/PYVal are data
// coordinates (time in TDateTime days, value) of the box's top-left corner and of the point
// the callout points at.
struct AnnotationLook {
    int ID = 0;
    int SerIdx = -1;
    bool XYLoaded = false;
    int PositionStatus = 0;  // TPositionStatus ordinal: 0 attached, 1 free, 2 local
    double XVal = 0;
    double YVal = 0;
    double PXVal = 0;
    double PYVal = 0;
    int XDist = 0;
    int YDist = 0;
    QStringList Text;
    int Alignment = 2;
    bool Active = true;
    bool CustomPosition = false;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int BoxWidth = 0;   // a size given with the mouse; 0: as the text needs
    int BoxHeight = 0;
    ChartFont Font;
    TColor Color = RGBToColor(255, 255, 225);
    bool Transparent = false;
    int Transparency = 0;  // percent
    int Bevel = 0;
    int BevelSize = 2;
    int RoundFrame = 0;    // shape style: 0 rectangle, 1 rounded
    ChartPen Frame;
    ChartGradient Gradient{false, clWhite, clWhite, RGBToColor(255, 255, 0), 0, 50};
    ChartShadow Shadow;
    bool CalloutVisible = true;  // the pointer at the callout point
    int CalloutStyle = 0;        // 0 rectangle, 1 circle, ...
    int CalloutSize = 3;
    TColor CalloutColor = clBlack;
    ChartGradient CalloutGradient{false, clWhite, clWhite, RGBToColor(255, 255, 0), 0, 50};
    ChartPen CalloutBorder;
    ChartPen CalloutArrow;  // Visible: the arrow is shown
    int CalloutArrowHead = 0;
    int CalloutArrowHeadSize = 8;
    int CalloutX = 0;  // the callout point in chart pixels
    int CalloutY = 0;
    const void *DBObject = nullptr;  // the sample whose note this is (database view); not owned
    bool isDBNote() const { return DBObject != nullptr; }
    bool operator==(const AnnotationLook &) const = default;
};

// A horizontal or vertical limit line at a value of one axis.
struct ColorLineLook {
    bool Active = false;
    int Axis = 0;
    double Value = 0;
    ChartPen Pen{true, RGBToColor(255, 0, 0), 1, 0, 0};
    bool AllowDrag = false;
    int Tag = 0;  // right-axis lines: 1 while a template wants them shown
    bool operator==(const ColorLineLook &) const = default;
};
