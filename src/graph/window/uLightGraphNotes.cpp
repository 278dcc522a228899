/*
 * Manages the annotation boxes of the graph window: creating, attaching to samples, placing,
 * editing by popup menu and, in the database view, saving their text as notes. The boxes live in
 * the chart model's list, and the selection is kept as an ID, so it survives insertions and
 * removals and is turned into an index at each use. Most edits alter the look and then call
 * Changed, which asks for a redraw; the chart view's signals place the boxes before the axes are
 * drawn and settle notes afterwards. Database writes come first, so a refused one leaves the old
 * text or box in place.
 */
#include "graph/window/uLightGraphNotes.h"

#include "graph/chart/ChartQt.h"
#include "graph/chart/ChartView.h"
#include "graph/window/ChartElementMenus.h"
#include "graph/window/ChartInspector.h"
#include "graph/window/TfAnnotationEditor.h"
#include "graph/window/uLightGraph.h"
#include "model/TFlatData.h"
#include "model/VireoLog.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QComboBox>
#include <QFontDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QPixmap>
#include <QRegularExpression>
#include <QToolButton>
#include <cmath>

// The pair \r\n comes first in the pattern so that it counts as one break; otherwise each such
// line end would add an empty line. An empty note gives no lines rather than one empty line.
// NoteTextOf joins with \n, so "a\r\nb" comes back as "a\nb".
QStringList NoteTextLines(const QString &note)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return note.isEmpty() ? QStringList{} : note.split(breaks);
}

QString NoteTextOf(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

// The form must already have its buttons, chart view and log, as all are used or copied here. The
// form is the QObject parent and so deletes this object. Log is a plain pointer that is not owned
// and may be null.
TGraphNotes::TGraphNotes(TfGraphForm &form) : QObject(&form), Log(form.Log.get()), m_form(form)
{
    BuildMenu();
    form.SetToolAction(QStringLiteral("sbAnnotation"), [this] { sbAnnotationClick(); });
    QToolButton *pointer = form.Button("SbAnnotationPointer");
    pointer->setCheckable(true);
    form.SetToolAction(QStringLiteral("SbAnnotationPointer"), [this] { SbAnnotationPointerClick(); });
    // Enabled by the placement once there is something to attach.
    pointer->setEnabled(false);
    connect(form.chMainChart, &TChartView::BeforeDrawAxes, this, &TGraphNotes::chMainChartBeforeDrawAxes);
    connect(form.chMainChart, &TChartView::AfterDraw, this, &TGraphNotes::chMainChartAfterDraw);
    connect(form.chMainChart, &TChartView::MousePressed, this, [this](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton)
            chMainChartClickSeries(e->pos());
    });
}

TGraphNotes::~TGraphNotes() = default;

void TGraphNotes::BuildMenu()
{
    PopupMenuAnn = new QMenu(&m_form);
    PopupMenuAnn->setObjectName(QStringLiteral("PopupMenuAnn"));
    // Adds an entry whose handler is a method of this class. It runs on triggered, which Qt emits
    // when the user picks the entry but not when code calls setChecked.
    const auto item = [this](const char *name, const QString &caption, void (TGraphNotes::*handler)()) {
        QAction *a = PopupMenuAnn->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    miText = item("EditAnnotation", tr("&Text..."), &TGraphNotes::EditAnnotationClick);
    QFont bold = miText->font();
    bold.setBold(true);
    miText->setFont(bold);
    miDelete = item("Delete1", tr("&Delete"), &TGraphNotes::Delete1Click);
    miRemPointer = item("RemAntPointer", tr("&Remove Pointer"), &TGraphNotes::RemAntPointerClick);
    PopupMenuAnn->addSeparator();
    miBorder = item("AnnBorder", tr("&Border..."), &TGraphNotes::AnnBorderClick);
    miColor = item("AnnColor", tr("&Color..."), &TGraphNotes::AnnColorClick);
    miFont = item("AnnFont", tr("&Font..."), &TGraphNotes::AnnFontClick);
    miFormat = item("AntFormat", tr("For&mat..."), &TGraphNotes::AntFormatClick);
    miTextProps = item("AntFontAttrib", tr("Text properties..."), &TGraphNotes::AntFontAttribClick);
    miPointer = item("AntPointer", tr("Pointer..."), &TGraphNotes::AntPointerClick);
    miGradient = item("AnnGradient", tr("&Gradient..."), &TGraphNotes::AnnGradientClick);
    miShadow = item("AnnShadow", tr("&Shadow..."), &TGraphNotes::AnnShadowClick);
    miTransparent = item("Transparent1", tr("&Transparent"), &TGraphNotes::Transparent1Click);
    miTransparent->setCheckable(true);
    // The corner choices of the position are not offered: the box goes where it was put.
    QMenu *position = PopupMenuAnn->addMenu(tr("&Position"));
    for (const QString &c : {tr("&Left Top"), tr("Left &Bottom"), tr("&Right Top"), tr("Right B&ottom"), tr("&Custom")})
        position->addAction(c);
    miPosition = position->menuAction();
    miPosition->setEnabled(false);
    miPosition->setVisible(false);
    PopupMenuAnn->addSeparator();
    miApplyToAll = item("ApplyToAll", tr("&Apply to all"), &TGraphNotes::ApplyToAllClick);
    miHideSeparator = PopupMenuAnn->addSeparator();
    miHideAllDBNotes = item("miHideAllDBNotes", tr("Hide all notes"), &TGraphNotes::miHideAllDBNotesClick);
    miHideAllDBNotes->setCheckable(true);
    // Both stay hidden until FormShow knows the display mode.
    miHideSeparator->setVisible(false);
    miHideAllDBNotes->setVisible(false);
    connect(PopupMenuAnn, &QMenu::aboutToShow, this, &TGraphNotes::PopupMenuAnnPopup);
}

int TGraphNotes::AnnotationCounter() const { return int(m_form.Chart().Annotations.size()); }

int TGraphNotes::AnnotationAt(const QPoint &pos) const { return m_form.chMainChart->AnnotationAt(pos); }

// An ID of 0 means that nothing is selected. Callers treat a negative result as no selection, so
// it has to be tested before it is used as an index.
int TGraphNotes::Selected() const
{
    return SelectedAnnotationID == 0 ? -1 : AnnotationIndexOfID(m_form.Chart(), SelectedAnnotationID);
}

void TGraphNotes::Select(int index)
{
    const auto &list = m_form.Chart().Annotations;
    // An index out of range clears the selection, so passing -1 deselects.
    SelectedAnnotationID = index >= 0 && index < int(list.size()) ? list[std::size_t(index)].ID : 0;
}

// The pointer leads into the annotation list itself, so edits through it take effect at once. Do
// not keep it across adding or removing an annotation, which can move the elements.
AnnotationLook *TGraphNotes::SelectedLook()
{
    const int i = Selected();
    return i < 0 ? nullptr : &m_form.Chart().Annotations[std::size_t(i)];
}

void TGraphNotes::EditText(int index)
{
    Select(index);
    if (Selected() >= 0 && miText->isEnabled())
        EditAnnotation(aepOptions);
}

bool TGraphNotes::NotesWritable() const
{
    return m_form.DisplayMode == gdmDatabase && m_form.DBNotesWritable();
}

// Tells a box that stands for a database note from a plain annotation. It must be attached and
// show its callout; a free box in the database view is edited and deleted without any write.
bool TGraphNotes::ShowsNote(const AnnotationLook &a) const
{
    return m_form.DisplayMode == gdmDatabase && a.PositionStatus == psMain && a.CalloutArrow.Visible;
}

// Translates the chart's series index into the channel index that the data lists and the note
// callback use. A box with no valid series gives -1, for which SampleAt finds nothing.
int TGraphNotes::ChannelIndexOf(const AnnotationLook &a) const
{
    TGraphSeriesModel &sm = m_form.SeriesModel();
    if (a.SerIdx < 0 || a.SerIdx >= sm.Count())
        return -1;
    return sm.Info(a.SerIdx).ChannelIndex;
}

// DBObject is untyped, so the cast holds only while it points to a live TFlatItem. The sample's
// own time is preferred; the callout's X value serves when no sample is linked.
TDateTime TGraphNotes::NoteTimeOf(const AnnotationLook &a) const
{
    if (a.DBObject)
        return static_cast<const TFlatItem *>(a.DBObject)->DateTime();
    return a.PXVal;
}

// Binary search, so the channel's items must be in ascending time order. Times are compared
// exactly: a time between two samples gives null, not the nearer one. An empty channel starts with
// hi at -1 and also gives null. The result points into Lists and is not owned by the caller.
const TFlatItem *TGraphNotes::SampleAt(int channelIndex, TDateTime time) const
{
    if (!Lists || channelIndex < 0 || channelIndex >= Lists->Count())
        return nullptr;
    const TFlatItemList &items = Lists->GetItem(channelIndex)->Items;
    int lo = 0, hi = items.Count() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const TFlatItem &it = items[mid];
        if (it.DateTime() == time)
            return &it;
        if (it.DateTime() < time)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// The one place where a note goes to the database; an empty text removes the note. A refusal by
// the callback is shown in the status bar, and callers must then undo or drop their own change.
bool TGraphNotes::WriteNote(int channelIndex, const QString &text, TDateTime time)
{
    if (!NotesWritable())
        return false;
    const bool ok = m_form.OnDBNoteChanged(channelIndex, text, time);
    if (!ok)
        m_form.SetStatusText(2, rs(rsid::GrNoteRefused));
    return ok;
}

// The common end of an edit. The look has to be complete before this call, since the redraw places
// the boxes from it.
void TGraphNotes::Changed()
{
    m_form.MarkModified(true);
    m_form.Chart().Touch();
    m_form.RefreshChart();
}

// Gives the four conversions between pixels and axis values for a series, falling back to the
// bottom and left axes when the index is invalid. The view and the axis numbers are captured by
// value, so the functions outlive this call, and they read the view's scale when called, not now.
TAnnotationAxes TGraphNotes::AxesOf(int series) const
{
    const TChartModel &c = m_form.Chart();
    int hx = axBottom, vy = axLeft;
    if (series >= 0 && series < c.SeriesCount()) {
        hx = c.Series(series).Look.HorizAxis;
        vy = c.Series(series).Look.VertAxis;
    }
    TChartView *v = m_form.chMainChart;
    return {[v, hx](double x) { return v->ValueToPixel(hx, x); }, [v, vy](double y) { return v->ValueToPixel(vy, y); },
            [v, hx](double px) { return v->PixelToValue(hx, px); }, [v, vy](double py) { return v->PixelToValue(vy, py); }};
}

// ---- new annotations -------------------------------------------------------------------

void TGraphNotes::sbAnnotationClick()
{
    m_form.SetToolMode(false, 0);
    QInputDialog input(&m_form);
    input.setObjectName(QStringLiteral("AnnotationTextInput"));
    input.setWindowTitle(m_form.Button("sbAnnotation")->toolTip());
    input.setLabelText(tr("Text"));
    input.setTextValue(rs(rsid::GrPartAnnotation));
    if (!RunAnnotationDialog(input))
        return;
    TChartModel &c = m_form.Chart();
    AnnotationLook a;
    a.Text = NoteTextLines(input.textValue());
    a.ID = NextAnnotationID(c);
    a.SerIdx = m_form.CurrentSeries;
    // The box starts at the top left corner of the plot. Left and Top are set before the
    // conversion below because XVal and YVal are derived from them.
    const QRect plot = m_form.chMainChart->PlotRect();
    a.Left = plot.left();
    a.Top = plot.top();
    a.CalloutX = a.Left;
    a.CalloutY = a.Top;
    a.CustomPosition = true;
    const TAnnotationAxes axes = AxesOf(a.SerIdx);
    a.XVal = axes.PixelToX(a.Left);
    a.YVal = axes.PixelToY(a.Top);
    // Without a sample the callout point is the box's own position, the state RemAntPointerClick
    // also returns to.
    a.PXVal = a.XVal;
    a.PYVal = a.YVal;
    a.PositionStatus = psSingle;
    a.XYLoaded = false;
    a.CalloutArrow.Visible = false;
    c.Annotations.push_back(a);
    // The new box becomes the selection, so the pointer tool can attach it with the next click on
    // a series.
    SelectedAnnotationID = a.ID;
    Changed();
}

void TGraphNotes::AddDBNote(const QString &Text, int SerIdx, double X, double Y, const void *DBObject)
{
    TChartModel &c = m_form.Chart();
    AnnotationLook a;
    a.Text = NoteTextLines(Text);
    a.ID = NextAnnotationID(c);
    a.SerIdx = SerIdx;
    a.CalloutArrow.Visible = true;
    a.CalloutArrow.Color = clBlack;
    a.PXVal = X;
    a.PYVal = Y;
    // The distances are the box corner minus the callout point, as in KeepAttachedBoxWhole. A
    // sample at pixel (200, 150) thus asks for a corner at (190, 120), to the left and above.
    a.XDist = -10;
    a.YDist = -30;
    // The caller must pass null or a TFlatItem that outlives the annotation, since NoteTimeOf and
    // Attach cast it back.
    a.DBObject = DBObject;
    a.PositionStatus = psMain;
    a.XYLoaded = true;
    c.Annotations.push_back(a);
    SelectedAnnotationID = a.ID;
    // RefreshChart is not called here, so a caller adding many notes can refresh once after the
    // last.
    m_form.MarkModified(true);
    c.Touch();
}

// ---- attaching -------------------------------------------------------------------------

void TGraphNotes::SbAnnotationPointerClick()
{
    // The button only switches the mode and its hint; the attaching itself happens in
    // chMainChartClickSeries on the next press over a series.
    QToolButton *b = m_form.Button("SbAnnotationPointer");
    if (b->isChecked() && Selected() >= 0)
        m_form.SetStatusText(2, rs(rsid::GrSelectPointForAnnotation));
    else if (!b->isChecked())
        m_form.SetStatusText(2, QString());
}

void TGraphNotes::chMainChartClickSeries(const QPoint &pos)
{
    // Zoom and hand use the same mouse press, so they take precedence over attaching.
    if (!m_form.Button("SbAnnotationPointer")->isChecked() || m_form.Button("sbZoom")->isChecked()
        || m_form.Button("SbHand")->isChecked())
        return;
    TChartView *v = m_form.chMainChart;
    const int series = v->SeriesAt(pos);
    if (series < 0 || IsOnCustomVertAxis(m_form.Chart(), series))
        return;
    // Where the login may not write notes, attaching in the database view would write one.
    if (m_form.DisplayMode == gdmDatabase && !NotesWritable())
        return;
    QString log = QStringLiteral("<SeriesClick>");
    const int index = SelectedAnnotationID != 0 ? AnnotationIndexOfID(m_form.Chart(), SelectedAnnotationID) : -1;
    if (index >= 0) {
        log = QString::asprintf("<SeriesClick> Tool[%2.2d], AntSel=AntID=%2.2d", index, SelectedAnnotationID);
        // Attach appends to log as it goes, so when something throws, the entry written below
        // shows how far it came. The exception is passed on after logging.
        try {
            const int point = v->NearestPoint(series, pos);
            if (point >= 0)
                Attach(m_form.Chart().Annotations[std::size_t(index)], series, point, log);
        } catch (const std::exception &) {
            if (Log)
                Log->WriteLogIf(GraphLogNotes, QStringLiteral("EXCEPTION :: ") + log);
            throw;
        }
    }
    if (Log)
        Log->WriteLogIf(GraphLogNotes, log);
}

void TGraphNotes::Attach(AnnotationLook &a, int series, int point, QString &log)
{
    TChartModel &c = m_form.Chart();
    TChartView *v = m_form.chMainChart;
    const ChartPoint &p = c.Series(series).Data[point];
    const SeriesLook &sl = c.Series(series).Look;
    // The full copy serves as the undo for each early exit below, and later as the source of the
    // box that stays behind at the old sample.
    const AnnotationLook before = a;
    a.CalloutX = int(std::lround(v->ValueToPixel(sl.HorizAxis, p.X)));
    a.CalloutY = int(std::lround(v->ValueToPixel(sl.VertAxis, p.Y)));
    log += QString::asprintf(", NearPtIdx=%6.6d, CalloutX=%6.6d, CalloutY=%6.6d", point, a.CalloutX, a.CalloutY);
    a.CalloutArrow.Color = clBlack;
    a.CalloutStyle = 1;
    a.CalloutArrow.Visible = true;
    a.PXVal = p.X;
    a.PYVal = p.Y;
    a.SerIdx = series;
    if (!m_form.Button("SbAnnotationPointer")->isChecked())
        return;
    a.PositionStatus = psMain;
    if (m_form.DisplayMode == gdmDatabase && NotesWritable()) {
        // The channel is looked up through the new SerIdx set above, so it belongs to the clicked
        // series and not to the one the box came from.
        const int channel = ChannelIndexOf(a);
        const TFlatItem *sample = SampleAt(channel, p.X);
        // A box that was free before has no old sample, so nothing is left behind when it is
        // attached.
        const TFlatItem *old = before.PositionStatus == psMain && before.CalloutArrow.Visible
            ? static_cast<const TFlatItem *>(before.DBObject)
            : nullptr;
        const QString text = NoteTextOf(a.Text);
        // An empty note is how a note is deleted: a box without text never becomes one, and
        // never replaces the note a sample has.
        if (text.trimmed().isEmpty()) {
            uiSeam().information(&m_form, rs(rsid::Information), tr("An annotation without text cannot become a note."));
            a = before;
            return;
        }
        if (sample && sample != old && !sample->Note().isEmpty()
            && uiSeam().question(&m_form, rs(rsid::GrWarning), rs(rsid::GrNoteReplaceQuestion).replace(QLatin1String("%s"), sample->Note()))
                != UiAnswer::Yes) {
            a = before;
            return;
        }
        // Clicking the sample the box already belongs to writes nothing and leaves no copy behind;
        // only the callout is set again.
        const bool same = sample && sample == old;
        if (!same && !WriteNote(channel, text, sample ? sample->DateTime() : p.X)) {
            // Refused: the annotation stays where it was, as the database does.
            a = before;
            return;
        }
        // Null when no sample has exactly this time; NoteTimeOf then falls back to PXVal.
        a.DBObject = sample;
        // The sample's earlier note is replaced: the callout that showed it goes.
        const int id = a.ID;
        // Running backwards keeps the remaining indexes right: with matches at 2 and 4, erasing 4
        // leaves 2 where it was.
        for (int i = int(c.Annotations.size()) - 1; i >= 0; --i)
            if (c.Annotations[std::size_t(i)].ID != id && sample && c.Annotations[std::size_t(i)].DBObject == sample)
                c.Annotations.erase(c.Annotations.begin() + i);
        // Moved: the note it showed stays with its sample (a note is a record of its own; only
        // deleting an attached annotation removes one), so a box of its own keeps showing it
        // where it was, as the chart shows it when opened again.
        if (old && !same && !old->Note().isEmpty()) {
            AnnotationLook kept = before;
            // A new ID keeps the two boxes apart; the selection stays with the moved one.
            kept.ID = NextAnnotationID(c);
            kept.Text = NoteTextLines(old->Note());
            c.Annotations.push_back(kept);
        }
    }
    Changed();
}

// ---- placement ---------------------------------------------------------------------------

void TGraphNotes::chMainChartBeforeDrawAxes()
{
    try {
        TChartModel &c = m_form.Chart();
        TChartView *v = m_form.chMainChart;
        const bool zoom = m_form.Button("sbZoom")->isChecked(), hand = m_form.Button("SbHand")->isChecked();
        const QRect plot = v->PlotRect();
        // QRect::right() is the last pixel inside, while the areas here hold the edge just past
        // it: left 50 and width 600 give 650, not 649.
        PlotArea = {plot.left(), plot.top(), plot.left() + plot.width(), plot.top() + plot.height()};
        ChartArea = {0, 0, v->width(), v->height()};
        // While the mouse is held without zoom or hand, the boxes are not placed again, so a box
        // being moved is not pulled back in the middle of the gesture.
        if (zoom || hand || !m_form.MouseHeld) {
            int customAxes = 0;
            for (int i = axFirstCustom; i < int(c.Axes.size()); ++i)
                customAxes += c.IsCustomAxis(i) ? 1 : 0;
            std::vector<const AnnotationLook *> shown;
            for (AnnotationLook &a : c.Annotations) {
                // Measured anew each time, as the text or font may have changed, and before the
                // placement because the later steps work on the whole box.
                const QSize size = TChartView::AnnotationBoxSize(a);
                a.Width = size.width();
                a.Height = size.height();
                TAnnotationPlacement p;
                p.Plot = PlotArea;
                p.DatabaseView = m_form.DisplayMode == gdmDatabase;
                p.NotesShown = NotesShown;
                p.CustomAxes = customAxes;
                p.SeriesActive = a.SerIdx >= 0 && a.SerIdx < c.SeriesCount() && c.Series(a.SerIdx).Look.Active;
                const TAnnotationAxes axes = AxesOf(a.SerIdx);
                PlaceAnnotation(a, axes, p);
                // List order decides who gives way: a note can only be moved clear of the visible
                // boxes already in shown. Hidden boxes are not added and so take up no room.
                if (a.CalloutArrow.Visible && a.Active)
                    KeepAttachedBoxWhole(a, axes, p, shown);
                if (a.Active)
                    shown.push_back(&a);
            }
        }
        // Attaching needs an active series that is not on a custom axis, the same limit that
        // chMainChartClickSeries applies to the clicked one.
        bool plain = false;
        for (int s = 0; s < c.SeriesCount() && !plain; ++s)
            plain = c.Series(s).Look.Active && !IsOnCustomVertAxis(c, s);
        const bool writable = m_form.DisplayMode != gdmDatabase || NotesWritable();
        m_form.Button("SbAnnotationPointer")
            ->setEnabled(plain && AnnotationCounter() > 0 && m_form.Button("sbSelection")->isChecked() && writable);
    } catch (...) {
        // A placement that fails leaves the boxes where they were drawn last.
    }
}

void TGraphNotes::KeepAttachedBoxWhole(AnnotationLook &a, const TAnnotationAxes &axes, const TAnnotationPlacement &p,
                                       const std::vector<const AnnotationLook *> &shown)
{
    // A box beside its sample stays whole inside the plot (a note near the right edge would
    // be cut), and a note placed for the first time does not cover the notes before it.
    const int left = a.Left, top = a.Top;
    // The plot's right and bottom lie one past the last pixel, so one is taken off: 650 becomes
    // 649.
    const TAntArea inner{p.Plot.Left, p.Plot.Top, p.Plot.Right - 1, p.Plot.Bottom - 1};
    KeepBoxInside(a, inner);
    // The box is brought inside first, and the search for a free spot then gets the same bounds.
    // Notes without XYLoaded keep their place even if they overlap.
    if (a.isDBNote() && a.XYLoaded)
        KeepBoxApart(a, shown, inner);
    // An unmoved box keeps its stored values, so repeated draws do not replace them with ones
    // derived from whole pixels.
    if (a.Left == left && a.Top == top)
        return;
    // Offsets and axis values must follow the new corner, or they would still describe the old
    // one. With the callout at 700 and the box pushed from 690 to 640, XDist goes from -10 to -60.
    a.XDist = a.Left - a.CalloutX;
    a.YDist = a.Top - a.CalloutY;
    a.XVal = axes.PixelToX(a.Left);
    a.YVal = axes.PixelToY(a.Top);
    a.Active = AnnotationShown(a, AnnotationGeometry(a, p.Plot), p);
}

// Works on boxes that have already been placed and drawn. It does not call Changed, which would
// request another redraw from within a draw.
void TGraphNotes::chMainChartAfterDraw()
{
    for (AnnotationLook &a : m_form.Chart().Annotations)
        SettleDBNote(a, AxesOf(a.SerIdx));
}

void TGraphNotes::FormShow()
{
    SelectedAnnotationID = 0;
    const bool db = m_form.DisplayMode == gdmDatabase;
    miHideSeparator->setVisible(db);
    miHideAllDBNotes->setVisible(db);
    // The twin entry in the panel menu is added once, on the first show that finds that menu;
    // later shows only update it.
    if (!miPanelHideAllDBNotes && m_form.ElementMenus && m_form.ElementMenus->PopupMenuPanel) {
        QMenu *panel = m_form.ElementMenus->PopupMenuPanel;
        miPanelHideSeparator = panel->addSeparator();
        miPanelHideAllDBNotes = panel->addAction(miHideAllDBNotes->text());
        miPanelHideAllDBNotes->setObjectName(QStringLiteral("miPanelHideAllDBNotes"));
        miPanelHideAllDBNotes->setCheckable(true);
        SetRowKind(miPanelHideAllDBNotes, irSkipped);
        connect(miPanelHideAllDBNotes, &QAction::triggered, this, [this](bool checked) {
            // setChecked does not emit triggered, so the handler has to be called by hand;
            // otherwise only the check mark would change.
            miHideAllDBNotes->setChecked(checked);
            miHideAllDBNotesClick();
        });
    }
    if (miPanelHideAllDBNotes) {
        miPanelHideAllDBNotes->setVisible(db);
        miPanelHideSeparator->setVisible(db);
        miPanelHideAllDBNotes->setChecked(miHideAllDBNotes->isChecked());
    }
}

// ---- the annotation menu -----------------------------------------------------------------

void TGraphNotes::PopupMenuAnnPopup()
{
    const AnnotationLook *a = SelectedLook();
    // The hide entry stays usable without a selection, and the position entry must not be enabled
    // by this loop. The finer rules further down have to come after it, since it enables
    // everything else.
    for (QAction *item : PopupMenuAnn->actions())
        if (item != miHideAllDBNotes && item != miPosition && !item->isSeparator())
            item->setEnabled(a != nullptr);
    if (!a)
        return;
    miTransparent->setChecked(a->Transparent);
    QPixmap glyph(15, 15);
    glyph.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is turned into an icon. A one pixel
        // pen makes the 14 by 14 rectangle cover all 15 by 15 pixels.
        QPainter p(&glyph);
        p.setPen(Qt::black);
        p.setBrush(ToQColor(a->Color));
        p.drawRect(0, 0, 14, 14);
    }
    miColor->setIcon(QIcon(glyph));
    miColor->setData(a->Color);
    miRemPointer->setEnabled(a->CalloutArrow.Visible);
    // A note the login may not write is not edited or deleted from the graph.
    const bool locked = ShowsNote(*a) && !NotesWritable();
    miText->setEnabled(!locked);
    miDelete->setEnabled(!locked);
}

void PlaceOverForm(QWidget &dialog, const QWidget &form)
{
    // Centred over the window by its laid-out size, and whole on the window's screen.
    dialog.ensurePolished();
    // The dialog has not been shown yet, so its size has to be settled here before it can be
    // centred.
    dialog.adjustSize();
    // The window's own frame tells the size of the frame the dialog will get.
    const QMargins frame(form.geometry().left() - form.frameGeometry().left(),
                         form.geometry().top() - form.frameGeometry().top(),
                         form.frameGeometry().right() - form.geometry().right(),
                         form.frameGeometry().bottom() - form.geometry().bottom());
    const QSize size = dialog.size().grownBy(frame);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(form.frameGeometry().center());
    if (const QScreen *screen = form.screen()) {
        const QRect room = screen->availableGeometry();
        // For a screen from 0 to 1919 and a width of 500, the largest left is 1420, which ends at
        // 1919. The inner max keeps the upper limit from falling below the lower one, which
        // std::clamp requires; a dialog wider than the screen starts at its left edge.
        r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() - r.height() + 1)));
    }
    // For a window, move takes the corner of the frame, which r includes.
    dialog.move(r.topLeft());
}

void TGraphNotes::EditAnnotation(int page)
{
    AnnotationLook *a = SelectedLook();
    if (!a)
        return;
    // Decided before the dialog opens, because the edit may change the position status this
    // depends on.
    const bool note = ShowsNote(*a);
    TfAnnotationEditor editor(*a, page, !note || NotesWritable(), &m_form);
    PlaceOverForm(editor, m_form);
    if (!RunAnnotationDialog(editor))
        return;
    AnnotationLook edited = editor.Look();
    // The arrow follows the position status, so an attached box shows its callout and a free one
    // does not; ShowsNote relies on both.
    edited.CalloutArrow.Visible = edited.PositionStatus == psMain;
    // Only a changed text is written, and under the channel and time of the unedited box, so the
    // note stays with its sample. After a refusal the other changes of look are still kept.
    if (note && edited.Text != a->Text) {
        if (!WriteNote(ChannelIndexOf(*a), NoteTextOf(edited.Text), NoteTimeOf(*a)))
            edited.Text = a->Text;  // the callout keeps the note the database holds
    }
    *a = edited;
    Changed();
}

void TGraphNotes::EditAnnotationClick() { EditAnnotation(aepOptions); }
void TGraphNotes::AntFormatClick() { EditAnnotation(aepFormat); }
void TGraphNotes::AntFontAttribClick() { EditAnnotation(aepText); }
void TGraphNotes::AntPointerClick() { EditAnnotation(aepCallout); }
void TGraphNotes::AnnShadowClick() { EditAnnotation(aepShadow); }

void TGraphNotes::RemoveAt(int index)
{
    TChartModel &c = m_form.Chart();
    // Counted before the erase, so fewer than 2 means the last annotation is going, and the entry
    // at index 7 of the parts list goes with it.
    if (AnnotationCounter() < 2 && m_form.ComboBoxParts->count() > 7)
        m_form.ComboBoxParts->removeItem(7);
    c.Annotations.erase(c.Annotations.begin() + index);
    SelectedAnnotationID = 0;
    // The deleted box was the selection: the chart's menu and the inspector go back to the
    // chart itself, rather than keep rows that edit nothing.
    if (m_form.Selection.Part == TChartPart::None && m_form.Selection.Annotation >= 0) {
        m_form.Selection = {};
        m_form.OnSelected();
    }
    Changed();
}

void TGraphNotes::Delete1Click()
{
    const int index = Selected();
    if (index < 0)
        return;
    const AnnotationLook &a = m_form.Chart().Annotations[std::size_t(index)];
    // An empty text deletes the note in the database, and this must succeed before the box is
    // removed. Without a callback only the box goes.
    if (ShowsNote(a) && m_form.OnDBNoteChanged) {
        if (!NotesWritable() || !WriteNote(ChannelIndexOf(a), QString(), NoteTimeOf(a)))
            return;  // the note stays, and so does its callout
    }
    RemoveAt(index);
}

void TGraphNotes::RemAntPointerClick()
{
    AnnotationLook *a = SelectedLook();
    if (!a || !a->CalloutArrow.Visible)
        return;
    a->CalloutArrow.Visible = false;
    a->PositionStatus = psSingle;
    // The callout point moves to the box's own position. From here ShowsNote is false, so later
    // edits or a deletion no longer reach the database.
    a->PXVal = a->XVal;
    a->PYVal = a->YVal;
    // Free now: the note stays with its sample in the database.
    a->DBObject = nullptr;
    a->XYLoaded = false;
    Changed();
}

void TGraphNotes::AnnBorderClick()
{
    AnnotationLook *a = SelectedLook();
    if (!a || !EditAnnotationPen(&m_form, a->Frame))
        return;
    // Switching the frame on ends transparency, while switching it off leaves that setting alone.
    if (a->Frame.Visible)
        a->Transparent = false;
    Changed();
}

void TGraphNotes::AnnColorClick()
{
    AnnotationLook *a = SelectedLook();
    if (!a)
        return;
    // The dialog works on a copy; cancelling or choosing the same colour changes nothing and does
    // not mark the graph modified.
    TColor c = a->Color;
    if (!ChooseAnnotationColor(&m_form, c) || c == a->Color)
        return;
    a->Color = c;
    a->Gradient.Visible = false;
    a->Transparent = false;
    // Called directly to renew the colour swatch and the check mark in the menu.
    PopupMenuAnnPopup();
    Changed();
}

void TGraphNotes::AnnFontClick()
{
    AnnotationLook *a = SelectedLook();
    if (!a)
        return;
    QFont f(a->Font.Name, std::max(1, a->Font.Size));
    f.setBold(a->Font.Bold);
    f.setItalic(a->Font.Italic);
    QFontDialog d(f, &m_form);
    d.setObjectName(QStringLiteral("AnnotationFontDialog"));
    if (!RunAnnotationDialog(d))
        return;
    const QFont chosen = d.currentFont();
    a->Font.Name = chosen.family();
    // QFont reports -1 for a font sized in pixels, so the stored size is kept at 1 or more.
    a->Font.Size = std::max(1, chosen.pointSize());
    a->Font.Bold = chosen.bold();
    a->Font.Italic = chosen.italic();
    Changed();
}

void TGraphNotes::AnnGradientClick()
{
    AnnotationLook *a = SelectedLook();
    if (!a || !EditAnnotationGradient(&m_form, a->Gradient))
        return;
    if (a->Gradient.Visible)
        a->Transparent = false;
    Changed();
}

void TGraphNotes::Transparent1Click()
{
    AnnotationLook *a = SelectedLook();
    if (!a)
        return;
    // Qt has already toggled the check mark when this runs, so it holds the wanted state.
    a->Transparent = miTransparent->isChecked();
    Changed();
}

void TGraphNotes::ApplyToAllClick()
{
    const AnnotationLook *a = SelectedLook();
    if (!a)
        return;
    // Copied by value because the loop also writes to the selected annotation itself.
    const AnnotationLook from = *a;
    for (AnnotationLook &to : m_form.Chart().Annotations)
        ApplyAnnotationLook(to, from);
    m_form.Chart().Touch();
    m_form.RefreshChart();
}

void TGraphNotes::miHideAllDBNotesClick()
{
    // Has to be set before the refresh, as the placement that precedes drawing passes it on for
    // each box.
    NotesShown = !miHideAllDBNotes->isChecked();
    // Keeps the twin entry in step; setChecked emits no triggered, so this does not call back
    // here.
    if (miPanelHideAllDBNotes)
        miPanelHideAllDBNotes->setChecked(!NotesShown);
    for (AnnotationLook &a : m_form.Chart().Annotations)
        a.Active = NotesShown;
    m_form.Chart().Touch();
    m_form.RefreshChart();
}
