#pragma once
// Builds the history grid's columns from the fields of the final history table, one field per
// step, each step run by the GUI thread's event loop so that the window repaints and takes the
// Cancel button between fields.
//
// TQuorColsPreparer is the step: it turns field Count into columns, titles and widths of a
// TQuorGridLayout. TQuorGridColumnBuilder paces the steps with a zero-interval timer (one step
// per event-loop turn) and reports progress and the end; the end arrives from the event loop,
// never from inside Cancel().
#include <QFontMetrics>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TQuorChannelInfo;
class TQuorChannelInfoList;

// How a column's cells are drawn.
enum class TGridCellKind : std::uint8_t {
    None,         // a field the grid does not draw (background and marks only)
    DateTime,     // the row's time
    RightValue,   // number by the channel's value text, right-aligned
    LeftText,     // stored text, left-aligned
    StateText,    // two-state text of the channel, left-aligned
    Lamps16,      // 16 input lamp pairs
    Lamps8,       // 8 channel lamp pairs
    SensLamps,    // transmitter lamps by device type
    MulOutputs,   // output lamps of a multi-channel alarm unit
    TarnOutputs,  // output lamps of a Tarn alarm unit
    WifiFlags,    // flag lamps of a Wi-Fi sensor
};

struct TQuorGridColumn {
    int Field = -1;                            // index of the bound field in the table
    QString FieldName;
    QString Title;                             // sub-column title; the channel title when alone
    int Width = 50;
    const TQuorChannelInfo *Channel = nullptr; // nullptr for the date and time
    bool Join = false;
    TGridCellKind Kind = TGridCellKind::None;
    bool Drawn = false;                        // a value field the grid draws (with its marks)
    int FlgsField = -1;                        // the channel's "flgs" and "note" fields, -1 none
    int NoteField = -1;
    int DeviceTitle = -1;                      // index into TQuorGridLayout::DeviceTitles, -1 none
    int ChannelTitle = -1;                     // index into ChannelTitles; -1: Title fills both lower bands
};

// A group title over adjacent columns.
struct TQuorGridTitle {
    QString Title;
    int FirstColumn = 0;
    int Span = 0;  // number of columns under it
};

struct TQuorGridLayout {
    std::vector<TQuorGridColumn> Columns;
    std::vector<TQuorGridTitle> DeviceTitles;
    std::vector<TQuorGridTitle> ChannelTitles;
    bool operator==(const TQuorGridLayout &) const = default;
};
bool operator==(const TQuorGridColumn &a, const TQuorGridColumn &b);
bool operator==(const TQuorGridTitle &a, const TQuorGridTitle &b);

// The draw kind of a field by its name and its channel's data type (None when not drawn).
TGridCellKind GridCellKindOf(const QString &AFieldName, const TQuorChannelInfo &AChannel);
// A value field: its name holds "anlg", "analog_min", "analog_max", "bin", "states", "text" or
// "stts_mul_alrm" (never "date_time", "interrupt", "flgs", "note" or "stts_counted").
bool IsValueFieldName(const QString &AFieldName);

class TQuorColsPreparer {
public:
    // AFields: the table's field names in order; AChannels: the kernel's shown channels (not
    // owned, must outlive the preparer); AMetrics: the grid's font; ADateTimeSample: the current
    // time as the grid shows it (sizes the date and time column).
    TQuorColsPreparer(const QStringList &AFields, const TQuorChannelInfoList *AChannels,
                      const QFontMetrics &AMetrics, const QString &ADateTimeSample);

    int FieldCount() const { return int(m_fields.size()); }
    int Count = 0;           // index of the next field
    bool Cancelled = false;

    // True while a step is left: the table's last field (the last channel's "note") makes no
    // column and is never offered.
    bool HasNextStep() const { return !Cancelled && Count < FieldCount() - 1; }

    // Builds the columns of field Count. Whatever happens, Count advances and the progress
    // percent is reported afterwards; a channel that cannot be found raises EQuorAppView after
    // that.
    void PrepareNextColumn();
    std::function<void(int APercent)> OnProgress;

    const TQuorGridLayout &Layout() const { return m_layout; }

private:
    void PrepareField(int AIndex);
    // The steps of PrepareField, in the order it takes them.
    void AddDateTimeColumn(int AIndex);
    // Raises EQuorAppView when the field has no channel.
    const TQuorChannelInfo *FindChannel(const QString &AName) const;
    void UpdateDeviceTitle(const TQuorChannelInfo &AChannel);
    void AddFirstChannelColumn(int AIndex, const TQuorChannelInfo &AChannel, bool AJoin);
    int FirstColumnWidth(const QString &ATitle, const TQuorChannelInfo &AChannel) const;
    // Puts a channel title over the channel's first column once a second one follows.
    void OpenChannelTitle(const TQuorChannelInfo &AChannel);
    void AddFurtherChannelColumn(int AIndex, const TQuorChannelInfo &AChannel, bool AJoin);
    // Appends a column of AChannel under the current device title; returns its index.
    int AddChannelColumn(int AIndex, const TQuorChannelInfo &AChannel, bool AJoin, const QString &ATitle, int AWidth);
    int FieldIndex(const QString &AName) const { return m_fieldIndex.value(AName, -1); }
    int TextWidth(const QString &AText) const { return m_metrics.horizontalAdvance(AText); }

    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    const TQuorChannelInfoList *m_channels;
    QFontMetrics m_metrics;
    QString m_dateTimeSample;
    TQuorGridLayout m_layout;

    int DeviceTitle = -1;    // current device title, or none
    int LastSerial = -1;
    int ChannelTitle = -1;   // current channel's group title, or none
    int ChannelColumn = -1;  // current channel's first column
    int LastChanId = -1;
    bool LastJoin = false;
};

// Paces a preparer in the GUI thread. Start() returns at once; OnStep follows every step,
// OnEnd(cancelled) once at the end, both from the event loop.
class TQuorGridColumnBuilder : public QObject {
    Q_OBJECT
public:
    explicit TQuorGridColumnBuilder(std::unique_ptr<TQuorColsPreparer> APreparer,
                                    QObject *AParent = nullptr);
    ~TQuorGridColumnBuilder() override;

    void Start();
    // Stops the build after the step that is running; the end is then reported as cancelled.
    void Cancel();
    bool Running() const { return m_running; }

    TQuorColsPreparer &Preparer() { return *m_preparer; }

    std::function<void(int APercent)> OnProgress;
    std::function<void()> OnStep;            // the layout has changed
    std::function<void(bool ACancelled)> OnEnd;

private:
    void Tick();

    std::unique_ptr<TQuorColsPreparer> m_preparer;
    QTimer *m_timer;
    bool m_running = false;
};
