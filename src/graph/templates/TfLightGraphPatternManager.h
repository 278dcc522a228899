#pragma once
// The template manager: the graph window's template list with New, Edit, Delete and Apply.
// Each change of the list reaches the index file at once.
#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;
class TChartModel;
class TGraphPropSaveManager;
class TLightGraphPatternList;

class TfLightGraphPatternManager : public QDialog {
    Q_OBJECT
public:
    explicit TfLightGraphPatternManager(QWidget *parent = nullptr);

    TLightGraphPatternList *PatternList = nullptr;  // the window's, not owned
    TGraphPropSaveManager *PropStore = nullptr;
    TChartModel *Chart = nullptr;
    bool StartWithNew = false;
    std::function<void()> OnApplyPattern;
    // Called when the list changed (a template added or deleted, another one current), so
    // that the window's template combo shows the list as it is now.
    std::function<void()> OnListChanged;

    QListWidget *LbPatternList = nullptr;
    QPushButton *BtnPatternNew = nullptr;
    QPushButton *BtnPatternEdit = nullptr;
    QPushButton *BtnPatternDelete = nullptr;
    QPushButton *BtnPatternApply = nullptr;

    // What showing does: the list filled (false, with the message, when the objects are not
    // set), and New run at once when StartWithNew.
    bool Prepare();
    void FillList();
    // Index of the selected template, -1 (with the message) when none is selected.
    int SelectedTemplate();

    void BtnPatternNewClick();
    void BtnPatternEditClick();
    void BtnPatternDeleteClick();
    void BtnPatternApplyClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool WriteTemplate(const QString &fileName, bool replaceLook, unsigned parts,
                       const class TPatternAxesSettings &axes, const class TColorSchema &colors,
                       const class TPatternAdditionalSettings &additional,
                       const class TPatternSeriesSettings &series);
    void SaveIndex();
    QString m_lastNewName;
    bool m_prepared = false;
};
