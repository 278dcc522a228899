#pragma once
// The graph window's templates: its template list, the store it applies them with, the
// template combo box and the "Template manager" button.
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/TLightGraphPattern.h"

class QComboBox;
class TfGraphForm;

class TGraphPatterns {
public:
    explicit TGraphPatterns(TfGraphForm &AForm);
    // The list goes to its index file when the window changed it.
    ~TGraphPatterns();

    TLightGraphPatternList PatternList;
    TGraphPropSaveManager PropStore;
    // Asks where a variable interval starts; empty: the dialog over the window.
    TPatternIntervalPrompt IntervalPrompt;

    // Applies the current template to the window's chart.
    void ApplyPattern();
    // The combo box from the list, the current template selected.
    void FillPatternCombo();
    void CbPatternsChange(int AIndex);
    // The manager over the window's list; true when it closed with OK.
    bool ShowPatternManager(bool AStartWithNew);

private:
    void RunTemplate(const TLightGraphPatternInfo &AInfo, TTemplateAxes &AChanged);
    void ShowChangedRanges(const TTemplateAxes &AChanged);
    TfGraphForm &m_form;
    QComboBox *m_combo = nullptr;
    bool m_listUsed = false;
};

// Creates the window's templates (loading the list) and binds its template controls.
void InstallGraphTemplates(TfGraphForm &AForm);
