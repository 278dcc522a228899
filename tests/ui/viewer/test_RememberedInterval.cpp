// The chosen interval across a restart of viewing: remembered at every change, restored at the
// next start when the user asked for it in the viewer options.
#include "DemoViewerFixture.h"

#include "kernel/TQuorViewerKernel.h"
#include "model/TQuorViewerSettings.h"
#include "platform/ResourceStrings.h"
#include "ui/settings/TfQuorViewerOptions.h"
#include "ui/viewer/TfrQuorInterval.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using quortest::DemoViewer;

namespace {

// Ends viewing and starts a new frame with a new kernel on the same database, as a restart
// of the program does.
void restart(DemoViewer &AView)
{
    AView.f->LogOut();
    AView.f->AttachDBKernel(nullptr);
    AView.f = std::make_unique<TfrQuorViewer>();
    AView.f->resize(1400, 850);
    AView.f->show();
    AView.f->AttachDBKernel(AView.db.get());
    AView.f->LogInAndStart();
}

void chooseLength(TfrQuorViewer &AFrame, int AResourceId)
{
    QComboBox &lengths = *AFrame.frInterval->cbPredefIntervals;
    const int i = lengths.findText(rs(AResourceId));
    ASSERT_GE(i, 0);
    lengths.setCurrentIndex(i);
}

double lengthDays(const TfrQuorViewer &AFrame)
{
    return AFrame.Kernel()->IntervalTo - AFrame.Kernel()->IntervalFrom;
}

} // namespace

TEST(RememberedInterval, AMonthChosenComesBackAfterARestartWhenAskedFor)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    // Table: restore asked for in the options, and the length expected after the restart.
    const struct {
        bool restore;
        double days;
    } cases[] = {{true, 30.0}, {false, 1.0 / 24}};
    for (const auto &c : cases) {
        // The user's choice in "Viewer properties", through the dialog.
        v.f->ExecOptionsDialog = [&c](TfQuorViewerSettings &d) {
            d.cbLoadLastInterval->setChecked(c.restore);
            d.bOK->click();
            return int(QDialog::Accepted);
        };
        v.f->mViewerSettingsClick();
        ASSERT_TRUE(v.f->IsInService());
        ASSERT_EQ(v.k().Settings->LoadLastIntervalOnFullRefresh, c.restore);
        chooseLength(*v.f, rsid::Len1Month);
        const TDateTime from = v.k().IntervalFrom, to = v.k().IntervalTo;
        ASSERT_NEAR(lengthDays(*v.f), 30.0, 1e-6);

        restart(v);
        ASSERT_TRUE(v.f->IsInService());
        EXPECT_NEAR(lengthDays(*v.f), c.days, 1e-6) << "restore " << c.restore;
        if (c.restore) {
            EXPECT_DOUBLE_EQ(v.k().IntervalFrom, from);
            EXPECT_DOUBLE_EQ(v.k().IntervalTo, to);
            EXPECT_DOUBLE_EQ(v.f->frInterval->IntervalFrom, from) << "the frame shows it as well";
        }
    }
}
