/*
 * Paints one history grid cell at a time from the model's table. paint() resolves the view's index
 * to a table row and a grid column, then calls PaintCell() between a save and a restore of the
 * painter and inside an exception guard. PaintCell() works in layers, so the order of its steps
 * matters: row background, red ground and corner marks from the flags field, the value in the form
 * the column kind asks for, and the note mark on top. The helpers place lamps, labels and squares
 * at fixed pixel offsets from the cell's top left corner. The label pixmaps are built once and
 * reused by later cells.
 */
#include "ui/grid/QuorHistoryCellDelegate.h"

#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "ui/QuorGuiUtils.h"
#include "ui/grid/QuorHistoryRowWindow.h"
#include "ui/grid/QuorHistoryTableModel.h"

#include <QFont>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <array>
#include <atomic>

Q_LOGGING_CATEGORY(lcGridPaint, "quor.grid.paint")

using namespace gridcolors;

namespace {

// A lamp rectangle: fills L..R-1 x T..B-1 and draws its outline inside that area.
void outlinedRect(QPainter &p, int L, int T, int R, int B, const QColor &AFill, const QColor &APen)
{
    // A pen of width 0 draws one pixel wide at any scale, and drawRect() with such a pen covers
    // one pixel more than the given width and height, hence the - 1 below. A lamp passed as x to x
    // + 6 is drawn with width 5 and covers 6 pixels. The pen and brush stay changed on return.
    p.setPen(QPen(APen, 0));
    p.setBrush(AFill);
    p.drawRect(L, T, R - L - 1, B - T - 1);
}

// Level 1 is the upper lamp (red when set) and level 0 the lower one (yellow when set). An unset
// lamp stays visible as a white square with a grey outline. Note the parameter order: level 1
// comes first, the reverse of the callback in paintLamps().
void lampPair(QPainter &p, int x, int T, bool ALevel1, bool ALevel0)
{
    outlinedRect(p, x, T + 2, x + 6, T + 8, ALevel1 ? Red : White, ALevel1 ? Qt::black : Grey);
    outlinedRect(p, x, T + 10, x + 6, T + 16, ALevel0 ? Yellow : White, ALevel0 ? Qt::black : Grey);
}

void outputSquare(QPainter &p, int L, int T, int k, bool ASet)
{
    // The squares follow the 32 pixel step of labelPicture(), so both must change together. For k
    // = 5 the square covers L + 184 to L + 195, which ends exactly at the right edge of the 196
    // wide lamp box.
    const int x = L + 24 + 32 * k;
    outlinedRect(p, x, T + 3, x + 12, T + 15, ASet ? Red : White, Qt::black);
}

// Tiny 3 x 5 glyphs drawn pixel by pixel beside the transmitter lamps.
void tinyGlyph(QPainter &p, int x, int y, char c)
{
    static const std::array<const char *, 5> two = {"111", "001", "111", "100", "111"};
    static const std::array<const char *, 5> one = {"010", "110", "010", "010", "111"};
    static const std::array<const char *, 5> h = {"101", "101", "111", "101", "101"};
    static const std::array<const char *, 5> i = {"1", "1", "1", "1", "1"};
    static const std::array<const char *, 5> l = {"100", "100", "100", "100", "111"};
    static const std::array<const char *, 5> o = {"111", "101", "101", "101", "111"};
    const std::array<const char *, 5> *g = nullptr;
    switch (c) {
    case '2': g = &two; break;
    case '1': g = &one; break;
    case 'H': g = &h; break;
    case 'I': g = &i; break;
    case 'L': g = &l; break;
    case 'O': g = &o; break;
    // A character without a glyph draws nothing and leaves the pen as it was.
    default: return;
    }
    p.setPen(QPen(Grey, 0));
    for (int r = 0; r < 5; ++r)
        for (int k = 0; (*g)[std::size_t(r)][k]; ++k)
            if ((*g)[std::size_t(r)][k] == '1')
                p.drawPoint(x + k, y + r);
}

void tinyText(QPainter &p, int x, int y, const char *s)
{
    for (; *s; ++s) {
        tinyGlyph(p, x, y, *s);
        // The step is the glyph width plus one empty pixel: 1 + 1 for the narrow I, 3 + 1 for the
        // others. "LO" started at x therefore has its O at x + 4 to x + 6.
        x += *s == 'I' ? 2 : 4;
    }
}

void labelText(QPainter &p, int x, int y, const QString &AText)
{
    QFont f = p.font();
    f.setPixelSize(7);
    // The saved state keeps the 7 pixel font and the label colour from leaking into what the
    // caller draws next.
    p.save();
    p.setFont(f);
    p.setPen(LabelGrey);
    p.drawText(QRect(x, y, 40, 9), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, AText);
    p.restore();
}

// The 194 x 16 label pictures drawn left of the output lamps (made once).
QPixmap labelPicture(const std::array<const char *, 6> &ALabels)
{
    // Each label is right-aligned in the first 20 pixels of its 32 pixel step, which leaves the
    // other 12 free for the output square. An empty string leaves its step blank.
    QPixmap pm(194, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f = p.font();
    f.setPixelSize(8);
    p.setFont(f);
    p.setPen(LabelGrey);
    for (int k = 0; k < 6; ++k)
        if (ALabels[std::size_t(k)][0])
            p.drawText(QRect(32 * k, 0, 20, 16), Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(ALabels[std::size_t(k)]));
    return pm;
}

// The picture is a function-local static, so it is made on the first paint. A QPixmap needs a
// running QGuiApplication, which a global initialised before main() would not have.
const QPixmap &ilMulAlarmOutLeds()
{
    static const QPixmap pm = labelPicture({"O1", "O2", "O3", "O4", "O5", "O6"});
    return pm;
}
const QPixmap &ilTarnAlarmOutLeds()
{
    static const QPixmap pm = labelPicture({"O1", "O2", "O3", "O*", "O7", "O12"});
    return pm;
}
const QPixmap &ilWifiSensFlags()
{
    static const QPixmap pm = labelPicture({"", "F8", "", "F9", "", "F*"});
    return pm;
}

void lampBox(QPainter &p, int L, int T, int ARight)
{
    // QRect built from two points includes both corners, hence ARight - 1. With ARight = 142 the
    // box covers L + 2 to L + 141, 16 pixels high.
    p.fillRect(QRect(QPoint(L + 2, T + 1), QPoint(L + ARight - 1, T + 16)), LightGrey);
}

// A row of 16 or 8 lamp pairs in groups of four.
template <std::size_t N> void paintLamps(QPainter &p, int L, int T, const QByteArray &s)
{
    lampBox(p, L, T, 142);
    // The callback receives level 0 before level 1, while lampPair() takes them the other way
    // round.
    TQuorChannelInfo::ForEachAlarmState<N>(s, [&p, L, T](std::size_t i, bool ALevel0, bool ALevel1) {
        const int k = int(i);
        // Pairs are 8 pixels apart, with 4 more after each group of four. Pair 5 starts at 3 + 40
        // + 4 = 47, and pair 15 at 3 + 120 + 12 = 135, so its 6 pixels still fit the 142 wide box.
        lampPair(p, L + 3 + 8 * k + 4 * (k / 4), T, ALevel1, ALevel0);
    });
}

void paintSensLamps(QPainter &p, int L, int T, const QByteArray &s, TDevType dev)
{
    // Other device types have no lamp layout here, so the return comes before the grey box is
    // drawn and the cell keeps its background.
    if (!(dev == 1 || dev == 2 || dev == 3 || dev == 5 || dev == 6))
        return;
    lampBox(p, L, T, 142);
    // a0 holds the level 0 states and a1 the level 1 states, under the same index. The layouts
    // below use the first 4, 5 or 7 entries, depending on the device type.
    std::array<bool, 7> a0{}, a1{};
    TQuorChannelInfo::UnpackSensAlarmStates(s, 0, a0);
    TQuorChannelInfo::UnpackSensAlarmStates(s, 1, a1);
    // Four labelled pairs, 34 pixels apart. These device types differ in the fourth label only: P
    // for type 1, co2 for types 5 and 6.
    if (dev == 1 || dev == 5 || dev == 6) {
        const QString labels[4] = {QStringLiteral("T"), QStringLiteral("RH"), QStringLiteral("CV"),
                                   dev == 1 ? QStringLiteral("P") : QStringLiteral("co2")};
        for (int i = 0; i < 4; ++i) {
            labelText(p, L + 2 + 34 * i, T + 2, labels[i]);
            const int x = L + 28 + 34 * i;
            tinyGlyph(p, x - 5, T + 3, '2');
            tinyGlyph(p, x - 5, T + 11, '1');
            lampPair(p, x, T, a1[std::size_t(i)], a0[std::size_t(i)]);
        }
    } else if (dev == 2) {
        for (int i = 0; i < 5; ++i) {
            labelText(p, L + 4 + 27 * i, T + 2, QString::number(i + 1));
            tinyText(p, L + 11 + 27 * i, T + 3, "HI");
            tinyText(p, L + 11 + 27 * i, T + 11, "LO");
            lampPair(p, L + 19 + 27 * i, T, a1[std::size_t(i)], a0[std::size_t(i)]);
        }
    } else {  // device type 3
        tinyGlyph(p, L + 5, T + 3, '2');
        tinyGlyph(p, L + 5, T + 11, '1');
        const char *labels[4] = {"T", "RH", "CV", "P"};
        for (int i = 0; i < 4; ++i) {
            // The one-letter labels T and P move 7 pixels right, closer to their lamps, while RH
            // and CV need the full space. T lands at L + 14 with its lamps at L + 23.
            const int shift = i == 0 || i == 3 ? 7 : 0;
            labelText(p, L + 7 + 25 * i + shift, T + 2, QString::fromLatin1(labels[i]));
            lampPair(p, L + 23 + 25 * i, T, a1[std::size_t(i)], a0[std::size_t(i)]);
        }
        labelText(p, L + 110, T + 2, QStringLiteral("IN"));
        // The three pairs after IN take states 4 to 6. The last one ends at L + 140, inside the
        // box that ends at L + 141.
        const int xs[3] = {L + 121, L + 128, L + 135};
        for (int k = 0; k < 3; ++k)
            lampPair(p, xs[k], T, a1[std::size_t(4 + k)], a0[std::size_t(4 + k)]);
    }
}

void paintOutputs(QPainter &p, const QRect &ARect, const QByteArray &s, TGridCellKind AKind)
{
    const int L = ARect.x(), T = ARect.y();
    lampBox(p, L, T, 196);
    const QPixmap &pic = AKind == TGridCellKind::MulOutputs    ? ilMulAlarmOutLeds()
                         : AKind == TGridCellKind::TarnOutputs ? ilTarnAlarmOutLeds()
                                                               : ilWifiSensFlags();
    DrawCellBitmap(p, ARect, pic, caLeft);
    // The flags are indexed from 0, while the O labels count from 1: O7 is o[6] and O12 is o[11].
    // The F labels count from 0, so F8 is o[8].
    std::array<bool, 16> o{};
    TQuorChannelInfo::UnpackAlarmOutputs(s, o);
    if (AKind == TGridCellKind::MulOutputs) {
        for (int k = 0; k < 6; ++k)
            outputSquare(p, L, T, k, o[std::size_t(k)]);
    } else if (AKind == TGridCellKind::TarnOutputs) {
        // The fourth square, O*, stands for five outputs and lights when at least one of them is
        // set. With only o[7] set, O* is red and the other five squares stay white.
        // FormatTarnCounted() in the CSV export combines the same outputs, so change both
        // together.
        const bool shown[6] = {o[0], o[1], o[2], o[3] || o[4] || o[5] || o[7] || o[8], o[6], o[11]};
        for (int k = 0; k < 6; ++k)
            outputSquare(p, L, T, k, shown[k]);
    } else {
        // These squares use steps 1, 3 and 5 because the label picture leaves 0, 2 and 4 blank. F*
        // lights for o[11], o[12] or o[13].
        outputSquare(p, L, T, 1, o[8]);
        outputSquare(p, L, T, 3, o[9]);
        outputSquare(p, L, T, 5, o[11] || o[12] || o[13]);
    }
}

// Data types whose cells show the two small flag squares at the right edge. The red ground for
// flag bit 0 does not depend on this list.
bool hasFlagMarks(TDataType t)
{
    return t == dtRqAnlg || t == dtRqBin || t == dtSensAnlg || t == dtSensBin || t == dtMulAnlg || t == dtMulBin
        || t == dtTarnAnlg || t == dtTarnBin || t == dtWifiSensAnlg;
}

void drawCellString(QPainter &p, const QRect &ARect, const QString &AText, bool ARight)
{
    const int L = ARect.x(), T = ARect.y(), R = ARect.x() + ARect.width(), B = ARect.y() + ARect.height();
    p.save();
    // The clip ends 10 pixels before the right edge, so long text cannot run over the flag
    // squares, which start at R - 8. IntersectClip narrows the clip already set on the painter and
    // does not replace it.
    p.setClipRect(QRect(QPoint(L, T), QPoint(R - 10 - 1, B - 1)), Qt::IntersectClip);
    p.setPen(Qt::black);
    if (ARight)
        p.drawText(QRect(QPoint(L, T + 3), QPoint(R - 13 - 1, B - 1)), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                   AText);
    else
        p.drawText(QRect(QPoint(L + 2, T + 3), QPoint(R + 1000, B - 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   AText);
    p.restore();
}

void paintNoteMark(QPainter &p, int L, int B, const TFlatItem &AItem)
{
    // An item with an empty note text gets the light blue mark, one with text the strong blue.
    const QColor c = AItem.Note().isEmpty() ? SkyBlue : Blue;
    p.setPen(QPen(c, 0));
    p.setBrush(c);
    // A right triangle in the bottom left corner. The white line that follows draws a small N
    // inside it.
    p.drawPolygon(QPolygon({QPoint(L, B - 1), QPoint(L, B - 17), QPoint(L + 16, B - 1)}));
    p.setPen(QPen(White, 0));
    p.drawPolyline(QPolygon({QPoint(L + 2, B - 3), QPoint(L + 2, B - 8), QPoint(L + 6, B - 3), QPoint(L + 6, B - 9)}));
}

} // namespace

QuorHistoryCellDelegate::QuorHistoryCellDelegate(QObject *AParent) : QStyledItemDelegate(AParent) {}

QSize QuorHistoryCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Rows have one height (the lamps need 17 pixels); nothing is measured per row.
    return QSize(50, 19);
}

void QuorHistoryCellDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                    const QModelIndex &AIndex) const
{
    const QuorHistoryTableModel *m = nullptr;
    int row = -1;
    // m and row are filled by Resolve(), so m may be used only after it has succeeded.
    const TQuorGridColumn *c = QuorHistoryRowWindow::Resolve(AIndex, m, row) ? m->Column(AIndex.column()) : nullptr;
    if (!c)
        return;
    APainter->save();
    try {
        APainter->setFont(AOption.font);
        PaintCell(*APainter, AOption.rect, AOption.state & QStyle::State_Selected, *m, row, *c);
    } catch (const std::exception &e) {
        // A failing cell keeps what was drawn; say it once, a repaint would repeat it forever.
        static std::atomic<bool> told{false};
        // exchange() returns the former value, so one warning is logged per program run, for all
        // delegates together. Exceptions not derived from std::exception are swallowed without a
        // message.
        if (!told.exchange(true))
            qCWarning(lcGridPaint).noquote() << "cell drawing failed:" << e.what();
    } catch (...) {
    }
    APainter->restore();
}

void QuorHistoryCellDelegate::PaintCell(QPainter &p, const QRect &ARect, bool ASelected, const QuorHistoryTableModel &AModel,
                                        int ARow, const TQuorGridColumn &AColumn)
{
    const TFinalDataSetPtr &t = AModel.Table();
    // A row outside the table still gets its plain background, so the cell does not keep old
    // pixels.
    const bool rowOk = t && ARow >= 0 && ARow < t->RowCount();
    QColor bg = ASelected ? SkyBlue : White;
    if (rowOk && t->RowInterrupt(ARow))
        bg = LightRed;  // wins over the selection
    p.fillRect(ARect, bg);
    if (!rowOk)
        return;
    const int L = ARect.x(), T = ARect.y(), R = ARect.x() + ARect.width(), B = ARect.y() + ARect.height();
    p.setPen(Qt::black);

    // Handled before the channel test below, so this column is drawn without a channel or a field.
    if (AColumn.Kind == TGridCellKind::DateTime) {
        p.drawText(QRect(QPoint(L + 5, T + 3), QPoint(R - 1, B - 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   AModel.CellText(ARow, AColumn));
        return;
    }
    // A column whose channel was not found is drawn empty.
    if (!AColumn.Drawn || !AColumn.Channel || AColumn.Field < 0)
        return;
    const TQuorChannelInfo &ch = *AColumn.Channel;

    bool flgsNull = true;
    unsigned flags = 0;
    if (AColumn.FlgsField >= 0) {
        const QVariant f = t->Value(ARow, AColumn.FlgsField);
        flgsNull = !f.isValid() || f.isNull();
        flags = flgsNull ? 0u : f.toUInt();
    }
    // Bit 0 paints the whole cell red, over both the selection and the interrupt colour. The flags
    // are read before the value, so a cell with a null value still shows them. A value of 5 (1 +
    // 4) gives the red ground and the upper red square, set apart by its black outline.
    if (flags & 1u)
        p.fillRect(ARect, Red);
    if (!flgsNull && hasFlagMarks(ch.GetDataType())) {
        if (flags & 2u)
            outlinedRect(p, R - 8, T + 10, R - 2, T + 16, Yellow, Qt::black);
        if (flags & 4u)
            outlinedRect(p, R - 8, T + 2, R - 2, T + 8, Red, Qt::black);
    }

    const QVariant v = t->Value(ARow, AColumn.Field);
    // A null value ends the cell here, before the note mark.
    if (!v.isValid() || v.isNull())
        return;
    switch (AColumn.Kind) {
    case TGridCellKind::RightValue:
        drawCellString(p, ARect, ch.GetValueText(v.toDouble()), true);
        break;
    case TGridCellKind::StateText:
        drawCellString(p, ARect, ch.GetBinDesc(v.toBool()), false);
        break;
    case TGridCellKind::LeftText:
        drawCellString(p, ARect, v.toString(), false);
        break;
    case TGridCellKind::Lamps16:
        paintLamps<16>(p, L, T, v.toByteArray());
        break;
    case TGridCellKind::Lamps8:
        paintLamps<8>(p, L, T, v.toByteArray());
        break;
    case TGridCellKind::SensLamps:
        paintSensLamps(p, L, T, v.toByteArray(), ch.GetDeviceType());
        break;
    case TGridCellKind::MulOutputs:
    case TGridCellKind::TarnOutputs:
    case TGridCellKind::WifiFlags:
        paintOutputs(p, ARect, v.toByteArray(), AColumn.Kind);
        break;
    default:
        break;
    }

    // Drawn last so that the mark lies over the value and the lamp box.
    if (const TFlatItem *item = AModel.NoteItem(ARow, AColumn); item && item->NoteExists)
        paintNoteMark(p, L, B, *item);
}
