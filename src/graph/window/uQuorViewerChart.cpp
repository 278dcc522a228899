#include "graph/window/uQuorViewerChart.h"
#include "graph/window/uLightGraphNotes.h"

#include "graph/chart/ChartBulkMemory.h"
#include "graph/chart/ChartSampleSource.h"
#include "graph/templates/TGraphPatterns.h"
#include "model/TFlatBulkBlock.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "platform/ResourceStrings.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

TGraphSeriesKind GraphSeriesKindOf(TDataType type, bool online)
{
    TGraphSeriesKind k;
    k.Drawn = type != dtSensAlrm;
    switch (type) {
    case dtRqBin: case dtRqAlrm: case dtSensBin: case dtLoggerBin: case dtMulBin:
    case dtMulAlrm: case dtTarnBin: case dtTarnAlrm: case dtWifiSensAlrm:
        k.IsBinary = true;
        break;
    default: break;
    }
    if (online)
        k.HasAlarmSeries = !IsAlarmType(type);
    else
        k.HasAlarmSeries = !(IsAlarmType(type) || type == dtLoggerAnlg || type == dtLoggerBin);
    if (!k.Drawn)
        k.HasAlarmSeries = false;
    return k;
}

// The readers of a sample, kept in this file so that the build of a series inlines them.
namespace {

inline void AlarmsOf(const TFlatItem &item, bool &Alarm1, bool &Alarm2)
{
    const auto *w = item.As<TFlatItemWith2Alarms>();
    Alarm1 = w && w->Alarm1;
    Alarm2 = w && w->Alarm2;
}

inline TGraphSample SampleOf(const TFlatItem &item, const TFlatData &data)
{
    TGraphSample s;
    s.X = item.DateTime();
    s.Interrupted = item.Interrupt;
    const TQuorChannelInfo *ch = data.ChannelInfo;
    if (auto *a = item.As<TFlatItemAnlg>()) {
        s.Value = a->Value;
        s.Valid = ch ? ch->IsValueValid(a->Value) : true;
    } else if (auto *b = item.As<TFlatItemBin>()) {
        s.Value = b->State ? 1 : 0;
        s.Valid = true;
    } else if (auto *la = item.As<TFlatItemLoggerAnlg>()) {
        s.Value = la->Value;
        s.Valid = ch ? ch->IsValueValid(la->Value) : true;
    } else if (auto *lb = item.As<TFlatItemLoggerBin>()) {
        s.Value = lb->State ? 1 : 0;
        s.Valid = true;
    } else if (auto *ra = item.As<TFlatItemRqAlrm>()) {
        s.Value = ra->State ? 1 : 0;
        s.Valid = true;
    } else if (auto *ma = item.As<TFlatItemMulAlrm>()) {
        s.Value = ma->Flags[1] ? 1 : 0;
        s.Valid = true;
    } else if (auto *ta = item.As<TFlatItemTarnAlrm>()) {
        s.Value = ta->Flags[11] ? 1 : 0;
        s.Valid = true;
    } else if (auto *wa = item.As<TFlatItemWifiSensAlrm>()) {
        s.Value = wa->BinFlag ? 1 : 0;
        s.Valid = true;
    }
    AlarmsOf(item, s.Alarm1, s.Alarm2);
    return s;
}

} // namespace

TGraphSample GraphSampleOf(const TFlatItem &item, const TFlatData &data) { return SampleOf(item, data); }

TDecimalRounding::TDecimalRounding(int decimals) : m_step(std::pow(10.0, -double(decimals))) {}

double RoundToDecimals(double value, int decimals) { return TDecimalRounding(decimals)(value); }

namespace {
// The hourglass for the time the window is being built.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

namespace {

// How a loaded entry is drawn; nullopt when it is not (a type never drawn, or not selected).
std::optional<TGraphSeriesKind> BuiltKindOf(const TFlatData &fd)
{
    const TQuorChannelInfo *ch = fd.ChannelInfo;
    const TGraphSeriesKind kind = GraphSeriesKindOf(ch->GetDataType(), false);
    if (!kind.Drawn || (fd.IsJoin() ? !ch->JoinSelected : !ch->Selected))
        return std::nullopt;
    return kind;
}

// The time axis of a chart whose channels draw nothing (sensor alarms only) shows the time of
// the loaded samples, drawn or not, not the date type's day zero.
void SetEmptyTime(TChartModel &chart, const TFlatDataLists &Lists)
{
    chart.EmptyTimeFrom = chart.EmptyTimeTo = 0;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatItemList &items = Lists.GetItem(i)->Items;
        if (items.Count() == 0)
            continue;
        const TDateTime first = items[0].DateTime(), last = items[items.Count() - 1].DateTime();
        chart.EmptyTimeFrom = chart.EmptyTimeFrom > 0 ? std::min(chart.EmptyTimeFrom, first) : first;
        chart.EmptyTimeTo = std::max(chart.EmptyTimeTo, last);
    }
    if (chart.EmptyTimeTo <= chart.EmptyTimeFrom && chart.EmptyTimeFrom > 0)
        chart.EmptyTimeTo = chart.EmptyTimeFrom + dt::OneMinute;
}

// One block for the points of every series the lists make, so that they fill huge pages (null
// for a load too small to gain). Sized for a point per sample in each series: only what the
// series take of it is ever touched.
std::shared_ptr<TFlatBulkBlock> PointBlockFor(const TFlatDataLists &Lists)
{
    std::size_t bytes = 0;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatData &fd = *Lists.GetItem(i);
        if (const auto kind = BuiltKindOf(fd))
            bytes += TSeriesData::BlockBytes(fd.Items.Count()) * (kind->HasAlarmSeries ? 3 : 1);
    }
    return TFlatBulkBlock::Allocate(bytes);
}

// One block for the 16-bit value steps and the time words of every channel read in place.
std::shared_ptr<TFlatBulkBlock> StepBlockFor(const TFlatDataLists &Lists)
{
    std::size_t bytes = 0;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatData &fd = *Lists.GetItem(i);
        if (BuiltKindOf(fd))
            bytes += TSampleSource::BulkBytes(fd.Items.Count());
    }
    return ChartBulkBlock(bytes);
}

// Room for the points of a channel series (one per sample, fewer only for invalid samples)
// and of its alarm series (counted, as most samples carry no alarm), taken one after another.
void ReservePoints(TGraphSeriesModel &sm, int s, const TFlatData &fd, bool HasAlarmSeries,
                   const std::shared_ptr<TFlatBulkBlock> &block)
{
    TChartModel &chart = sm.Chart();
    chart.Series(s).Data.ReserveIn(block, fd.Items.Count());
    if (!HasAlarmSeries)
        return;
    std::int32_t state1 = sm.Info(s + 1).PointState, state2 = sm.Info(s + 2).PointState;
    int count1 = 0, count2 = 0;
    for (const TFlatItem &item : fd.Items) {
        bool a1, a2;
        AlarmsOf(item, a1, a2);
        const auto step1 = TGraphSeriesModel::HistoryAlarmStep(state1, a1, item.Interrupt);
        const auto step2 = TGraphSeriesModel::HistoryAlarmStep(state2, a2, item.Interrupt);
        state1 = step1.State;
        state2 = step2.State;
        count1 += step1.Stored;
        count2 += step2.Stored;
    }
    chart.Series(s + 1).Data.ReserveIn(block, count1);
    chart.Series(s + 2).Data.ReserveIn(block, count2);
}

} // namespace

namespace {

// The point state a history series is left in after its last sample.
std::int32_t StateAfter(const TSeriesData &AData, bool AOn)
{
    if (AData.IsEmpty() || !AOn)
        return ptInvalid;
    return AData.Last().Kind == TPointKind::Start ? ptStart : ptContinue;
}

// The series of an entry read from its samples where they are; false when they cannot be (a
// sample that is not valid), and nothing was set.
bool ReadInPlace(TfGraphForm &Form, int s, const TFlatData &fd, const std::shared_ptr<const void> &keep, bool IsBinary,
                 bool HasAlarmSeries, double step, const std::shared_ptr<TFlatBulkBlock> &steps,
                 TSampleSource::TTimesShare &share)
{
    TSampleSource::TChannel src;
    if (!keep || !TSampleSource::Make(keep, fd, step, HasAlarmSeries, src, steps, &share))
        return false;
    TGraphSeriesModel &sm = Form.SeriesModel();
    TChartModel &chart = sm.Chart();
    chart.Series(s).Data.SetSource(src.Line);
    TSeriesInfo &info = sm.Info(s);
    info.PrevPointState = info.PointState = StateAfter(chart.Series(s).Data, true);
    if (HasAlarmSeries) {
        const TFlatItem *last = fd.Items.IsEmpty() ? nullptr : &fd.Items[fd.Items.Count() - 1];
        const auto *w = last ? last->As<TFlatItemWith2Alarms>() : nullptr;
        for (int k = 0; k < 2; ++k) {
            TSeriesData &data = chart.Series(s + 1 + k).Data;
            if (src.Alarm[k])
                data.SetSource(src.Alarm[k]);
            const bool on = w && (k == 0 ? w->Alarm1 : w->Alarm2);
            TSeriesInfo &ai = sm.Info(s + 1 + k);
            ai.PrevPointState = ai.PointState = StateAfter(data, on);
        }
    }
    if (!IsBinary)
        for (const int i : src.Noted) {
            const TFlatItem &item = fd.Items[i];
            Form.AddDBNote(item.Note(), s, item.DateTime(), src.Line->Y(i), &item);
        }
    return true;
}

// The series of an entry filled with copies of its points, sample by sample.
void CopyPoints(TfGraphForm &Form, int s, const TFlatData &fd, bool IsBinary, bool HasAlarmSeries,
                const TDecimalRounding &round, const std::shared_ptr<TFlatBulkBlock> &block)
{
    TGraphSeriesModel &sm = Form.SeriesModel();
    ReservePoints(sm, s, fd, HasAlarmSeries, block);
    TGraphSeriesModel::THistoryFeed feed(sm, s);
    for (const TFlatItem &item : fd.Items) {
        const TGraphSample g = SampleOf(item, fd);
        const double y = round(g.Value);
        feed.Add(g.X, y, g.Valid, g.Interrupted, g.Alarm1, g.Alarm2);
        const int st = feed.State();
        if ((st == ptStart || st == ptContinue) && !IsBinary && item.HasNote())
            Form.AddDBNote(item.Note(), s, g.X, y, &item);
    }
}

// Builds the series; with keep (the holder of the lists) they read the samples in place.
void BuildHistorySeries(TfGraphForm &Form, const TFlatDataLists &Lists, const std::shared_ptr<const void> &keep)
{
    TGraphSeriesModel &sm = Form.SeriesModel();
    sm.RemoveAllSeries();
    SetEmptyTime(Form.Chart(), Lists);
    // Series read in place need no room for copies; those that cannot be take theirs from the
    // heap.
    const std::shared_ptr<TFlatBulkBlock> block = keep ? nullptr : PointBlockFor(Lists);
    const std::shared_ptr<TFlatBulkBlock> steps = keep ? StepBlockFor(Lists) : nullptr;
    int StackCount = 0, PlainCount = 0;
    TSampleSource::TTimesShare share;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatData &fd = *Lists.GetItem(i);
        const auto kind = BuiltKindOf(fd);
        if (!kind)
            continue;
        const TQuorChannelInfo *ch = fd.ChannelInfo;
        const QString channelText = (!fd.IsJoin() && (ch->IsJoinMaster() || ch->IsJoinSlave()))
            ? ch->GetChannelCaption()
            : ch->GetChannelText();
        const int decimals = ch->GetDecimalPlaces();
        const TDecimalRounding round(decimals);
        const int s = sm.AddSeries(i, ch->GetDeviceText(), channelText, StackCount, PlainCount,
                                   kind->IsBinary, kind->HasAlarmSeries, std::uint8_t(decimals),
                                   ch->GetBinDesc0(), ch->GetBinDesc1());
        if (kind->HasAlarmSeries)
            sm.AddAlarmSeries(StackCount);
        if (!ReadInPlace(Form, s, fd, keep, kind->IsBinary, kind->HasAlarmSeries, round.Step(), steps, share))
            CopyPoints(Form, s, fd, kind->IsBinary, kind->HasAlarmSeries, round, block);
    }
    Form.Chart().Axis(axLeft).EndPosition = TGraphSeriesModel::StackedValueAxisEnd(StackCount);
    Form.Chart().Axis(axRight).EndPosition = TGraphSeriesModel::StackedValueAxisEnd(StackCount);
}

} // namespace

void TQUORViewerChart::BuildSeries(TfGraphForm &Form, const TFlatDataLists &Lists)
{
    BuildHistorySeries(Form, Lists, nullptr);
}

void TQUORViewerChart::BuildSeries(TfGraphForm &Form, const std::shared_ptr<const TFlatDataLists> &Lists)
{
    BuildHistorySeries(Form, *Lists, Lists);
}

void TQUORViewerChart::ShowChart(QWidget *Viewer, const TFlatDataLists &Lists, TFlatItemNoteEvent OnNoteChanged)
{
    Show(Viewer, Lists, nullptr, std::move(OnNoteChanged));
}

void TQUORViewerChart::ShowChart(QWidget *Viewer, const std::shared_ptr<const TFlatDataLists> &Lists,
                                 TFlatItemNoteEvent OnNoteChanged)
{
    if (Lists)
        Show(Viewer, *Lists, Lists, std::move(OnNoteChanged));
}

void TQUORViewerChart::Show(QWidget *Viewer, const TFlatDataLists &Lists,
                            const std::shared_ptr<const TFlatDataLists> &Keep, TFlatItemNoteEvent OnNoteChanged)
{
    if (HistoryGraphForm)
        return;
    TQUORViewerChart builder;
    std::unique_ptr<TfGraphForm> form;
    {
        WaitCursor wait;
        try {
            form = std::make_unique<TfGraphForm>(Viewer ? Viewer->window() : nullptr);
            builder.Form = form.get();
            HistoryGraphForm = form.get();
            form->SetDisplayMode(gdmDatabase);
            form->OnDBNoteChanged = std::move(OnNoteChanged);
            form->Notes->Lists = &Lists;
            if (Keep)
                BuildSeries(*form, Keep);
            else
                BuildSeries(*form, Lists);
            form->FillSeriesList();
            form->SeriesModel().SetSeriesClipping(-1);
            form->SetCaption(rs(rsid::GrDatabaseView));
            form->CurrentSeries = form->SeriesModel().FirstPlainSeries();
            TChartModel &c = form->Chart();
            c.Zoom.Animated = false;
            c.Axis(axBottom).LabelsFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");
            c.Axis(axBottom).LabelsMultiLine = true;
            c.Title.Text = QStringList{rs(rsid::GrDatabaseView)};
            form->chMainChartUndoZoom();
            // The current template gives the history graph its look.
            if (form->Patterns)
                form->Patterns->ApplyPattern();
            form->ArrangeToolbar();
            form->SeriesModel().LimitBinarySeries();
            form->FillSeriesList();
        } catch (...) {
            form.reset();
            HistoryGraphForm = nullptr;
            throw;
        }
    }
    TfGraphForm::RunModal(form.get());
    form.reset();
    HistoryGraphForm = nullptr;
}
