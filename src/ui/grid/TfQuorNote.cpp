/*
 * Runs the dialog for one sample's note, either read-only or editable. The constructor builds the
 * widgets, loads the sample's text and only then connects the OK button and the length limit.
 * Showing the window fills the history tab, where HistIndex is the position shared by the two
 * arrow buttons and ShowHistItem. OK hands the text to the caller's write function, and the sample
 * changes and the dialog closes only when that reports success. The sample and the history are
 * held by pointer, so both must outlive the dialog.
 */
#include "ui/grid/TfQuorNote.h"

#include "kernel/QuorDisplayFormats.h"
#include "model/QuorExceptions.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

QString StdDateTimeText(TDateTime AValue)
{
    const QLocale loc;
    // A long format such as "HH:mm:ss t" leaves a trailing space once its zone letter is removed,
    // so the format is trimmed before it is used.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // The long form names the time zone; the stored times are wall-clock times without one.
    timeFormat.remove(QLatin1Char('t'));
    const QDateTime d = dt::toQDateTime(AValue);
    return loc.toString(d.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + loc.toString(d.time(), timeFormat.trimmed());
}

// Only the base is built before the throw, so no dialog with null widget pointers can reach a
// caller.
TfInsertNote::TfInsertNote(QWidget *AOwner) : TfGuiBaseOkCancel(AOwner)
{
    throw EQuorBase(QStringLiteral("TfInsertNote.Create(AOwner: TComponent) ..bad constructor called"));
}

// AItem may be null: the note then opens empty, and OK in edit mode shows an error instead of
// writing.
TfInsertNote::TfInsertNote(bool ACanEdit, const std::vector<TNote> *AHistory, const QString &AUserStr,
                           TDateTime AInsertDate, bool ANoteExists, TFlatItem *AItem, TNoteWriteFunc AWrite)
    : TfGuiBaseOkCancel(nullptr), History(AHistory), m_canEdit(ACanEdit)
{
    // Comes first, because everything below works on the widgets it creates.
    BuildForm();
    if (ACanEdit) {
        // The title follows the text now held by the sample, not ANoteExists, so the caller has to
        // refresh the sample before it opens the dialog.
        setWindowTitle(AItem && !AItem->Note().isEmpty() ? rs(rsid::UpdateNote) : rs(rsid::InsertNote));
        Item = AItem;
        m_write = std::move(AWrite);
    } else {
        eNote->setReadOnly(true);
        setWindowTitle(rs(rsid::Note));
        bOk->setVisible(false);
        Item = AItem;
    }
    eNote->setPlainText(AItem ? AItem->Note() : QString());
    if (AItem && AItem->ChannelInfo) {
        lNoteFor->setText(tr("%1, %2\nSample of %3").arg(AItem->ChannelInfo->GetDeviceText(),
                                                          AItem->ChannelInfo->GetChannelCaption(),
                                                          dt::toQDateTime(AItem->DateTime()).toString(::DateTimeDisplayFormat)));
    }
    // Typing goes into the note at once, after its text; a note only shown opens at its start.
    // The buttons come after the note.
    eNote->setFocus();
    eNote->moveCursor(ACanEdit ? QTextCursor::End : QTextCursor::Start);
    setTabOrder(eNote, bOk);
    setTabOrder(bOk, bCancel);
    if (ANoteExists) {
        lUser->setText(AUserStr);
        lDate->setText(StdDateTimeText(AInsertDate));
    }
    connect(bOk, &QPushButton::clicked, this, &TfInsertNote::bOkClick);
    // Connected after the text is loaded, so loading a note never shortens it; the limit acts from
    // the first edit on.
    connect(eNote, &QPlainTextEdit::textChanged, this, &TfInsertNote::LimitNoteLength);
}

void TfInsertNote::BuildForm()
{
    setObjectName(QStringLiteral("TfInsertNote"));
    resize(382, 391);
    // Centres on the window that is active during construction. The dialog has no parent to be
    // centred on, and without an active window it keeps its default position.
    if (QWidget *main = QApplication::activeWindow()) {
        QRect r = geometry();
        r.moveCenter(main->frameGeometry().center());
        move(r.topLeft());
    }

    auto *body = new QVBoxLayout(pBody);
    body->setContentsMargins(0, 0, 0, 0);
    lNoteFor = new QLabel(pBody);
    lNoteFor->setObjectName(QStringLiteral("lNoteFor"));
    lNoteFor->setWordWrap(true);
    lNoteFor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(lNoteFor);
    pcNote = new QTabWidget(pBody);
    pcNote->setObjectName(QStringLiteral("pcNote"));
    body->addWidget(pcNote);

    // Adds the author and date rows at ARow and ARow + 1 and hands the two value labels back
    // through the references. Both tabs use it, so their rows look alike.
    auto infoRows = [](QWidget *AParent, QGridLayout *AGrid, int ARow, QLabel *&AUser, QLabel *&ADate) {
        AGrid->addWidget(new QLabel(tr("Inserted by:"), AParent), ARow, 0);
        AUser = new QLabel(AParent);
        AGrid->addWidget(AUser, ARow, 1);
        AGrid->addWidget(new QLabel(tr("Insert date:"), AParent), ARow + 1, 0);
        ADate = new QLabel(AParent);
        AGrid->addWidget(ADate, ARow + 1, 1);
        AGrid->setColumnStretch(1, 1);
    };

    tsNote = new QWidget(pcNote);
    tsNote->setObjectName(QStringLiteral("tsNote"));
    auto *g1 = new QGridLayout(tsNote);
    eNote = new QPlainTextEdit(tsNote);
    eNote->setObjectName(QStringLiteral("eNote"));
    // Long lines wrap at the editor's width: a note is read from its start, never through a
    // sideways scroll that hides its beginning.
    eNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    eNote->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    g1->addWidget(eNote, 0, 0, 1, 2);
    infoRows(tsNote, g1, 1, lUser, lDate);
    lUser->setObjectName(QStringLiteral("lUser"));
    lDate->setObjectName(QStringLiteral("lDate"));
    pcNote->addTab(tsNote, tr("Note"));

    tsNotesHist = new QWidget(pcNote);
    tsNotesHist->setObjectName(QStringLiteral("tsNotesHist"));
    auto *g2 = new QGridLayout(tsNotesHist);
    eNoteHist = new QPlainTextEdit(tsNotesHist);
    eNoteHist->setObjectName(QStringLiteral("eNoteHist"));
    eNoteHist->setReadOnly(true);
    eNoteHist->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    eNoteHist->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Spans three columns, one more than on the first tab, because the arrow buttons take column 2
    // beside the author and date rows.
    g2->addWidget(eNoteHist, 0, 0, 1, 3);
    infoRows(tsNotesHist, g2, 1, lUserHist, lDateHist);
    lUserHist->setObjectName(QStringLiteral("lUserHist"));
    lDateHist->setObjectName(QStringLiteral("lDateHist"));
    auto *nav = new QHBoxLayout;
    bNotesHistPrev = new QPushButton(tsNotesHist);
    bNotesHistPrev->setObjectName(QStringLiteral("bNotesHistPrev"));
    bNotesHistPrev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    bNotesHistPrev->setFixedSize(40, 40);
    bNotesHistNext = new QPushButton(tsNotesHist);
    bNotesHistNext->setObjectName(QStringLiteral("bNotesHistNext"));
    bNotesHistNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    bNotesHistNext->setFixedSize(40, 40);
    nav->addWidget(bNotesHistPrev);
    nav->addWidget(bNotesHistNext);
    g2->addLayout(nav, 1, 2, 2, 1);
    pcNote->addTab(tsNotesHist, tr("History of notes"));

    // Moves towards index 0, the newest version. The bounds checks in both handlers keep HistIndex
    // inside the history.
    connect(bNotesHistPrev, &QPushButton::clicked, this, [this] {
        if (HistIndex > 0) {
            --HistIndex;
            ShowHistItem();
        }
    });
    connect(bNotesHistNext, &QPushButton::clicked, this, [this] {
        if (HistIndex < HistCount() - 1) {
            ++HistIndex;
            ShowHistItem();
        }
    });
}

// Each showing starts again at the newest version. With a null or empty history the tab is hidden,
// so its empty fields are never seen.
void TfInsertNote::showEvent(QShowEvent *AEvent)
{
    TfGuiBaseOkCancel::showEvent(AEvent);
    if (HistCount() > 0) {
        HistIndex = 0;
        ShowHistItem();
    } else {
        pcNote->setTabVisible(pcNote->indexOf(tsNotesHist), false);
    }
}

// Shows the version at HistIndex and sets the arrows to match: with three versions, index 0 leaves
// only Next enabled, index 1 both and index 2 only Previous.
void TfInsertNote::ShowHistItem()
{
    if (HistIndex < 0 || HistIndex >= HistCount())
        return;
    const TNote &n = (*History)[std::size_t(HistIndex)];
    eNoteHist->setPlainText(n.NoteText);
    lUserHist->setText(n.UserStr);
    lDateHist->setText(StdDateTimeText(n.InsertDate));
    bNotesHistPrev->setEnabled(HistIndex > 0);
    bNotesHistNext->setEnabled(HistIndex < HistCount() - 1);
}

void TfInsertNote::LimitNoteLength()
{
    // With 4005 characters the excess is 5, and the five before the cursor go. The removal emits
    // textChanged and enters this method again, where the excess is 0 and the recursion ends.
    const int excess = eNote->toPlainText().length() - MaxNoteLength;
    if (excess <= 0)
        return;
    // As a memo with a maximum length: what was just typed or pasted beyond the limit is
    // dropped (the text before the cursor); a longer text set at once loses its tail.
    QTextCursor c = eNote->textCursor();
    // Fewer characters than the excess lie before the cursor, for instance position 3 with an
    // excess of 5, so the cut is made at the end of the text instead.
    if (c.position() < excess)
        c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, excess);
    c.removeSelectedText();
}

void TfInsertNote::bOkClick()
{
    if (!m_canEdit)
        return;
    // Cut here as well, because a loaded text that was never edited has not passed through
    // LimitNoteLength.
    const QString text = eNote->toPlainText().left(MaxNoteLength);
    QString error;
    bool written = false;
    try {
        // Thrown inside the try block, so a missing sample or write function ends in the same
        // error message as a failed write.
        if (!Item || !Item->ChannelInfo)
            throw EQuorAppView(QStringLiteral("[internal] TfInsertNote - sample not assigned"));
        if (!m_write)
            throw EQuorAppView(QStringLiteral("[internal] TfInsertNote - note write not assigned"));
        written = m_write(Item->ChannelInfo->GetDbIdChannel(), text, Item->DateTime2(), error);
    } catch (const std::exception &e) {
        written = false;
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // Nothing may leave this method by exception, since it runs as a slot and Qt does not
        // support exceptions passing through its signal delivery.
        written = false;
        error = QStringLiteral("Unknown exception");
    }
    if (!written) {
        // Refused: the sample stays as it was and the dialog stays open with the text.
        if (!error.isEmpty())
            uiSeam().error(this, rs(rsid::Error), error);
        return;
    }
    // An empty text has deleted the note: the sample loses its note mark.
    Item->SetNote(text);
    // Text and mark change together and only after the write succeeded, so the grid does not show
    // a note that was refused.
    Item->NoteExists = !text.isEmpty();
    accept();
}
