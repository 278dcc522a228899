#include "graph/window/uQuorViewerChart.h"
#include "graph/window/uLightGraphNotes.h"

#include "graph/templates/TGraphPatterns.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "platform/ResourceStrings.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <memory>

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

TGraphSample GraphSampleOf(const TFlatItem &item, const TFlatData &data)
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
    if (auto *w = item.As<TFlatItemWith2Alarms>()) {
        s.Alarm1 = w->Alarm1;
        s.Alarm2 = w->Alarm2;
    }
    return s;
}

TDecimalRounding::TDecimalRounding(int decimals) : m_step(std::pow(10.0, -double(decimals))) {}

double TDecimalRounding::operator()(double value) const { return std::nearbyint(value / m_step) * m_step; }

double RoundToDecimals(double value, int decimals) { return TDecimalRounding(decimals)(value); }

namespace {
// The hourglass for the time the window is being built.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

void TQUORViewerChart::BuildSeries(TfGraphForm &Form, const TFlatDataLists &Lists)
{
    TGraphSeriesModel &sm = Form.SeriesModel();
    sm.RemoveAllSeries();
    // The loaded interval's samples, drawn or not: the time axis of a chart whose channels
    // draw nothing (sensor alarms only) shows their time, not the date type's day zero.
    TChartModel &chart = Form.Chart();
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
    int StackCount = 0, PlainCount = 0;
    for (int i = 0; i < Lists.Count(); ++i) {
        const TFlatData &fd = *Lists.GetItem(i);
        const TQuorChannelInfo *ch = fd.ChannelInfo;
        const TDataType type = ch->GetDataType();
        const TGraphSeriesKind kind = GraphSeriesKindOf(type, false);
        if (!kind.Drawn)
            continue;
        if (fd.IsJoin() ? !ch->JoinSelected : !ch->Selected)
            continue;
        const QString channelText = (!fd.IsJoin() && (ch->IsJoinMaster() || ch->IsJoinSlave()))
            ? ch->GetChannelCaption()
            : ch->GetChannelText();
        const int decimals = ch->GetDecimalPlaces();
        const TDecimalRounding round(decimals);
        const int s = sm.AddSeries(i, ch->GetDeviceText(), channelText, StackCount, PlainCount,
                                   kind.IsBinary, kind.HasAlarmSeries, std::uint8_t(decimals),
                                   ch->GetBinDesc0(), ch->GetBinDesc1());
        if (kind.HasAlarmSeries)
            sm.AddAlarmSeries(StackCount);
        for (int k = 0; k < (kind.HasAlarmSeries ? 3 : 1); ++k)
            Form.Chart().Series(s + k).Data.Reserve(fd.Items.Count());
        for (const TFlatItem &item : fd.Items) {
            const TGraphSample g = GraphSampleOf(item, fd);
            const double y = round(g.Value);
            sm.AddHistoryPoint(s, g.X, y, g.Valid, g.Interrupted);
            if (kind.HasAlarmSeries) {
                sm.AddHistoryAlarmPoint(s + 1, 1, g.X, g.Alarm1, g.Interrupted);
                sm.AddHistoryAlarmPoint(s + 2, 2, g.X, g.Alarm2, g.Interrupted);
            }
            const int st = sm.Info(s).PointState;
            if ((st == ptStart || st == ptContinue) && !kind.IsBinary && !item.Note().isEmpty())
                Form.AddDBNote(item.Note(), s, g.X, y, &item);
        }
    }
    Form.Chart().Axis(axLeft).EndPosition = TGraphSeriesModel::StackedValueAxisEnd(StackCount);
    Form.Chart().Axis(axRight).EndPosition = TGraphSeriesModel::StackedValueAxisEnd(StackCount);
}

void TQUORViewerChart::ShowChart(QWidget *Viewer, const TFlatDataLists &Lists, TFlatItemNoteEvent OnNoteChanged)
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
