#pragma once
// The series of a graph window: one series per channel with its record (TSeriesInfo), the
// state bands of two-state channels and of alarm series, the point states that make gaps and
// segments, the legend texts, the visibility operations, the single-series mode and the live
// display window of the online graph. Works on the chart model only; the window repaints.
#include "graph/chart/ChartModel.h"
#include "graph/window/uLightGraphGlob.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class TVireoLog;

enum TPointState : std::int32_t { ptInvalid = 0, ptStart = 1, ptContinue = 2, ptAlarmEnd = 3 };

struct TSeriesInfo {
    std::int32_t ChannelIndex = 0;
    std::int32_t CurveNumber = 0;
    std::int32_t SeriesIndex = 0;
    QString Text1;  // device text
    QString Text2;  // channel text
    std::int32_t PointState = ptInvalid;
    std::int32_t PrevPointState = ptInvalid;
    bool IsBinary = false;
    bool IsAlarm = false;
    bool HasAlarmSeries = false;
    bool AlarmVisible = false;
    std::uint8_t Decimals = 0;
};

// Graph log category of the series model.
inline constexpr std::uint8_t GraphLogSeries = 8;

class TGraphSeriesModel {
public:
    // The lone start of a history segment shows as a stub this long.
    static constexpr double HistoryStub = 0.5 / 86400.0;

    TGraphSeriesModel(TChartModel &chart, TVireoLog *log = nullptr);

    TChartModel &Chart() { return m_chart; }
    TGraphDisplayMode DisplayMode = gdmDatabase;

    int Count() const { return m_chart.SeriesCount(); }
    TSeriesInfo &Info(int series) { return *m_infos.at(std::size_t(series)); }
    const TSeriesInfo &Info(int series) const { return *m_infos.at(std::size_t(series)); }
    void RemoveAllSeries();

    // Appends one channel series; returns its index.
    int CreateSeries(const QString &DeviceText, const QString &ChannelText, int &StackCount,
                     int &PlainCount, bool IsBinary, bool HasAlarmSeries, std::uint8_t Decimals,
                     const QString &StateText0, const QString &StateText1);
    int AddSeries(int ChannelIndex, const QString &DeviceText, const QString &ChannelText,
                  int &StackCount, int &PlainCount, bool IsBinary, bool HasAlarmSeries,
                  std::uint8_t Decimals, const QString &StateText0, const QString &StateText1);
    // The two alarm series of the last series.
    void AddAlarmSeries(int &StackCount);

    // Re-stacks the state bands of the visible series so that they fit inside the plot.
    void ArrangeCustomAxes();
    // End position of the value axes below which StackCount bands are stacked.
    static double StackedValueAxisEnd(int bands);
    // Of the two-state series, the first 16 visible and the others hidden.
    void LimitBinarySeries();
    // Operations 0..7 of the series list (all, none, 2nd axis off, alarm 1 on/off, alarm 2
    // on/off, two-state off).
    void SetSeriesVisibility(int Operation);
    // Shows or hides a channel series; its alarm series follow it, each shown only when its
    // alarm line was chosen (AlarmVisible), so a chosen line comes back with its channel.
    void SetChannelActive(int series, bool Active);
    // Whether the series is a channel series followed by its two alarm series.
    bool HasAlarmSeriesAt(int series) const;
    // After a look was loaded: every alarm line counts as chosen exactly when it is shown, so
    // the list's ticks and its clicks start from what the chart draws.
    void AlarmVisibleFromActive();
    // A tick of the series list: in single mode the ticked series becomes the only one shown;
    // otherwise it is toggled, except that the last visible series cannot be hidden.
    // False when nothing changed.
    bool ListItemTicked(int series, bool Active);
    // Single-series mode on (one series shown) or off (the saved visibility back).
    void SetSeriesMode(bool Single);
    bool SingleMode() const { return m_single; }
    // Every series clipped to its axes' span (-1) or one of them.
    void SetSeriesClipping(int Index);
    // Index of the first series that is not on a band, 0 when every series is.
    int FirstPlainSeries() const;

    static QString FormatLastValue(double Value, int Decimals);
    QString LegendText(int series) const;

    // Loaded data: one sample of a channel series and of its alarm series k (1, 2).
    void AddHistoryPoint(int series, double X, double Y, bool Valid, bool Interrupted);
    void AddHistoryAlarmPoint(int series, int k, double X, bool AlarmFlag, bool Interrupted);
    // What one sample does to a history series in PointState: the state it leaves and whether
    // it stores a point (of Kind).
    struct THistoryStep {
        std::int32_t State;
        bool Stored;
        TPointKind Kind;
    };
    // A channel series: a start that nothing continues is drawn as a stub by the chart; no
    // point is stored for an invalid sample, so every stored point is a real sample.
    static THistoryStep HistoryStep(std::int32_t PointState, bool Valid, bool Interrupted)
    {
        if (!Valid)
            return {ptInvalid, false, TPointKind::Line};
        if (Interrupted || PointState == ptInvalid)
            return {ptStart, true, TPointKind::Start};
        return {ptContinue, true, TPointKind::Line};
    }
    // An alarm series: the end of an alarm closes its line; a gap point that nothing can join
    // draws nothing and is not stored (most samples of a channel carry no alarm, and a long
    // load would keep millions of them).
    static THistoryStep HistoryAlarmStep(std::int32_t PointState, bool AlarmFlag, bool Interrupted)
    {
        if (AlarmFlag)
            return (Interrupted || PointState == ptInvalid) ? THistoryStep{ptStart, true, TPointKind::Start}
                                                            : THistoryStep{ptContinue, true, TPointKind::Line};
        if (!Interrupted && (PointState == ptStart || PointState == ptContinue))
            return {ptInvalid, true, TPointKind::Line};
        return {ptInvalid, false, TPointKind::Line};
    }

    // Stores the step's point, when it has one, and moves the series to the step's state.
    static void ApplyHistoryStep(TSeriesInfo &AInfo, TSeriesData &AData, THistoryStep AStep, double X, double Y)
    {
        if (AStep.Stored)
            AData.Add(X, Y, AStep.Kind);
        AInfo.PrevPointState = AInfo.PointState = AStep.State;
    }

    // The samples of one channel added in a row to its series and, when it has them, its two
    // alarm series, as AddHistoryPoint and AddHistoryAlarmPoint add them; the series are
    // looked up once (a load adds millions of samples).
    class THistoryFeed {
    public:
        THistoryFeed(TGraphSeriesModel &AModel, int ASeries);
        void Add(double X, double Y, bool Valid, bool Interrupted, bool Alarm1, bool Alarm2)
        {
            Put(0, HistoryStep(m_info[0]->PointState, Valid, Interrupted), X, Y);
            if (m_alarms) {
                Put(1, HistoryAlarmStep(m_info[1]->PointState, Alarm1, Interrupted), X, 0);
                Put(2, HistoryAlarmStep(m_info[2]->PointState, Alarm2, Interrupted), X, 1);
            }
        }
        // The point state of the channel series after the last sample.
        std::int32_t State() const { return m_info[0]->PointState; }

    private:
        void Put(int k, THistoryStep AStep, double X, double Y)
        {
            ApplyHistoryStep(*m_info[k], *m_data[k], AStep, X, Y);
        }
        TSeriesInfo *m_info[3] = {};
        TSeriesData *m_data[3] = {};
        bool m_alarms = false;
    };

    // Live display (online graph).
    double DisplayWidth = 1.0 / 24;  // days
    TDateTime DisplayEnd = 0;
    int TimeShift = 0;               // minutes
    // Refuses a width that is not above 0 (the window could never fit a point).
    bool SetDisplayWidth(double widthDays);
    void InitDisplay(TDateTime nowUtc);
    // Moves the window on by Steps times 15 % of its width at once.
    void ShiftDisplay(int Steps = 1);
    QString DisplayStatusText(bool Floating) const;
    // Appends one live point; SeriesIndex moves onto the alarm 2 series of a channel with
    // alarm series. Returns the number of 15 % shifts made so the point fits.
    int AddNewPoint(int &SeriesIndex, bool Interrupted, bool Alarm1, bool Alarm2, bool Valid,
                    double X, double Y);

    // Called after the look changed (the window marks itself modified and repaints).
    std::function<void()> OnShifted;

    // Saved sets of single-series mode (series indexes).
    std::set<int> SavedVisibleSeries;
    std::set<int> SavedRightAxisSeries;

private:
    void Log(const QString &msg);
    AxisLook BandLook(double startPos, double endPos, const QString &item0, const QString &item1) const;

    TChartModel &m_chart;
    TVireoLog *m_log;
    std::vector<std::unique_ptr<TSeriesInfo>> m_infos;
    bool m_single = false;
};
