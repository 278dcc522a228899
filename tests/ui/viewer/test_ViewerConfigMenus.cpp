// The viewer frame's connection settings, language menu and the presets of its tree.
#include "ui/viewer/TfrQuorChannelTreeForViewer.h"
#include "ui/viewer/TfrQuorViewer.h"
#include "ui/settings/uQuorUiSettings.h"

#include "kernel/TQuorViewerKernel.h"
#include "model/TQuorChanPresetList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// The dialog is modal and holds up ShowConnSettings until it closes, so the checks are queued
// beforehand and run inside the dialog's own event loop.
TEST(ViewerConfigMenus, ConnectionSettingsOpenInViewModeWithLogOutsHeld)
{
    TfrQuorViewer f;
    ASSERT_TRUE(f.ShowConnSettings);
    f.UpdateControls();
    EXPECT_TRUE(f.mConnSettings->isEnabled());
    int seen = 0;
    QTimer::singleShot(0, &f, [&] {
        auto *d = qobject_cast<TfQuorSettings *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // Counted only once the dialog is found. A failed ASSERT_TRUE leaves just the lambda, so
        // the check of seen at the end shows that it ran.
        ++seen;
        EXPECT_EQ(d->windowTitle(), "Database connection settings");
        EXPECT_EQ(d->frQuorSettings->SettingsMode, csmView);
        EXPECT_TRUE(f.LogOutHeld());
        // Ends the dialog's loop, and with it the hold on log-outs.
        d->reject();
    });
    f.ShowConnSettings(&f);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(f.LogOutHeld());
}

TEST(ViewerConfigMenus, LanguageMenuAndPresetsOfTheConnectedDatabase)
{
    TfrQuorViewer f;
    ASSERT_FALSE(f.mLanguage->actions().isEmpty());
    EXPECT_EQ(f.mLanguage->actions().front()->text(), "English (built-in)");

    auto *tree = qobject_cast<TfrQuorChannelTreeForViewer *>(f.frChannelTree);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->cbPresets->currentText(), "<None>");
    // The guid must be set before viewing starts, because HandleStartViewing passes it on to the
    // tree as the section of its presets.
    f.Kernel()->DbGuid = "{1D2C3B4A-0000-1111-2222-333344445555}";
    f.HandleStartViewing();
    EXPECT_EQ(tree->Presets->Section(), "{1D2C3B4A-0000-1111-2222-333344445555}");
    tree->SetControlsEnabled(false);
    EXPECT_FALSE(tree->cbPresets->isEnabled());
    EXPECT_FALSE(tree->sbStorePreset->isEnabled());
    EXPECT_FALSE(tree->sbPresetManager->isEnabled());
}
