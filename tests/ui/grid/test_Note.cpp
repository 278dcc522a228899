// The note dialog: its three states, the history navigation, writing on OK and a refused
// write, the empty note and the length limit.
#include "test_HistoryGridFixture.h"

#include "model/QuorExceptions.h"
#include "model/TFlatItem.h"
#include "platform/UiSeam.h"
#include "kernel/QuorDisplayFormats.h"
#include "ui/grid/TfQuorNote.h"
#include "UiPictures.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest/QTest>

using namespace gridfix;

namespace {

struct Write {
    int calls = 0;
    int channel = 0;
    QString note;
    TDateTime time = 0;
    bool refuse = false;
    bool raise = false;
    TNoteWriteFunc func()
    {
        return [this](int c, const QString &n, TDateTime t, QString &err) {
            ++calls;
            channel = c;
            note = n;
            time = t;
            // Counting and recording come before the failures, so a failed write counts in calls
            // as well. An exception wins if both flags are set.
            if (raise)
                throw EQuorSrv("[Insert/Update note failed] Sample not found");
            // The returned refusal carries its reason in err, and its text differs from the
            // exception's, so a test can tell which of the two paths filled the message box.
            if (refuse) {
                err = "[Insert/Update note failed] Channel not found";
                return false;
            }
            return true;
        };
    }
};

// One sample on channel 42. Its two times lie an hour apart, 10:00 in DateTime and 9:00 in
// DateTime2, so a check can tell which of them the dialog used. The item points at a channel made
// through chans, hence both live in one object.
struct Sample {
    TQuorChannelInfoList chans;
    TFlatItem item;
    Sample()
    {
        item.ChannelInfo = addChannel(chans, {42, 1, dtSensAnlg, "D", "T"});
        item.SetDateTime(dt::encodeDateTime(2026, 12, 16, 10, 0, 0));
        item.SetDateTime2(dt::encodeDateTime(2026, 12, 16, 9, 0, 0));
    }
};

bool historyTabVisible(TfInsertNote &d) { return d.pcNote->isTabVisible(d.pcNote->indexOf(d.tsNotesHist)); }

} // namespace

TEST(Note, InsertOnASampleWithoutNote)
{
    Sample s;
    Write w;
    TfInsertNote d(true, nullptr, QString(), 0, false, &s.item, w.func());
    d.show();
    EXPECT_EQ(d.windowTitle(), "Insert note");
    EXPECT_TRUE(d.eNote->toPlainText().isEmpty());
    EXPECT_FALSE(d.eNote->isReadOnly());
    EXPECT_TRUE(d.lUser->text().isEmpty());
    EXPECT_TRUE(d.lDate->text().isEmpty());
    EXPECT_FALSE(historyTabVisible(d));
    EXPECT_TRUE(d.bOk->isVisible());

    // The write is keyed by the channel id and DateTime2, here 42 and 9:00, not by the 10:00 of
    // DateTime. After a successful write the dialog updates the item itself, both text and mark,
    // so its owner sees the new note without reading it again.
    d.eNote->setPlainText("first");
    d.bOk->click();
    EXPECT_EQ(w.calls, 1);
    EXPECT_EQ(w.channel, 42);
    EXPECT_EQ(w.note, "first");
    EXPECT_EQ(w.time, s.item.DateTime2());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(s.item.Note(), "first");
    EXPECT_TRUE(s.item.NoteExists);
}

TEST(Note, UpdateShowsTheNoteWithAuthorAndDate)
{
    Sample s;
    s.item.SetNote(QString("old text"));
    s.item.NoteExists = true;
    Write w;
    // In this time 5 occurs as the seconds and nowhere else, so finding "05" in the label proves
    // that the seconds are shown.
    const TDateTime ins = dt::encodeDateTime(2026, 1, 2, 3, 4, 5);
    TfInsertNote d(true, nullptr, "alice", ins, true, &s.item, w.func());
    d.show();
    EXPECT_EQ(d.windowTitle(), "Update note");
    EXPECT_EQ(d.eNote->toPlainText(), "old text");
    EXPECT_EQ(d.lUser->text(), "alice");
    EXPECT_EQ(d.lDate->text(), StdDateTimeText(ins));
    EXPECT_TRUE(d.lDate->text().contains("05")) << d.lDate->text().toStdString();
}

TEST(Note, ShowIsReadOnlyWithoutOk)
{
    Sample s;
    s.item.SetNote(QString("seen"));
    s.item.NoteExists = true;
    // No writer is needed here, because the read-only dialog hides its OK button.
    TfInsertNote d(false, nullptr, "bob", dt::encodeDate(2026, 5, 5), true, &s.item, nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Note");
    EXPECT_TRUE(d.eNote->isReadOnly());
    EXPECT_FALSE(d.bOk->isVisible());
    EXPECT_EQ(d.eNote->toPlainText(), "seen");
    EXPECT_EQ(d.lUser->text(), "bob");
}

TEST(Note, HistoryNavigationStaysWithinItsBounds)
{
    Sample s;
    // The history runs from newest to oldest and the dialog opens on the first entry, so Next
    // moves to older notes and Prev back to newer ones.
    std::vector<TNote> hist = {{dt::encodeDate(2026, 3, 3), "u3", "third"},
                               {dt::encodeDate(2026, 2, 2), "u2", "second"},
                               {dt::encodeDate(2026, 1, 1), "u1", "first"}};
    TfInsertNote d(false, &hist, "u", 0, true, &s.item, nullptr);
    d.show();
    EXPECT_TRUE(historyTabVisible(d));
    struct Step { QPushButton *press; const char *text; const char *user; bool prev; bool next; };
    // The index goes 0, 1, 2, 2, 1, 0. The fourth step presses Next on the last entry and must
    // stay there; if the index had moved on to 3, the following Prev would show "first" instead of
    // "second". The null button in the first step checks the state right after opening.
    const std::vector<Step> steps = {{nullptr, "third", "u3", false, true},
                                     {d.bNotesHistNext, "second", "u2", true, true},
                                     {d.bNotesHistNext, "first", "u1", true, false},
                                     {d.bNotesHistNext, "first", "u1", true, false},
                                     {d.bNotesHistPrev, "second", "u2", true, true},
                                     {d.bNotesHistPrev, "third", "u3", false, true}};
    for (const Step &st : steps) {
        // click() does nothing on a disabled button, so the signal is emitted directly to reach
        // the handler at the end of the list.
        if (st.press)
            emit st.press->clicked();  // also when disabled: the index must not leave the list
        EXPECT_EQ(d.eNoteHist->toPlainText(), st.text);
        EXPECT_EQ(d.lUserHist->text(), st.user);
        EXPECT_EQ(d.bNotesHistPrev->isEnabled(), st.prev);
        EXPECT_EQ(d.bNotesHistNext->isEnabled(), st.next);
    }
    EXPECT_TRUE(d.eNoteHist->isReadOnly());
}

TEST(Note, RefusedWriteShowsTheMessageKeepsTheDialogAndTheSample)
{
    for (bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        // The seam records message boxes in place of showing them, so the error box can be checked
        // and does not block the test.
        ScriptedUiSeam seam;
        Sample s;
        s.item.SetNote(QString("kept"));
        s.item.NoteExists = true;
        Write w;
        // Exactly one failure is set per pass: a returned refusal first, then an exception. Both
        // must end in the same error box and leave the same state behind.
        w.refuse = !raise;
        w.raise = raise;
        TfInsertNote d(true, nullptr, "u", 1, true, &s.item, w.func());
        d.show();
        d.eNote->setPlainText("new text");
        d.bOk->click();
        EXPECT_EQ(w.calls, 1);
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
        EXPECT_EQ(seam.boxes[0].caption, "Error");
        EXPECT_TRUE(seam.boxes[0].text.contains(raise ? "Sample not found" : "Channel not found"));
        // The typed text stays in the editor while the item keeps its old note: the item may
        // change after a successful write, not before, or the grid would show a note that was not
        // stored.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.eNote->toPlainText(), "new text");
        EXPECT_EQ(s.item.Note(), "kept");
        EXPECT_TRUE(s.item.NoteExists);

        // The user may retry.
        w.refuse = w.raise = false;
        // The same dialog and writer are used again; the cleared flags let this second call
        // through.
        d.bOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(s.item.Note(), "new text");
    }
}

TEST(Note, SavingAnEmptyNoteDeletesItAndClearsTheMark)
{
    Sample s;
    s.item.SetNote(QString("to delete"));
    s.item.NoteExists = true;
    Write w;
    TfInsertNote d(true, nullptr, "u", 1, true, &s.item, w.func());
    d.show();
    d.eNote->clear();
    // Deleting has no call of its own: the writer receives an empty text, and the item's mark is
    // cleared because the saved note is empty.
    d.bOk->click();
    EXPECT_EQ(w.calls, 1);
    EXPECT_TRUE(w.note.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(s.item.Note().isEmpty());
    EXPECT_FALSE(s.item.NoteExists);
}

TEST(Note, NoteIsLimitedTo4000Characters)
{
    Sample s;
    Write w;
    TfInsertNote d(true, nullptr, QString(), 0, false, &s.item, w.func());
    d.eNote->setPlainText(QString(3990, 'a'));
    // The cursor is put at the end so that the new characters follow the existing ones and the
    // check of the last ten means something.
    d.eNote->moveCursor(QTextCursor::End);
    // 3990 + 20 would be 4010; the paste is cut to the 10 characters that still fit, not rejected
    // as a whole.
    d.eNote->insertPlainText(QString(20, 'b'));  // a paste beyond the limit
    const QString t = d.eNote->toPlainText();
    EXPECT_EQ(t.length(), 4000);
    EXPECT_EQ(t.right(10), QString(10, 'b'));
    // Text set from code passes the same limit as typed or pasted text, so what reaches the writer
    // on OK cannot be longer either.
    d.eNote->setPlainText(QString(5000, 'c'));
    EXPECT_EQ(d.eNote->toPlainText().length(), 4000);
    d.show();
    d.bOk->click();
    EXPECT_EQ(w.note.length(), 4000);
}

TEST(Note, OwnerOnlyConstructorIsRefused)
{
    try {
        TfInsertNote d(nullptr);
        // FAIL returns from the test without throwing, so the handler below sees nothing but the
        // constructor's own exception.
        FAIL();
    } catch (const EQuorBase &e) {
        EXPECT_EQ(e.message(), "TfInsertNote.Create(AOwner: TComponent) ..bad constructor called");
    }
}

TEST(Note, TypingStartsInTheNoteAndTheDialogNamesItsSample)
{
    // Table: editable or not, an existing note or none.
    for (const bool canEdit : {true, false}) {
        Sample s;
        s.item.SetNote(QString("old"));
        s.item.NoteExists = true;
        Write w;
        TfInsertNote d(canEdit, nullptr, "alice", 0, true, &s.item, w.func());
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_EQ(d.focusWidget(), d.eNote) << canEdit;
        // Which channel and which time: device, channel caption and the sample's own time.
        const QString sampleTime = dt::toQDateTime(s.item.DateTime()).toString(::DateTimeDisplayFormat);
        EXPECT_TRUE(d.lNoteFor->isVisible());
        // The label names the sample by DateTime, the 10:00 of the fixture, although a write goes
        // out with DateTime2.
        EXPECT_TRUE(d.lNoteFor->text().contains(s.item.ChannelInfo->GetChannelCaption())) << d.lNoteFor->text().toStdString();
        EXPECT_TRUE(d.lNoteFor->text().contains(s.item.ChannelInfo->GetDeviceText()));
        EXPECT_TRUE(d.lNoteFor->text().contains(sampleTime)) << d.lNoteFor->text().toStdString();
        if (!canEdit)
            continue;
        // A space is text, not a click on a button: the dialog stays and nothing is written.
        QTest::keyClicks(d.focusWidget(), " more");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(w.calls, 0);
        // The typed text lands behind "old", so the cursor starts at the end of an existing note.
        EXPECT_EQ(d.eNote->toPlainText(), "old more");
        uipics::savePictureOf(d, "note_dialog");
    }
}

TEST(Note, LongNoteWrapsAndIsShownFromItsStart)
{
    // One long line, then many short ones: shown, it is read from its first word; edited, the
    // typing goes after its end. Either way the lines wrap and nothing scrolls sideways.
    QStringList words;
    // The 300 words form a single paragraph far wider than the editor, so without wrapping the
    // horizontal scroll bar would get a range above 0.
    for (int i = 0; i < 300; ++i)
        words << QStringLiteral("word%1").arg(i);
    QString text = words.join(u' ');
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("\nline %1").arg(i);
    for (const bool canEdit : {false, true}) {
        Sample s;
        s.item.SetNote(text);
        s.item.NoteExists = true;
        Write w;
        TfInsertNote d(canEdit, nullptr, "alice", 0, true, &s.item, w.func());
        d.show();
        // Pending layout has to run first, or the scroll bars would be read before they know the
        // text's size.
        QApplication::processEvents();
        QPlainTextEdit &e = *d.eNote;
        EXPECT_EQ(e.horizontalScrollBar()->maximum(), 0) << canEdit;
        if (canEdit) {
            // A line break counts as one cursor position, just as in the string, so the end of the
            // text is at text.size().
            EXPECT_EQ(e.textCursor().position(), text.size());
            continue;
        }
        EXPECT_EQ(e.textCursor().position(), 0);
        EXPECT_EQ(e.verticalScrollBar()->value(), 0);
        // Position 0 under the top left corner shows that the first word is really in sight,
        // beyond what the cursor and scroll bar values say.
        EXPECT_EQ(e.cursorForPosition(QPoint(2, 2)).position(), 0);
        uipics::savePictureOf(d, "note_dialog_long_note");
    }
}
