/*
 * Builds the context menus for the legend, titles, background, axes and series of a chart and
 * carries out what is picked there. The menus are made once with the form; just before one opens,
 * Prepare copies the present look into its ticks, swatches and enabled states. A picked item finds
 * its target through the form's selection or a kept reference to the legend or panel look, edits
 * that look in place, and Changed then refreshes chart and inspector. Items are found again by
 * object name, so names used when building and when preparing must agree. Free functions beside
 * the class settle double clicks and copy series looks.
 */
#include "graph/window/ChartElementMenus.h"

#include "graph/chart/ChartView.h"
#include "graph/window/ChartInspector.h"
#include "graph/window/ChartLookDialogs.h"
#include "graph/window/uLightGraph.h"
#include "platform/ResourceStrings.h"

#include <QActionGroup>
#include <QMenu>

namespace {

// Makes one menu item and ties it to its handler. The handler gets the action itself, so a tick
// item can read its new state from isChecked.
QAction *addItem(QMenu *menu, const QString &name, const QString &text, int kind, bool checkable,
                 std::function<void(QAction *)> handler)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    a->setCheckable(checkable);
    SetRowKind(a, kind);
    // Qt emits triggered for a user's pick but not for setChecked, so the Prepare methods can set
    // ticks without running handlers. Qt has already flipped a checkable action when this fires.
    // With the action as context, the connection and the captured handler go away together with
    // it.
    QObject::connect(a, &QAction::triggered, a, [a, handler] { handler(a); });
    return a;
}

// The plain name goes to the action that opens the submenu, because Item compares action names;
// the QMenu gets the same name with "Menu" added, such as LegendPosition and LegendPositionMenu.
QMenu *addSubMenu(QMenu *menu, const QString &name, const QString &text)
{
    QMenu *sub = menu->addMenu(text);
    sub->setObjectName(name + QStringLiteral("Menu"));
    sub->menuAction()->setObjectName(name);
    return sub;
}

// Shows a colour on an item twice: as its icon, and as an integer in the "Tag" property. Pen, font
// and gradient items hold a text in that same property, so a reader of it has to go by the kind of
// item.
void setSwatch(QAction *a, TColor c)
{
    a->setIcon(QIcon(ColorSwatch(c)));
    a->setProperty("Tag", int(c));
}

// An item the window keeps in its menu but never offers: hidden, disabled, and so no row of
// the inspector either. What it would set is still drawn where a stored look brings it.
void notOffered(QAction *a)
{
    a->setVisible(false);
    a->setEnabled(false);
}

// Sets a tick by item name, also inside submenus; a name that is not found is passed over
// silently. For items in an exclusive QActionGroup it is enough to pass true for the chosen one,
// since the group clears the others.
void setChecked(QMenu *menu, const char *name, bool on)
{
    if (QAction *a = TChartElementMenus::Item(menu, QString::fromLatin1(name)))
        a->setChecked(on);
}

} // namespace

// Chooses what a double click does for the current selection. An annotation is recognised by its
// index together with Part None, so it has to be tested before the switch, where None means the
// bare chart and leads to the colour choice. Parts without a case of their own, the legend for
// one, give None.
TDblClickAction DblClickActionFor(const TChartSelection &s, TGraphDisplayMode mode)
{
    if (s.Part == TChartPart::None && s.Annotation >= 0)
        return TDblClickAction::AnnotationText;
    switch (s.Part) {
    case TChartPart::None:
    case TChartPart::Background: return TDblClickAction::ChartColor;
    case TChartPart::Axis: return AxisRangeEditable(s.Axis, mode) ? TDblClickAction::AxisRange : TDblClickAction::None;
    case TChartPart::Series: return TDblClickAction::SeriesColor;
    case TChartPart::Title: return TDblClickAction::TitleEditor;
    default: return TDblClickAction::None;
    }
}

// False for just one pairing, the bottom axis in online mode. In that mode the other axes remain
// editable, and in other modes the bottom axis does too. The double click and the "Range" item
// both ask here, so they cannot disagree.
bool AxisRangeEditable(int axis, TGraphDisplayMode mode) { return !(mode == gdmOnline && axis == axBottom); }

// Gives the other series the line width, line style, end style and complete marks settings of
// series "from". Colours, legend visibility and colouring by point stay as they are, so the series
// can still be told apart. An index outside the series list changes nothing and does not touch the
// chart.
void ApplySeriesLookToAll(TChartModel &chart, int from)
{
    if (from < 0 || from >= chart.SeriesCount())
        return;
    const SeriesLook src = chart.Series(from).Look;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        if (i == from)
            continue;
        SeriesLook &l = chart.Series(i).Look;
        l.LinePen.Width = src.LinePen.Width;
        l.LinePen.Style = src.LinePen.Style;
        l.LinePen.EndStyle = src.LinePen.EndStyle;
        l.Marks = src.Marks;
    }
    chart.Touch();
}

// The menus must be built before the loop below, which reads their pointers to connect them. Each
// menu is then brought up to date whenever it is about to show, so a change made elsewhere needs
// no call into the menus.
TChartElementMenus::TChartElementMenus(TfGraphForm &form) : QObject(&form), m_form(form)
{
    BuildLegend();
    BuildTitle();
    BuildPanel();
    BuildAxis();
    BuildSeries();
    for (QMenu *m : {PopupLegend, PopupMenuAxis, PopupMenuSeries, PopupMenuTitle, PopupMenuPanel})
        connect(m, &QMenu::aboutToShow, this, [this, m] { Prepare(m); });
}

// The top level menus are created without a parent, so nothing else in Qt's object tree deletes
// them. Their submenus and actions are children and go with them.
TChartElementMenus::~TChartElementMenus()
{
    for (QMenu *m : {PopupLegend, PopupMenuAxis, PopupMenuSeries, PopupMenuTitle, PopupMenuPanel})
        delete m;
}

// Searches depth first and returns the first action with the name, or null. An action without a
// submenu passes a null menu to the recursive call, which the first test ends. Names therefore
// have to be unique within one top level menu, submenus included.
QAction *TChartElementMenus::Item(const QMenu *menu, const QString &name)
{
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name)
            return a;
        if (QAction *sub = Item(a->menu(), name))
            return sub;
    }
    return nullptr;
}

// Picks the menu for a selected part; the four title parts share one menu, as do a series and its
// marks. An annotation gives null, meaning there is no menu here for it. Without an annotation,
// None falls to the background menu, as do parts not listed.
QMenu *TChartElementMenus::MenuFor(const TChartSelection &s) const
{
    switch (s.Part) {
    case TChartPart::Legend: return PopupLegend;
    case TChartPart::Axis: return PopupMenuAxis;
    case TChartPart::Series:
    case TChartPart::SeriesMarks: return PopupMenuSeries;
    case TChartPart::Title:
    case TChartPart::SubTitle:
    case TChartPart::Foot:
    case TChartPart::SubFoot: return PopupMenuTitle;
    case TChartPart::None: return s.Annotation >= 0 ? nullptr : PopupMenuPanel;
    default: return PopupMenuPanel;
    }
}

// The common last step after a look has been edited. The model is touched before the two
// refreshes, so that they run on a chart already known to have changed. Passing false still
// redraws but does not mark the document as modified from here.
void TChartElementMenus::Changed(bool modified)
{
    m_form.Chart().Touch();
    if (modified)
        m_form.MarkModified(true);
    m_form.RefreshChart();
    m_form.RefreshInspector();
}

// Resolves the selection to one of the four title looks, or null when something else is selected.
// It is asked anew at each pick, because the one title menu serves whichever title is selected at
// that moment.
TitleLook *TChartElementMenus::SelectedTitle()
{
    TChartModel &m = m_form.Chart();
    switch (m_form.Selection.Part) {
    case TChartPart::Title: return &m.Title;
    case TChartPart::SubTitle: return &m.SubTitle;
    case TChartPart::Foot: return &m.Foot;
    case TChartPart::SubFoot: return &m.SubFoot;
    default: return nullptr;
    }
}

// Null unless an axis is selected and its index lies within the chart's axes. The part is tested
// as well as the index, so an index left beside another kind of selection is not taken for an
// axis.
AxisLook *TChartElementMenus::SelectedAxis()
{
    const int a = m_form.Selection.Axis;
    if (m_form.Selection.Part != TChartPart::Axis || a < 0 || a >= int(m_form.Chart().Axes.size()))
        return nullptr;
    return &m_form.Chart().Axis(a);
}

// Tests the index alone and not the selected part, so it works both for a series and for its
// marks, which open the same menu.
TChartSeries *TChartElementMenus::SelectedSeries()
{
    const int s = m_form.Selection.Series;
    if (s < 0 || s >= m_form.Chart().SeriesCount())
        return nullptr;
    return &m_form.Chart().Series(s);
}

// Items on state bands carry fonts of their own, so a new label font does not reach them by
// itself. This writes it into every item of the axes from axFirstCustom on that are state bands;
// other custom axes are skipped.
void TChartElementMenus::FontToBandItems(const ChartFont &font)
{
    TChartModel &m = m_form.Chart();
    for (int i = axFirstCustom; i < int(m.Axes.size()); ++i)
        if (m.Axis(i).IsStateBand)
            for (AxisItemLook &item : m.Axis(i).Items)
                item.Font = font;
}

// ---- legend --------------------------------------------------------------------------------

void TChartElementMenus::BuildLegend()
{
    // The handlers below keep the reference L for as long as the menu exists. The chart's Legend
    // may change its contents but must stay the same object in memory.
    PopupLegend = new QMenu;
    PopupLegend->setObjectName(QStringLiteral("PopupLegend"));
    QMenu *m = PopupLegend;
    LegendLook &L = m_form.Chart().Legend;
    // Makes a handler for one yes/no field, named by a pointer to member. The new value is the
    // item's tick, so the field and the tick cannot drift apart on a pick.
    auto toggle = [this](bool LegendLook::*field) {
        return [this, field](QAction *a) {
            m_form.Chart().Legend.*field = a->isChecked();
            Changed();
        };
    };
    addItem(m, "LegendVisible", tr("&Visible"), irTick, true, toggle(&LegendLook::Visible));
    // The dialog receives the pen itself to edit, and its result tells whether there is a change
    // to show. The other pen, font, colour and gradient items follow the same pattern.
    addItem(m, "LegendDividingLines", tr("&Dividing lines"), irPen, false, [this, &L](QAction *) {
        if (TChartLookDialogs::EditPen(&m_form, L.DivLines))
            Changed();
    });
    addItem(m, "LegendInverted", tr("&Inverted"), irTick, true, toggle(&LegendLook::Inverted));
    addItem(m, "LegendSeriesColor", tr("S&eries Color"), irTick, true, toggle(&LegendLook::FontSeriesColor));
    QMenu *pos = addSubMenu(m, QStringLiteral("LegendPosition"), tr("&Position"));
    auto *group = new QActionGroup(pos);
    // The numbers are the stored alignment values and the order is that of the menu, so the two
    // differ: Right comes first but is 1, Left comes second and is 0. The texts below must keep
    // the order of this table, as both are read with the same index.
    const std::pair<const char *, int> places[] = {{"LegendRight", 1}, {"LegendLeft", 0}, {"LegendTop", 2}, {"LegendBottom", 3}};
    const QString placeTexts[] = {tr("&Right"), tr("Left"), tr("&Top"), tr("&Bottom")};
    for (int i = 0; i < 4; ++i) {
        const int alignment = places[i].second;
        QAction *a = addItem(pos, QString::fromLatin1(places[i].first), placeTexts[i], irButton, true,
                             [this, &L, alignment](QAction *) {
                                 // Choosing a side also gives up a position of the legend's own,
                                 // such as one left by dragging. The top offset goes with the
                                 // side: Right (1) sets 10, while Bottom (3) meets alignment >= 2
                                 // and sets 0.
                                 L.Alignment = alignment;
                                 L.TopOffset = alignment >= 2 ? 0 : 10;
                                 L.CustomPosition = false;
                                 Changed();
                             });
        group->addAction(a);
    }
    QMenu *symbols = addSubMenu(m, QStringLiteral("LegendSymbols"), tr("Sy&mbols"));
    auto *sides = new QActionGroup(symbols);
    const std::pair<const char *, int> symbolSides[] = {{"LegendSymbolsLeft", 0}, {"LegendSymbolsRight", 1}};
    const QString sideTexts[] = {tr("&Left"), tr("&Right")};
    for (int i = 0; i < 2; ++i) {
        const int side = symbolSides[i].second;
        sides->addAction(addItem(symbols, QString::fromLatin1(symbolSides[i].first), sideTexts[i], irButton, true,
                                 [this, &L, side](QAction *) {
                                     L.SymbolsPosition = side;
                                     Changed();
                                 }));
    }
    symbols->addSeparator();
    addItem(symbols, "LegendSymbolsContinous", tr("&Continous"), irTick, true, [this, &L](QAction *a) {
        L.SymbolsContinuous = a->isChecked();
        Changed();
    });
    m->addSeparator();
    addItem(m, "LegendBorder", tr("&Border..."), irPen, false, [this, &L](QAction *) {
        if (TChartLookDialogs::EditPen(&m_form, L.Frame)) {
            // A border that is switched on ends transparency; one that was edited but left
            // invisible keeps the setting. The gradient below follows the same rule, while picking
            // a colour ends transparency without a condition.
            if (L.Frame.Visible)
                L.Transparent = false;
            Changed();
        }
    });
    addItem(m, "LegendColor", tr("&Color..."), irColor, false, [this, &L](QAction *a) {
        if (TChartLookDialogs::PickColor(&m_form, L.Color)) {
            L.Transparent = false;
            // The swatch is set at once, before Changed refreshes the inspector, instead of
            // waiting until the menu is next opened.
            setSwatch(a, L.Color);
            Changed();
        }
    });
    addItem(m, "LegendFont", tr("&Font..."), irFont, false, [this, &L](QAction *) {
        if (TChartLookDialogs::EditFont(&m_form, L.Font))
            Changed();
    });
    addItem(m, "LegendGradient", tr("&Gradient..."), irGradient, false, [this, &L](QAction *) {
        if (TChartLookDialogs::EditGradient(&m_form, L.Gradient)) {
            if (L.Gradient.Visible)
                L.Transparent = false;
            Changed();
        }
    });
    addItem(m, "LegendTransparent", tr("&Transparent"), irTick, true, toggle(&LegendLook::Transparent));
}

// Copies the legend look into the menu. Several results of Item are used without a null test, so
// an item renamed in BuildLegend must be renamed here too.
void TChartElementMenus::PrepareLegend()
{
    const LegendLook &L = m_form.Chart().Legend;
    QMenu *m = PopupLegend;
    setChecked(m, "LegendVisible", L.Visible);
    setChecked(m, "LegendInverted", L.Inverted);
    setChecked(m, "LegendSeriesColor", L.FontSeriesColor);
    setChecked(m, "LegendTransparent", L.Transparent);
    setChecked(m, "LegendSymbolsContinous", L.SymbolsContinuous);
    // Any value other than 1 counts as left, so one of the two sides is ticked whatever was
    // stored.
    setChecked(m, L.SymbolsPosition == 1 ? "LegendSymbolsRight" : "LegendSymbolsLeft", true);
    // Indexed by the alignment value, hence Left before Right, unlike the menu order in
    // BuildLegend. The clamp keeps a value out of range inside the table: 7 ticks Bottom and -1
    // ticks Left, while the stored value is not altered.
    const char *place[] = {"LegendLeft", "LegendRight", "LegendTop", "LegendBottom"};
    setChecked(m, place[std::clamp(L.Alignment, 0, 3)], true);
    setSwatch(Item(m, QStringLiteral("LegendColor")), L.Color);
    Item(m, QStringLiteral("LegendBorder"))->setProperty("Tag", QStringLiteral("Legend.Frame"));
    Item(m, QStringLiteral("LegendDividingLines"))->setProperty("Tag", QStringLiteral("Legend.DivLines"));
    Item(m, QStringLiteral("LegendFont"))->setProperty("Tag", QStringLiteral("Legend.Font"));
    Item(m, QStringLiteral("LegendGradient"))->setProperty("Tag", QStringLiteral("Legend.Gradient"));
}

// ---- titles --------------------------------------------------------------------------------

void TChartElementMenus::BuildTitle()
{
    PopupMenuTitle = new QMenu;
    PopupMenuTitle->setObjectName(QStringLiteral("PopupMenuTitle"));
    QMenu *m = PopupMenuTitle;
    // Runs a change on the selected title.
    auto onTitle = [this](std::function<bool(TitleLook &, QAction *)> f) {
        return [this, f](QAction *a) {
            if (TitleLook *t = SelectedTitle(); t && f(*t, a))
                Changed();
        };
    };
    QAction *text = addItem(m, "TitleText", tr("&Text..."), irButton, false, [this](QAction *) {
        if (m_form.EditElement(0))
            Changed();
    });
    m->setDefaultAction(text);
    QMenu *align = addSubMenu(m, QStringLiteral("TitleAlignment"), tr("&Alignment"));
    auto *group = new QActionGroup(align);
    // Stored values do not follow the menu order: Left is 0, Center is 2 and Right is 1.
    // PrepareTitle has to decode them the same way.
    const std::pair<const char *, int> aligns[] = {{"TitleAlignLeft", 0}, {"TitleAlignCenter", 2}, {"TitleAlignRight", 1}};
    const QString alignTexts[] = {tr("&Left"), tr("&Center"), tr("&Right")};
    for (int i = 0; i < 3; ++i) {
        const int value = aligns[i].second;
        group->addAction(addItem(align, QString::fromLatin1(aligns[i].first), alignTexts[i], irButton, true,
                                 onTitle([value](TitleLook &t, QAction *) {
                                     t.Alignment = value;
                                     return true;
                                 })));
    }
    align->addSeparator();
    addItem(align, "TitleAutosize", tr("&Autosize"), irTick, true, onTitle([](TitleLook &t, QAction *a) {
        t.AdjustFrame = a->isChecked();
        // Turning autosize off also ends transparency; turning it on leaves transparency alone.
        if (!t.AdjustFrame)
            t.Transparent = false;
        return true;
    }));
    addItem(m, "TitleCustomPosition", tr("&Custom Position"), irTick, true, onTitle([this](TitleLook &t, QAction *a) {
        // A title placed by its position starts where it is drawn now.
        if (a->isChecked() && !t.CustomPosition) {
            // Read while CustomPosition is still off, so the rectangle is that of the automatic
            // placement and the title does not jump when the flag is set. An empty rectangle gives
            // no place to start from, and the stored Left and Top are then kept.
            const QRect r = m_form.chMainChart->TitleRect(m_form.Selection.Part);
            if (!r.isEmpty()) {
                t.Left = r.left();
                t.Top = r.top();
            }
        }
        t.CustomPosition = a->isChecked();
        return true;
    }));
    m->addSeparator();
    addItem(m, "TitleBorder", tr("&Border..."), irPen, false, onTitle([this](TitleLook &t, QAction *) {
        if (!TChartLookDialogs::EditPen(&m_form, t.Frame))
            return false;
        if (t.Frame.Visible)
            t.Transparent = false;
        return true;
    }));
    addItem(m, "TitleColor", tr("&Color..."), irColor, false, onTitle([this](TitleLook &t, QAction *a) {
        if (!TChartLookDialogs::PickColor(&m_form, t.Color))
            return false;
        t.Transparent = false;
        // Clears the tick along with the field, so that the menu agrees with the look before
        // PrepareTitle next runs. This does not run the item's own handler.
        setChecked(PopupMenuTitle, "TitleTransparent", false);
        setSwatch(a, t.Color);
        return true;
    }));
    addItem(m, "TitleFont", tr("&Font..."), irFont, false, onTitle([this](TitleLook &t, QAction *) {
        return TChartLookDialogs::EditFont(&m_form, t.Font);
    }));
    addItem(m, "TitleGradient", tr("&Gradient..."), irGradient, false, onTitle([this](TitleLook &t, QAction *) {
        if (!TChartLookDialogs::EditGradient(&m_form, t.Gradient))
            return false;
        if (t.Gradient.Visible)
            t.Transparent = false;
        return true;
    }));
    addItem(m, "TitleShadowVisible", tr("&Shadow visible"), irTick, true, onTitle([](TitleLook &t, QAction *a) {
        // Visibility of the shadow is held only as its size. Ticking sets both directions to 3,
        // whatever they were before, and unticking sets both to 0.
        t.Shadow.HorizSize = t.Shadow.VertSize = a->isChecked() ? 3 : 0;
        return true;
    }));
    addItem(m, "TitleShadow", tr("Shadow"), irButton, false, [this](QAction *) {
        if (TChartLookDialogs::EditShadow(&m_form, m_form.Chart().Title.Shadow))
            Changed();
    });
    addItem(m, "TitleTransparent", tr("T&ransparent"), irTick, true, onTitle([](TitleLook &t, QAction *a) {
        t.Transparent = a->isChecked();
        return true;
    }));
    // Written without onTitle because work remains after Changed: hiding a title must also drop
    // the selection. The pointer t leads into the chart and not into the selection, so it can
    // still be read at that point.
    addItem(m, "TitleVisible", tr("&Visible"), irTick, true, [this](QAction *a) {
        TitleLook *t = SelectedTitle();
        if (!t)
            return;
        t->Visible = a->isChecked();
        Changed();
        if (!t->Visible) {
            // Nothing hidden stays selected.
            m_form.Selection = TChartSelection{};
            // Lets the form follow the emptied selection, since assigning the field alone tells it
            // nothing.
            m_form.OnSelected();
        }
    });
}

void TChartElementMenus::PrepareTitle()
{
    QMenu *m = PopupMenuTitle;
    const TitleLook *t = SelectedTitle();
    for (QAction *a : m->actions())
        a->setEnabled(t != nullptr || a->objectName() == QLatin1String("TitleShadow"));
    if (!t)
        return;
    // 0 is left and 1 is right; 2 and anything else tick the centre.
    setChecked(m, t->Alignment == 0 ? "TitleAlignLeft" : t->Alignment == 1 ? "TitleAlignRight" : "TitleAlignCenter", true);
    setChecked(m, "TitleAutosize", t->AdjustFrame);
    setChecked(m, "TitleCustomPosition", t->CustomPosition);
    // One direction is enough for the tick: a shadow of 0 across and 4 down counts as visible.
    setChecked(m, "TitleShadowVisible", t->Shadow.HorizSize > 0 || t->Shadow.VertSize > 0);
    setChecked(m, "TitleTransparent", t->Transparent);
    setChecked(m, "TitleVisible", t->Visible);
    setSwatch(Item(m, QStringLiteral("TitleColor")), t->Color);
    Item(m, QStringLiteral("TitleBorder"))->setProperty("Tag", QStringLiteral("Title.Frame"));
    Item(m, QStringLiteral("TitleFont"))->setProperty("Tag", QStringLiteral("Title.Font"));
    Item(m, QStringLiteral("TitleGradient"))->setProperty("Tag", QStringLiteral("Title.Gradient"));
}

// ---- chart background ----------------------------------------------------------------------

void TChartElementMenus::BuildPanel()
{
    PopupMenuPanel = new QMenu;
    PopupMenuPanel->setObjectName(QStringLiteral("PopupMenuPanel"));
    QMenu *m = PopupMenuPanel;
    // Kept by reference in the border, frame and gradient handlers, so the chart's Panel must stay
    // the same object while the menu exists.
    PanelLook &P = m_form.Chart().Panel;
    // The number selects the page that the form's EditElement opens; here 3 is for margins, 2 for
    // the back image and 1 for the bevel.
    auto editor = [this](int kind) {
        return [this, kind](QAction *) {
            m_form.EditElement(kind);
            Changed();
        };
    };
    addItem(m, "PanelMargins", tr("Margin&s..."), irButton, false, editor(3));
    addItem(m, "PanelBackImage", tr("Back &Image..."), irImage, false, editor(2));
    addItem(m, "PanelBevel", tr("Be&vel"), irButton, false, editor(1));
    m->addSeparator();
    addItem(m, "PanelBorder", tr("&Border..."), irPen, false, [this, &P](QAction *) {
        if (TChartLookDialogs::EditPen(&m_form, P.Border))
            Changed();
    });
    addItem(m, "PanelColor", tr("&Color..."), irColor, false, [this](QAction *) { ChartColor(); });
    addItem(m, "PanelFrame", tr("&Frame..."), irPen, false, [this, &P](QAction *) {
        if (TChartLookDialogs::EditPen(&m_form, P.Frame))
            Changed();
    });
    addItem(m, "PanelGradient", tr("&Gradient..."), irGradient, false, [this, &P](QAction *) {
        if (TChartLookDialogs::EditGradient(&m_form, P.Gradient))
            Changed();
    });
    // How the chart is shown (on screen, printed and exported); not a look that is stored. The
    // window always draws in colour: the choice is not offered.
    QMenu *mode = addSubMenu(m, QStringLiteral("PanelColorMode"), tr("Color &mode"));
    // Hides just the action that opens the submenu. The three modes inside are still built and
    // grouped, so PreparePanel finds them and can set their ticks.
    notOffered(mode->menuAction());
    auto *modes = new QActionGroup(mode);
    const std::pair<const char *, int> colorModes[] = {{"PanelColorModeColor", 0}, {"PanelColorModeGray", 1},
                                                       {"PanelColorModeGrayInverted", 2}};
    const QString modeTexts[] = {tr("&Color"), tr("&Gray scale"), tr("&Inverted gray scale")};
    for (int i = 0; i < 3; ++i) {
        const int value = colorModes[i].second;
        modes->addAction(addItem(mode, QString::fromLatin1(colorModes[i].first), modeTexts[i], irButton, true,
                                 [this, value](QAction *) {
                                     TChartModel &c = m_form.Chart();
                                     // Two fields hold the three modes: colour is GrayMode -1,
                                     // gray is 0 with GrayInverted false, and inverted gray is 0
                                     // with GrayInverted true. Since the mode is not stored,
                                     // Changed gets false and the document does not count as
                                     // modified.
                                     c.GrayMode = value == 0 ? -1 : 0;
                                     c.GrayInverted = value == 2;
                                     Changed(false);
                                 }));
    }
}

// Sets a plain background colour. When the dialog is declined nothing changes, the gradient
// included.
void TChartElementMenus::ChartColor()
{
    PanelLook &P = m_form.Chart().Panel;
    if (!TChartLookDialogs::PickColor(&m_form, P.Color))
        return;
    // The gradient is switched off so that the background is the picked colour rather than the
    // gradient; its other settings are kept.
    P.Gradient.Visible = false;
    setSwatch(Item(PopupMenuPanel, QStringLiteral("PanelColor")), P.Color);
    Changed();
}

void TChartElementMenus::PreparePanel()
{
    const PanelLook &P = m_form.Chart().Panel;
    setSwatch(Item(PopupMenuPanel, QStringLiteral("PanelColor")), P.Color);
    Item(PopupMenuPanel, QStringLiteral("PanelBorder"))->setProperty("Tag", QStringLiteral("Panel.Border"));
    Item(PopupMenuPanel, QStringLiteral("PanelGradient"))->setProperty("Tag", QStringLiteral("Panel.Gradient"));
    Item(PopupMenuPanel, QStringLiteral("PanelFrame"))->setProperty("Tag", QStringLiteral("Panel.Frame"));
    const TChartModel &c = m_form.Chart();
    // GrayMode is read first, because GrayInverted matters only once the mode is a gray one. A
    // negative value ticks Color even if GrayInverted is set.
    setChecked(PopupMenuPanel, c.GrayMode < 0 ? "PanelColorModeColor" : c.GrayInverted ? "PanelColorModeGrayInverted"
                                                                                      : "PanelColorModeGray", true);
}

// ---- axes ----------------------------------------------------------------------------------

void TChartElementMenus::BuildAxis()
{
    PopupMenuAxis = new QMenu;
    PopupMenuAxis->setObjectName(QStringLiteral("PopupMenuAxis"));
    QMenu *m = PopupMenuAxis;
    // The counterpart of onTitle for axes: it looks up the selected axis at the pick and calls
    // Changed only if there was an axis and the change returned true.
    auto onAxis = [this](std::function<bool(AxisLook &, QAction *)> f) {
        return [this, f](QAction *a) {
            if (AxisLook *x = SelectedAxis(); x && f(*x, a))
                Changed();
        };
    };
    addItem(m, "AxisVisible", tr("&Visible"), irTick, true, onAxis([](AxisLook &x, QAction *a) {
        x.Visible = a->isChecked();
        return true;
    }));
    addItem(m, "AxisLine", tr("&Axis line..."), irPen, false, onAxis([this](AxisLook &x, QAction *) {
        return TChartLookDialogs::EditPen(&m_form, x.AxisPen);
    }));
    // The form handles the range by itself, so this handler does not call Changed.
    addItem(m, "AxisRange", tr("Range"), irButton, false, [this](QAction *) { m_form.PMAxisRangeClick(); });
    m->addSeparator();
    addItem(m, "AxisFont", tr("&Font..."), irFont, false, onAxis([this](AxisLook &x, QAction *) {
        if (!TChartLookDialogs::EditFont(&m_form, x.LabelsFont))
            return false;
        // Runs only after an accepted font, and before Changed, so that the redraw already shows
        // the state band items in the new font.
        FontToBandItems(x.LabelsFont);
        return true;
    }));
    // Opens a page of the form's editor. The labels page can alter the label font, so for it the
    // axis is looked up again afterwards and its font passed on to the state band items. The same
    // flag is handed to Changed as its modified argument.
    auto editor = [this](int kind, bool bandFont) {
        return [this, kind, bandFont](QAction *) {
            m_form.EditElement(kind);
            if (bandFont)
                if (AxisLook *x = SelectedAxis())
                    FontToBandItems(x->LabelsFont);
            Changed(bandFont);
        };
    };
    addItem(m, "AxisTitle", tr("Titl&e..."), irButton, false, editor(4, false));
    addItem(m, "AxisLabels", tr("&Labels..."), irButton, false, editor(5, true));
    addItem(m, "AxisTicks", tr("&Ticks..."), irButton, false, editor(6, false));
    addItem(m, "AxisMinorTicks", tr("&Minor ticks..."), irButton, false, editor(7, false));
    // Where an axis lies comes from the window (bands, right axis) and stored looks only.
    notOffered(addItem(m, "AxisPosition", tr("Position"), irButton, false, editor(8, false)));
}

void TChartElementMenus::PrepareAxis()
{
    QMenu *m = PopupMenuAxis;
    const AxisLook *x = SelectedAxis();
    const int axis = m_form.Selection.Axis;
    // Visibility is part of the test so that the position item, which is never offered, is not
    // enabled again here.
    for (QAction *a : m->actions())
        a->setEnabled(x != nullptr && a->isVisible());
    // The right axis shows whenever a series uses it: it has no visibility of its own here.
    QAction *visible = Item(m, QStringLiteral("AxisVisible"));
    // Has to follow the loop, because the item may still be hidden from an earlier selection.
    // After the right axis, for example, the loop disables it for a bottom axis too, and these two
    // lines bring it back.
    visible->setVisible(axis != axRight);
    visible->setEnabled(x && axis != axRight);
    // Overrides what the loop set: in online mode the bottom axis leaves this item disabled, while
    // another axis keeps it enabled.
    Item(m, QStringLiteral("AxisRange"))->setEnabled(x && AxisRangeEditable(axis, m_form.DisplayMode));
    if (!x)
        return;
    visible->setChecked(x->Visible);
    Item(m, QStringLiteral("AxisLine"))->setProperty("Tag", QStringLiteral("Axis.AxisPen"));
    Item(m, QStringLiteral("AxisFont"))->setProperty("Tag", QStringLiteral("Axis.LabelsFont"));
}

// ---- series --------------------------------------------------------------------------------

void TChartElementMenus::BuildSeries()
{
    PopupMenuSeries = new QMenu;
    PopupMenuSeries->setObjectName(QStringLiteral("PopupMenuSeries"));
    QMenu *m = PopupMenuSeries;
    // Opens the editor page with the given number for the selected series: 15 for the line, and 11
    // to 14 for the mark pages in the table further down.
    auto editor = [this](int kind) {
        return [this, kind](QAction *) {
            m_form.EditElement(kind);
            Changed();
        };
    };
    addItem(m, "SeriesLine", tr("L&ine"), irButton, false, editor(15));
    addItem(m, "SeriesColor", tr("&Color..."), irColor, false, [this](QAction *) { SeriesColor(); });
    // A series has one colour here; colours point by point come only with a stored look.
    notOffered(addItem(m, "SeriesColorEachPoint", tr("Color &each point"), irTick, true, [this](QAction *a) {
        if (TChartSeries *s = SelectedSeries()) {
            s->Look.ColorEachPoint = a->isChecked();
            Changed();
        }
    }));
    addItem(m, "SeriesShowAtLegend", tr("Show at &Legend"), irTick, true, [this](QAction *a) {
        if (TChartSeries *s = SelectedSeries()) {
            s->Look.ShowInLegend = a->isChecked();
            Changed();
        }
    });
    addItem(m, "SeriesTitle", tr("&Title..."), irButton, false, [this](QAction *) {
        if (m_form.EditSeriesTitle())
            Changed();
    });
    m->addSeparator();
    addItem(m, "SeriesShowMarks", tr("Show &Marks"), irTick, true, [this](QAction *a) {
        if (TChartSeries *s = SelectedSeries()) {
            s->Look.Marks.Visible = a->isChecked();
            Changed();
        }
    });
    QMenu *mark = addSubMenu(m, QStringLiteral("SeriesMark"), tr("M&ark"));
    const std::pair<const char *, int> pages[] = {{"SeriesMarkStyle", 11}, {"SeriesMarkArrow", 12},
                                                  {"SeriesMarkFormat", 13}, {"SeriesMarkText", 14}};
    const QString pageTexts[] = {tr("&Style..."), tr("&Arrow..."), tr("&Format..."), tr("&Text...")};
    for (int i = 0; i < 4; ++i)
        addItem(mark, QString::fromLatin1(pages[i].first), pageTexts[i], irButton, false, editor(pages[i].second));
    addItem(mark, "SeriesMarkGradient", tr("&Gradient..."), irGradient, false, [this](QAction *) {
        if (TChartSeries *s = SelectedSeries(); s && TChartLookDialogs::EditGradient(&m_form, s->Look.Marks.Gradient))
            Changed(false);
    });
    addItem(mark, "SeriesMarkShadow", tr("&Shadow..."), irButton, false, [this](QAction *) {
        if (TChartSeries *s = SelectedSeries(); s && TChartLookDialogs::EditShadow(&m_form, s->Look.Marks.Shadow))
            Changed(false);
    });
    m->addSeparator();
    addItem(m, "SeriesApplyToAll", tr("Apply to all"), irSkipped, false, [this](QAction *) {
        // Only the lower bound is tested here; ApplySeriesLookToAll rejects an index past the last
        // series.
        if (m_form.Selection.Series < 0)
            return;
        ApplySeriesLookToAll(m_form.Chart(), m_form.Selection.Series);
        Changed();
    });
}

// Picks one colour for the whole series. It does nothing without a selected series or when the
// dialog is declined.
void TChartElementMenus::SeriesColor()
{
    TChartSeries *s = SelectedSeries();
    if (!s || !TChartLookDialogs::PickColor(&m_form, s->Look.Color))
        return;
    // Colour and line pen hold separate copies of the colour, so the line would keep its old one
    // without this.
    s->Look.LinePen.Color = s->Look.Color;
    // One colour for the series: it is no longer coloured point by point.
    s->Look.ColorEachPoint = false;
    setSwatch(Item(PopupMenuSeries, QStringLiteral("SeriesColor")), s->Look.Color);
    // The list box may be absent, hence the test. The update goes to its viewport, since that is
    // the widget on which a Qt item view paints its rows.
    if (m_form.bChartListBox)
        m_form.bChartListBox->viewport()->update();
    Changed();
}

void TChartElementMenus::PrepareSeries()
{
    QMenu *m = PopupMenuSeries;
    const TChartSeries *s = SelectedSeries();
    // Covers the top level only; disabling the "Mark" entry is enough to close off the items
    // inside it. The hidden item for colours by point stays disabled through the visibility test.
    for (QAction *a : m->actions())
        a->setEnabled(s != nullptr && a->isVisible());
    if (!s)
        return;
    setChecked(m, "SeriesShowAtLegend", s->Look.ShowInLegend);
    setChecked(m, "SeriesShowMarks", s->Look.Marks.Visible);
    setChecked(m, "SeriesColorEachPoint", s->Look.ColorEachPoint);
    Item(m, QStringLiteral("SeriesMarkGradient"))->setProperty("Tag", QStringLiteral("Marks.Gradient"));
    setSwatch(Item(m, QStringLiteral("SeriesColor")), s->Look.Color);
}

// Sends a menu to the method that fills it, by comparing pointers. A menu that is not one of the
// five is left alone, so a new top level menu needs a branch here as well as a place in the
// constructor's and destructor's lists.
void TChartElementMenus::Prepare(QMenu *menu)
{
    if (menu == PopupLegend)
        PrepareLegend();
    else if (menu == PopupMenuTitle)
        PrepareTitle();
    else if (menu == PopupMenuPanel)
        PreparePanel();
    else if (menu == PopupMenuAxis)
        PrepareAxis();
    else if (menu == PopupMenuSeries)
        PrepareSeries();
}
