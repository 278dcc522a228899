#pragma once
// The pages of the element editor, one per editor kind (see EditChartElement.h), in a page
// container. Showing a page moves its panel into the host window's panel and fills it from the
// chart element; most controls then change the element at once and redraw the chart, the
// title text and the axis ranges wait for "OK" (Apply).
#include "graph/chart/ChartSelection.h"
#include "graph/chart/ChartLook.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class TChartModel;
class TChartView;
class TColorButton;
class TWizard;

class TfLightGraphPropEditorSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int PageCount = 16;
    enum Kind {
        kTitle = 0, kBevel, kBackImage, kMargins, kAxisTitle, kAxisLabels, kAxisTicks, kAxisMinor,
        kAxisPosition, kYRange, kXRange, kMarksStyle, kMarksArrow, kMarksFormat, kMarksText, kSeriesPen,
    };

    explicit TfLightGraphPropEditorSettings(QObject *owner);
    ~TfLightGraphPropEditorSettings() override;

    // The host panel, the chart and what is selected on it.
    void Init(QWidget *hostPanel, TChartView *chart, const TChartSelection &selection);
    // Whether the selection holds what the page edits (an axis, a series).
    bool CanShow(int kind) const;
    // Activates page kind, fills it and moves its panel into the host panel.
    void ShowPage(int kind);
    // "OK" on the shown page: checks and applies what waits for it. False (after telling the
    // user) when a value is refused.
    bool Apply();
    // Runs the pen dialog on the selected series' line; true when it changed the pen.
    bool EditSeriesPen(QWidget *parent);

    TWizard *Wizard() const { return m_wizard; }
    QWidget *Panel(int kind) const;
    // Whether a page changed the chart since Init.
    bool Changed() const { return m_changed; }

    // The angle buttons: a quarter turn up or down, kept within 0..360.
    static int AngleUp(int angle);
    static int AngleDown(int angle);

private:
    void BuildGeneralPages();
    void BuildAxisPages();
    void BuildRangePages();
    void BuildMarksPages();
    QWidget *BuildTitlePage();
    QWidget *BuildBevelPage();
    QWidget *BuildImagePage();
    QWidget *BuildMarginsPage();
    QWidget *BuildAxisTitlePage();
    QWidget *BuildAxisLabelsPage();
    QWidget *BuildAxisTicksPage();
    QWidget *BuildAxisMinorPage();
    QWidget *BuildAxisPositionPage();
    QWidget *BuildYRangePage();
    QWidget *BuildXRangePage();
    QWidget *BuildMarksStylePage();
    QWidget *BuildMarksArrowPage();
    QWidget *BuildMarksFormatPage();
    QWidget *BuildMarksTextPage();
    void Fill(int kind);
    void FillGeneral(int kind);
    void FillAxis(int kind);
    void FillMarks(int kind);
    void FillRange(int kind);
    void SetMarginUnits(int units);
    void BrowseOrClearImage();
    void SetImageStyle(int style);
    bool ApplyRange();
    void ShownRange(int axis, double &lo, double &hi) const;

    // The edited elements; nullptr when the selection has none.
    TitleLook *Title() const;
    AxisLook *Axis() const;
    MarksLook *Marks() const;
    // After a live change: the chart redraws.
    void Touched();
    // Connects a control's change to an edit of the element, ignored while the page fills.
    void OnInt(QSpinBox *spin, std::function<void(int)> apply);
    void OnIndex(QComboBox *combo, std::function<void(int)> apply);
    void OnCheck(QCheckBox *box, std::function<void(bool)> apply);
    void OnClick(QAbstractButton *button, std::function<bool()> edit);
    QSpinBox *Spin(QWidget *parent, const char *name, int lo, int hi);
    QPushButton *Button(QWidget *parent, const char *name, const QString &text);
    QCheckBox *Check(QWidget *parent, const char *name, const QString &text);
    QComboBox *Combo(QWidget *parent, const char *name, const QStringList &items);

    TWizard *m_wizard = nullptr;
    // Guarded: a panel lent to the host window goes with it when the host is released first.
    std::array<QPointer<QWidget>, PageCount> m_panels{};
    QWidget *m_host = nullptr;
    TChartView *m_chart = nullptr;
    TChartModel *m_model = nullptr;
    TChartSelection m_selection;
    int m_kind = -1;
    bool m_filling = false;
    bool m_changed = false;

public:
    // The controls, by page (named like their objects, for the window's own tests).
    QPlainTextEdit *memoTitle = nullptr;
    QCheckBox *cbAdjustFrame = nullptr;
    QComboBox *cbBevelInner = nullptr, *cbBevelOuter = nullptr;
    QSpinBox *seBevelWidth = nullptr;
    QPushButton *btnImage = nullptr;
    std::array<QRadioButton *, 4> rbImageStyle{};
    QSpinBox *seImageLeft = nullptr, *seImageTop = nullptr;
    QGroupBox *gbMargins = nullptr;
    QSpinBox *seMarginTop = nullptr, *seMarginBottom = nullptr, *seMarginLeft = nullptr, *seMarginRight = nullptr;
    QComboBox *cbMarginUnits = nullptr;
    QLineEdit *edAxisTitle = nullptr;
    QSpinBox *seTitleAngle = nullptr, *seTitleSize = nullptr;
    QPushButton *btnTitleAngleUp = nullptr, *btnTitleAngleDown = nullptr, *btnTitleFont = nullptr;
    QCheckBox *cbTitleVisible = nullptr;
    QCheckBox *cbLabelsVisible = nullptr, *cbLabelsRoundFirst = nullptr, *cbLabelsAlternate = nullptr;
    QSpinBox *seLabelsAngle = nullptr, *seLabelsSize = nullptr;
    QPushButton *btnLabelsAngleUp = nullptr, *btnLabelsAngleDown = nullptr, *btnLabelsFont = nullptr;
    QComboBox *cbLabelsStyle = nullptr;
    QCheckBox *cbGridCentered = nullptr;
    QSpinBox *seTicksLength = nullptr, *seInnerLength = nullptr;
    QPushButton *btnAxisPen = nullptr, *btnGridPen = nullptr, *btnTicksPen = nullptr, *btnInnerPen = nullptr;
    QSpinBox *seMinorLength = nullptr, *seMinorCount = nullptr;
    QPushButton *btnMinorTicksPen = nullptr, *btnMinorGridPen = nullptr;
    QDoubleSpinBox *seStartPosition = nullptr, *seEndPosition = nullptr;
    QDoubleSpinBox *seAxisMin = nullptr, *seAxisMax = nullptr;
    QDateEdit *deMinDate = nullptr, *deMaxDate = nullptr;
    QTimeEdit *teMinTime = nullptr, *teMaxTime = nullptr;
    QSpinBox *seDrawEvery = nullptr, *seMarksAngle = nullptr;
    QPushButton *btnMarksAngleUp = nullptr, *btnMarksAngleDown = nullptr;
    QCheckBox *cbMarksVisible = nullptr;
    QPushButton *btnArrowPen = nullptr;
    QComboBox *cbArrowHead = nullptr;
    QSpinBox *seArrowLength = nullptr, *seArrowDistance = nullptr, *seArrowHeadSize = nullptr;
    TColorButton *btnMarksColor = nullptr;
    QCheckBox *cbMarksTransparent = nullptr, *cbMarksRoundFrame = nullptr;
    QPushButton *btnMarksFrame = nullptr;
    QSpinBox *seMarksTransparency = nullptr, *seMarksBevelSize = nullptr;
    QComboBox *cbMarksBevel = nullptr;
    QPushButton *btnMarksFont = nullptr, *btnMarksOutline = nullptr, *btnMarksGradient = nullptr,
                *btnMarksShadow = nullptr;
    TColorButton *btnMarksFontColor = nullptr;
    QSpinBox *seInterChar = nullptr;
};
