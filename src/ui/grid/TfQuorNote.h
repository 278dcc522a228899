#pragma once
// The note of one sample: shown read-only, or inserted and updated, with the history of its
// earlier versions. The dialog reads nothing itself; it writes only on OK, through the write
// operation its caller hands in, and then updates the loaded sample so that the grid's note
// mark follows at once.
#include "model/QuorTypes.h"
#include "platform/TDateTime.h"
#include "ui/uGuiBaseOkCancelForm.h"

#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFlatItem;

// Writes the note of a sample: channel id, text (an empty text deletes the note) and sample
// time. Returns false when the database refused it, with the reason in AError (an empty
// reason: already reported elsewhere). May also raise.
using TNoteWriteFunc = std::function<bool(int AChannelId, const QString &ANote, TDateTime ASampleTime,
                                          QString &AError)>;

// The standard date-and-time text: the locale's short date and its time with
// seconds.
QString StdDateTimeText(TDateTime AValue);

class TfInsertNote : public TfGuiBaseOkCancel {
    Q_OBJECT
public:
    // The database keeps at most this many characters of a note.
    static constexpr int MaxNoteLength = 4000;

    // Refused: the dialog needs its arguments.
    explicit TfInsertNote(QWidget *AOwner);
    // AHistory: the earlier versions, newest first (not owned, may be nullptr); AItem: the
    // sample (not owned); AWrite: the write, needed only when ACanEdit.
    TfInsertNote(bool ACanEdit, const std::vector<TNote> *AHistory, const QString &AUserStr,
                 TDateTime AInsertDate, bool ANoteExists, TFlatItem *AItem, TNoteWriteFunc AWrite);

    // Which sample the note belongs to: device, channel and the sample's time.
    QLabel *lNoteFor = nullptr;
    QTabWidget *pcNote = nullptr;
    QWidget *tsNote = nullptr;
    QWidget *tsNotesHist = nullptr;
    QPlainTextEdit *eNote = nullptr;
    QLabel *lUser = nullptr;
    QLabel *lDate = nullptr;
    QPlainTextEdit *eNoteHist = nullptr;
    QLabel *lUserHist = nullptr;
    QLabel *lDateHist = nullptr;
    QPushButton *bNotesHistPrev = nullptr;
    QPushButton *bNotesHistNext = nullptr;

    const std::vector<TNote> *History = nullptr;
    int HistIndex = 0;
    TFlatItem *Item = nullptr;

    void ShowHistItem();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void BuildForm();
    void bOkClick();
    void LimitNoteLength();
    int HistCount() const { return History ? int(History->size()) : 0; }

    bool m_canEdit = false;
    TNoteWriteFunc m_write;
};
