#pragma once
// Annotations of the graph window: the toolbar's new-annotation and pointer buttons, the
// annotation popup menu with its handlers and editor, the placement of every annotation
// before each drawing, and the notes of loaded samples shown as attached annotations. In the
// database view an attached annotation is the note of its sample: attaching, editing its
// text and deleting it write the note through the window's note event, and only where the
// login may write notes.
#include "graph/chart/GraphAnnotation.h"
#include "platform/TDateTime.h"

#include <QObject>
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class TfGraphForm;
class TFlatDataLists;
class TFlatItem;
class TVireoLog;

class QWidget;

// Moves a dialog so that it stands centred over a window and whole on the window's screen.
void PlaceOverForm(QWidget &dialog, const QWidget &form);

// Graph log category of the annotation traces.
inline constexpr std::uint8_t GraphLogNotes = 6;

class TGraphNotes : public QObject {
    Q_OBJECT
public:
    explicit TGraphNotes(TfGraphForm &form);
    ~TGraphNotes() override;

    // The loaded samples of the database view (not owned); notes are matched to them.
    const TFlatDataLists *Lists = nullptr;
    bool NotesShown = true;
    // The graph log the attach traces go to (the window's own unless set; not owned).
    TVireoLog *Log = nullptr;
    // The three annotation areas of the window: the plot area, the whole chart and a spare.
    TAntArea PlotArea, ChartArea, SpareArea;
    int AnnotationCounter() const;

    // For the element menus: the annotation menu, the annotation under a chart position
    // (-1 none), the selection and the double-click shortcut.
    QMenu *Menu() const { return PopupMenuAnn; }
    int AnnotationAt(const QPoint &pos) const;
    int Selected() const;  // index of the selected annotation, -1 none
    void Select(int index);
    void EditText(int index);

    // Whether this window may write notes of samples (database view with a bound note event).
    bool NotesWritable() const;

    // Toolbar and chart.
    void sbAnnotationClick();
    void SbAnnotationPointerClick();
    // A click on the chart while the pointer button is down: attaches the selected annotation
    // to the nearest sample of the series clicked.
    void chMainChartClickSeries(const QPoint &pos);
    void AddDBNote(const QString &Text, int SerIdx, double X, double Y, const void *DBObject);
    // Before the axes are drawn and after the drawing.
    void chMainChartBeforeDrawAxes();
    void chMainChartAfterDraw();
    // The window is shown: nothing selected, "Hide all notes" offered in the database view.
    void FormShow();

    // The annotation menu's handlers; each works on the selected annotation.
    void PopupMenuAnnPopup();
    void EditAnnotation(int page);
    void EditAnnotationClick();
    void Delete1Click();
    void RemAntPointerClick();
    void AnnBorderClick();
    void AnnColorClick();
    void AnnFontClick();
    void AntFormatClick();
    void AntFontAttribClick();
    void AntPointerClick();
    void AnnGradientClick();
    void AnnShadowClick();
    void Transparent1Click();
    void ApplyToAllClick();
    void miHideAllDBNotesClick();

    QMenu *PopupMenuAnn = nullptr;
    QAction *miText = nullptr, *miDelete = nullptr, *miRemPointer = nullptr, *miBorder = nullptr,
            *miColor = nullptr, *miFont = nullptr, *miFormat = nullptr, *miTextProps = nullptr,
            *miPointer = nullptr, *miGradient = nullptr, *miShadow = nullptr, *miTransparent = nullptr,
            *miApplyToAll = nullptr, *miPosition = nullptr, *miHideSeparator = nullptr, *miHideAllDBNotes = nullptr;
    // The same choice on the chart background's menu: with every note hidden no annotation is
    // left to right-click, and the way back must stay at hand.
    QAction *miPanelHideAllDBNotes = nullptr, *miPanelHideSeparator = nullptr;

private:
    void BuildMenu();
    AnnotationLook *SelectedLook();
    // The annotation's channel (position of its flat data) and the time its note is written at:
    // its sample's own time where it shows one, else its anchor time.
    int ChannelIndexOf(const AnnotationLook &a) const;
    TDateTime NoteTimeOf(const AnnotationLook &a) const;
    // The loaded sample of a channel at exactly a stored time, nullptr when none.
    const TFlatItem *SampleAt(int channelIndex, TDateTime time) const;
    // Writes a note through the window's note event; true when the database took it.
    bool WriteNote(int channelIndex, const QString &text, TDateTime time);
    // Attached with its arrow in the database view: its text is a note in the database.
    bool ShowsNote(const AnnotationLook &a) const;
    void Attach(AnnotationLook &a, int series, int point, QString &log);
    void RemoveAt(int index);
    void Changed();
    TAnnotationAxes AxesOf(int series) const;
    void KeepAttachedBoxWhole(AnnotationLook &a, const TAnnotationAxes &axes, const TAnnotationPlacement &p,
                              const std::vector<const AnnotationLook *> &shown);

    TfGraphForm &m_form;
};

// Text of a note as an annotation shows it, and back.
QStringList NoteTextLines(const QString &note);
QString NoteTextOf(const QStringList &lines);
