#pragma once
// The one way the program asks the user something in a modal box or a file dialog. The user
// interface installs its Widgets implementation at start; until then (and in non-visual code
// run without it) a default answers without showing anything and logs the box. Tests install a
// ScriptedUiSeam, so that nothing ever blocks on a modal box.
//
// Calls belong to the GUI thread; code in a worker reaches the user through its own
// synchronised call into the GUI thread.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QWidget; // parent window of a box or dialog; nullptr: no owner (task-modal)

enum class UiBoxKind { Information, Warning, Error, Question };

enum class UiButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class UiAnswer { None, Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct UiBoxRequest {
    UiBoxKind kind = UiBoxKind::Information;
    QWidget *parent = nullptr;
    QString caption;
    QString text;
    UiButtons buttons = UiButtons::Ok;
    UiAnswer defaultAnswer = UiAnswer::None; // None: the first button
};

enum class UiFileDialogKind { Open, Save, Directory };

struct UiFileRequest {
    UiFileDialogKind kind = UiFileDialogKind::Open;
    QWidget *parent = nullptr;
    QString caption;
    QString directory;       // folder (or folder + file name) offered first
    QString filter;          // Qt filter text: "CSV files (*.csv);;All files (*)"
    QString defaultSuffix;   // added to a typed name without suffix (save)
    bool confirmOverwrite = true;
};

// The buttons of a set, in the order they are shown.
std::vector<UiAnswer> uiButtonsOf(UiButtons buttons);
// The answer taken when nobody chooses: the request's default, else the first button.
UiAnswer uiDefaultAnswer(const UiBoxRequest &request);

class IUiSeam {
public:
    virtual ~IUiSeam() = default;
    virtual UiAnswer messageBox(const UiBoxRequest &request) = 0;
    // The chosen path; empty when the dialog was cancelled.
    virtual QString fileDialog(const UiFileRequest &request) = 0;

    void information(QWidget *parent, const QString &caption, const QString &text);
    void warning(QWidget *parent, const QString &caption, const QString &text);
    void error(QWidget *parent, const QString &caption, const QString &text);
    UiAnswer question(QWidget *parent, const QString &caption, const QString &text,
                      UiButtons buttons = UiButtons::YesNo, UiAnswer defaultAnswer = UiAnswer::None);
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter);
    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter, const QString &defaultSuffix = {},
                         bool confirmOverwrite = true);
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &directory);
};

// Shows nothing: logs every box and answers with its default; file dialogs are cancelled.
class LoggingUiSeam : public IUiSeam {
public:
    UiAnswer messageBox(const UiBoxRequest &request) override;
    QString fileDialog(const UiFileRequest &request) override;
};

// The installed seam (the logging default when none is installed).
IUiSeam &uiSeam();
// Installs a seam (not owned; nullptr restores the default) and returns the previous one.
IUiSeam *setUiSeam(IUiSeam *seam);

// For tests: records every request and answers from queues, falling back to the defaults when
// a queue is empty. Installs itself for its lifetime unless told not to.
class ScriptedUiSeam : public IUiSeam {
public:
    explicit ScriptedUiSeam(bool install = true);
    ~ScriptedUiSeam() override;
    ScriptedUiSeam(const ScriptedUiSeam &) = delete;
    ScriptedUiSeam &operator=(const ScriptedUiSeam &) = delete;

    UiAnswer messageBox(const UiBoxRequest &request) override;
    QString fileDialog(const UiFileRequest &request) override;

    void queueAnswer(UiAnswer a) { m_answers.push_back(a); }
    void queueFileName(const QString &path) { m_fileNames.push_back(path); }
    // Called for each box before the queue is consulted; a result other than None answers it.
    std::function<UiAnswer(const UiBoxRequest &)> onBox;

    std::vector<UiBoxRequest> boxes;
    std::vector<UiFileRequest> fileDialogs;

private:
    std::deque<UiAnswer> m_answers;
    std::deque<QString> m_fileNames;
    bool m_installed = false;
    IUiSeam *m_previous = nullptr;
};
