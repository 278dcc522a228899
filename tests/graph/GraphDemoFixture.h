#pragma once
// The graph window's modal part run through a callback, and the viewer on a fresh demo
// database with the graph windows installed, logged in and viewing.
#include "graph/window/QuorViewerChartLink.h"
#include "graph/window/uLightGraph.h"
#include "kernel/TQuorViewerKernel.h"
#include "ui/viewer/TfrQuorInterval.h"

#include "DemoViewerFixture.h"

#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace graphtest {

// Runs the graph window's modal part through a callback, so nothing blocks.
struct ExecScope {
    explicit ExecScope(std::function<int(TfGraphForm *)> f) { TfGraphForm::ExecHook = std::move(f); }
    ~ExecScope() { TfGraphForm::ExecHook = nullptr; }
};

struct DemoGraph : ::testing::Test, quortest::DemoViewer {
    void SetUp() override
    {
        ASSERT_TRUE(Start({"--days", "1"}, [](TfrQuorViewer &AFrame) { InstallViewerCharts(AFrame); }));
    }

    // Loads the chosen channels from AFrom to ATo into the history page.
    void LoadHistory(TDateTime AFrom, TDateTime ATo)
    {
        TQuorViewerKernel &k = *f->Kernel();
        f->frInterval->RestoreInterval(nullptr, AFrom, ATo);
        f->bShow->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !k.Busy && !f->HistoryLoading; }, quortest::DemoWait));
        ASSERT_TRUE(f->HistoryShown);
    }

    // Loads the last six hours of the stored samples.
    void LoadLastHours()
    {
        TQuorViewerKernel &k = *f->Kernel();
        k.RefreshFirstLastDates();
        ASSERT_TRUE(k.DataExist);
        LoadHistory(k.LastDataDate - 6 * dt::OneHour, k.LastDataDate);
    }
};

} // namespace graphtest
