/*
 * Opens the property editor on a single page, chosen by kind, and reports whether the user
 * confirmed it with OK. The settings object must be initialised with the host's panel, chart and
 * selection before it is asked whether the page can be shown. OK then runs Apply() through the
 * host's CanAccept.
 */
#include "graph/editor/EditChartElement.h"

#include "graph/editor/TfCTeeEditor.h"
#include "graph/editor/TfLightGraphPropEditorSettings.h"
#include "platform/ResourceStrings.h"

#include <memory>

bool EditChartElement(int kind, TChartView *chart, const TChartSelection &selection, bool *axisRangeChanged,
                      QWidget *parent)
{
    using S = TfLightGraphPropEditorSettings;
    // Cleared first, so that every early return reports no range change.
    if (axisRangeChanged)
        *axisRangeChanged = false;
    if (!chart || kind < 0 || kind >= S::PageCount)
        return false;
    // The host has no owner; the pages belong to it, and both go when this call ends, also
    // after an exception.
    auto editor = std::make_unique<TfCTeeEditor>(parent);
    auto *settings = new S(editor.get());
    settings->Init(editor->HostPanel(), chart, selection);
    if (!settings->CanShow(kind))
        return false;
    // The series pen bypasses the host dialog, which is never executed for it.
    if (kind == S::kSeriesPen)
        return settings->EditSeriesPen(parent);
    settings->ShowPage(kind);
    editor->setWindowTitle(rs(rsid::edCaption(kind)));
    const bool onOk = kind == S::kTitle || kind == S::kYRange || kind == S::kXRange;
    editor->SetOkVisible(onOk);
    editor->CanAccept = [settings] { return settings->Apply(); };
    if (editor->exec() != QDialog::Accepted || !onOk)
        return false;
    if (axisRangeChanged)
        *axisRangeChanged = kind == S::kYRange || kind == S::kXRange;
    return true;
}
