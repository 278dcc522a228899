#pragma once
// The message boxes and file dialogs of the running program, shown with Qt Widgets. On a
// display-less platform ("offscreen", "minimal") nobody could answer a modal box, so the boxes
// are logged and answered with their defaults, as without any user interface.
#include "platform/UiSeam.h"

class QuorWidgetsUiSeam : public IUiSeam {
public:
    // showWithoutDisplay: show the widgets even on a display-less platform (tests of the
    // widgets themselves).
    explicit QuorWidgetsUiSeam(bool showWithoutDisplay = false);

    UiAnswer messageBox(const UiBoxRequest &request) override;
    QString fileDialog(const UiFileRequest &request) override;

    static bool hasDisplay();

private:
    bool m_showWithoutDisplay;
    LoggingUiSeam m_fallback;
};
