#pragma once
// The main window: holds the viewer frame, starts viewing when first shown and stops it when
// closed, and keeps its placement and its splitter's division in the settings section
// "MainForm".
#include <QWidget>
#include <functional>

class AppRegIni;
class TfrQuorViewer;

class TfNwMainForm : public QWidget {
    Q_OBJECT
public:
    // AIni: the store the placement is kept in (not owned; may be null).
    explicit TfNwMainForm(AppRegIni *AIni, QWidget *AParent = nullptr);
    ~TfNwMainForm() override;

    void ShowAbout();
    // Builds the caption: the title, the program version and the database API version.
    static QString AppTitle(const QString &ATitle);

    TfrQuorViewer *frQuorViewer = nullptr;
    // Runs between the alert-log start and the log-in: attaches the database kernel.
    std::function<void()> OnAttach;
    std::function<void()> OnDetach;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void FormShow();
    // The division between the channel column and the data pages, kept with the placement.
    void SaveSplitterSizes();
    void LoadSplitterSizes();
    AppRegIni *m_ini;
    bool m_shown = false;
    bool m_closed = false;
};
