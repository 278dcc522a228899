#pragma once
// What the table report prints, worked out before any painting: its columns (the shown
// channel columns of the history table), the three header texts of each, the device list,
// the cell texts, the interruption marks and the alarm lamps of every cell. Built in the GUI
// thread; afterwards it reads only its own copies and the shared table, so pages can be
// painted in a worker while the viewer goes on.
#include "db/load/QuorFinalDataSet.h"
#include "model/TDataType.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TQuorChannelInfo;
class TQuorChannelInfoList;

// The lamp pictures of alarm columns (125 x 15 pixels, lamps drawn in them).
enum class TQuorStatePicture : std::uint8_t {
    None, RqLeds, LumoLeds, VarpoLeds, LumoairLeds, DunmoLeds, MulStates, TarnStates, TarnLeds, WifiSensStates,
    WifiSensLeds
};

// One lamp of a picture, in the picture's pixels; lit lamps are black, the others white.
struct TQuorLamp {
    QRect Rect;
    bool Lit = false;
    bool operator==(const TQuorLamp &) const = default;
};

namespace quorlamps {
inline constexpr QSize StatePictureSize{125, 15};
inline constexpr QSize ValLedsSize{8, 15};
// The picture of a column by its field name and channel; None for every other column.
TQuorStatePicture StatePictureFor(const QString &AFieldName, TDataType AType, TDevType ADevType);
// Every lamp of a picture with the ones the state bytes light.
std::vector<TQuorLamp> StateLamps(TQuorStatePicture APicture, const QByteArray &AStates);
// The two alarm lamps at the right of a value: upper alarm 2 (flag bit 2), lower alarm 1
// (bit 1); empty (the picture hidden) when neither is set.
std::vector<TQuorLamp> ValLeds(int AFlgs);
// Channels whose type code has no alarm lamps beside its value.
bool ValLedsAllowed(int AChannelTypeCode);
} // namespace quorlamps

// The kind word of a column of a channel with more than one column.
QString ReportColumnKind(TDataType AType, const QString &AFieldName);

struct TQuorReportColumn {
    int Field = -1;
    QString Name;
    bool Join = false;
    int FlgsField = -1;
    std::shared_ptr<const TQuorChannelInfo> Channel;  // a copy; null for the date and time
    int ChannelId = 0;
    int Serial = 0;
    QString DeviceText;
    QString ChannelLabel;
    QString Kind;        // empty unless a neighbour is of the same channel and part
    bool HideText = false;
    bool LedsAllowed = false;
    TQuorStatePicture Picture = TQuorStatePicture::None;

    bool SameChannel(const TQuorReportColumn &AOther) const
    {
        return Channel && AOther.Channel && ChannelId == AOther.ChannelId && Join == AOther.Join;
    }
};

class TQuorTableReportModel {
public:
    // Raises EQuorAppView "[TDMViewerPrint.PrepareReport]..." when a column's channel is not
    // among the shown channels.
    TQuorTableReportModel(TFinalDataSetPtr ATable, const TQuorChannelInfoList &AShown, QString ADateTimeFormat);

    // "date_time", "interrupt", then the fields that get a column.
    QStringList HeaderFields;
    // Device captions of the printed columns, each once, in column order.
    QStringList DeviceCaptions;
    // The printed columns: the date and time first, then the channel columns.
    std::vector<TQuorReportColumn> Columns;

    int RowCount() const { return m_table ? m_table->RowCount() : 0; }
    bool RowInterrupt(int ARow) const { return m_table->RowInterrupt(ARow); }
    QString CellText(int ARow, int ACol) const;
    // Bit 0 of the row's flags of the column's channel and part.
    bool ColInterrupt(int ARow, int ACol) const;
    std::vector<TQuorLamp> ValLeds(int ARow, int ACol) const;
    // The column's picture and its lamps for the row; None when the field is null.
    TQuorStatePicture StatePicture(int ARow, int ACol) const;
    std::vector<TQuorLamp> StateLamps(int ARow, int ACol) const;

    // Channel columns (indexes into Columns, from 1) of each page slice when APerPage fit
    // beside the date and time; a channel's columns stay together where they fit on a page.
    std::vector<std::vector<int>> Slices(int APerPage) const;
    // Header texts of a column as a slice shows it: the device caption over the first column
    // of each device, the channel caption over the first column of each channel.
    QString HeaderDevice(const std::vector<int> &ASlice, int AIndex) const;
    QString HeaderChannel(const std::vector<int> &ASlice, int AIndex) const;

private:
    int flags(int ARow, int ACol, bool &AIsNull) const;

    TFinalDataSetPtr m_table;
    QString m_dateTimeFormat;
};
