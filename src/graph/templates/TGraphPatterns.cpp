#include "graph/templates/TGraphPatterns.h"

#include "graph/templates/TfLightGraphPatternManager.h"
#include "graph/templates/PatternDialogs.h"
#include "graph/window/uLightGraph.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QComboBox>
#include <QToolButton>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPatterns)

TGraphPatterns::TGraphPatterns(TfGraphForm &AForm) : m_form(AForm)
{
    m_combo = AForm.pToolbarPanel->findChild<QComboBox *>(QStringLiteral("CbPatterns"), Qt::FindDirectChildrenOnly);
    LoadPatternList(PatternList);
}

TGraphPatterns::~TGraphPatterns()
{
    // Changes reach the index when they are made; the closing write keeps the window's last
    // state, and only a window that changed the list writes it (another window's later
    // changes are not overwritten by an untouched copy).
    if (m_listUsed)
        SavePatternList(PatternList);
}

void TGraphPatterns::FillPatternCombo()
{
    if (!m_combo)
        return;
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (int i = 0; i < PatternList.Count(); ++i)
        m_combo->addItem(PatternList.Items(i).Name);
    m_combo->setCurrentIndex(PatternList.DefaultIndex < PatternList.Count() ? PatternList.DefaultIndex : -1);
}

void TGraphPatterns::CbPatternsChange(int AIndex)
{
    if (AIndex < 0 || AIndex >= PatternList.Count())
        return;
    PatternList.DefaultIndex = AIndex;
    m_listUsed = true;
    // The current template is kept at once, as the manager keeps its changes.
    SavePatternList(PatternList);
    ApplyPattern();
}

void TGraphPatterns::RunTemplate(const TLightGraphPatternInfo &AInfo, TTemplateAxes &AChanged)
{
    // The built-in template has no file: an empty document gives the standard look.
    PropStore.FileName = PatternFilePath(AInfo);
    PropStore.Kind = m_form.DisplayMode;
    if (PropStore.OpenStore() != 0)
        throw EIniFileException(rs(rsid::GrFileCannotBeOpened) + QStringLiteral(" ") + PropStore.FileName);
    struct Closer {
        TGraphPropSaveManager &s;
        ~Closer() { s.CloseStore(); }
    } closer{PropStore};
    const TPatternIntervalPrompt prompt = IntervalPrompt ? IntervalPrompt : PatternIntervalDialog(&m_form);
    TChartModel &chart = m_form.Chart();
    const bool standard = AInfo.Name == QLatin1String(DefaultPatternName);
    ApplyTemplate(PropStore, chart, standard, false, AChanged, prompt);
    if (standard && (m_form.DisplayMode == gdmDataFile || m_form.DisplayMode == gdmDatabase))
        chart.Title.Text = QStringList{m_form.CaptionText};
}

void TGraphPatterns::ShowChangedRanges(const TTemplateAxes &AChanged)
{
    if (AChanged.none()) {
        m_form.sbUnZoomClick();
        return;
    }
    // The template's ranges become a zoom step of their own, on every axis at once.
    m_form.KeepAxisOffsets = true;
    m_form.UpdateAxisOffsets();
    const bool horizontalOnly = m_form.ZoomHorizontalOnly;
    m_form.ZoomHorizontalOnly = false;
    m_form.ChartZoomEx(true);
    m_form.ZoomHorizontalOnly = horizontalOnly;
    m_form.RefreshChart();
}

void TGraphPatterns::ApplyPattern()
{
    const TLightGraphPatternInfo *info = PatternList.Current();
    if (!info) {
        uiSeam().information(&m_form, rs(rsid::Information),
                             rs(rsid::Error) + QStringLiteral(": \r") + rs(rsid::TplNoneInList));
        return;
    }
    TTemplateAxes changed;
    // A zoom-in limit takes the axes back to where they were before the template.
    m_form.CaptureMouseDownRanges();
    try {
        RunTemplate(*info, changed);
    } catch (const EIniFileException &e) {
        qCWarning(lcPatterns, "%s", qUtf8Printable(e.message()));
        uiSeam().error(&m_form, rs(rsid::Error), e.message());
    } catch (const std::exception &e) {
        qCWarning(lcPatterns, "%s", e.what());
        uiSeam().error(&m_form, rs(rsid::Error), QString::fromLocal8Bit(e.what()));
    }
    if (m_form.bChartListBox)
        m_form.bChartListBox->viewport()->update();
    ShowChangedRanges(changed);
    m_form.RefreshChart();
}

bool TGraphPatterns::ShowPatternManager(bool AStartWithNew)
{
    PropStore.Kind = m_form.DisplayMode;
    m_listUsed = true;
    TfLightGraphPatternManager manager(&m_form);
    manager.PatternList = &PatternList;
    manager.PropStore = &PropStore;
    manager.Chart = &m_form.Chart();
    manager.StartWithNew = AStartWithNew;
    manager.OnApplyPattern = [this] { ApplyPattern(); };
    manager.OnListChanged = [this] { FillPatternCombo(); };
    const bool ok = ExecPatternDialog(&manager) == QDialog::Accepted;
    FillPatternCombo();
    return ok;
}

void InstallGraphTemplates(TfGraphForm &AForm)
{
    AForm.Patterns = std::make_unique<TGraphPatterns>(AForm);
    TGraphPatterns *p = AForm.Patterns.get();
    p->FillPatternCombo();
    AForm.SetToolAction(QStringLiteral("SbPatternApply"), [p] { p->ShowPatternManager(false); });
    // The manager button of the template panel (a panel the toolbar never shows) does the same.
    if (auto *manage = AForm.pToolbarPanel->findChild<QToolButton *>(QStringLiteral("SbPatternManage")))
        QObject::connect(manage, &QToolButton::clicked, &AForm, [p] { p->ShowPatternManager(false); });
    TfGraphForm *form = &AForm;
    AForm.SetToolAction(QStringLiteral("CbPatterns"), [p, form] {
        if (auto *combo = form->pToolbarPanel->findChild<QComboBox *>(QStringLiteral("CbPatterns"),
                                                                      Qt::FindDirectChildrenOnly))
            p->CbPatternsChange(combo->currentIndex());
    });
}
