/*
 * Turns the convenience calls of the seam into request structs and passes them to the installed
 * implementation. Message calls go through box() to the virtual messageBox, and path calls fill a
 * UiFileRequest for the virtual fileDialog. uiSeam() selects the receiver: the pointer set by
 * setUiSeam, or a logging fallback that answers at once. The scripted seam swaps itself into that
 * same pointer and puts the earlier one back when destroyed.
 */
#include "UiSeam.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUiSeam, "quor.ui")

namespace {

// Not owned and not locked: the installer keeps the object alive while it is set, and access stays
// on the GUI thread.
IUiSeam *g_seam = nullptr;

const char *kindName(UiBoxKind k)
{
    switch (k) {
    case UiBoxKind::Information: return "information";
    case UiBoxKind::Warning: return "warning";
    case UiBoxKind::Error: return "error";
    case UiBoxKind::Question: return "question";
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // warn about a kind that has no case.
    return "?";
}

UiAnswer box(IUiSeam &seam, UiBoxKind kind, QWidget *parent, const QString &caption,
             const QString &text, UiButtons buttons, UiAnswer def)
{
    UiBoxRequest r;
    r.kind = kind;
    r.parent = parent;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    r.defaultAnswer = def;
    return seam.messageBox(r);
}

} // namespace

std::vector<UiAnswer> uiButtonsOf(UiButtons buttons)
{
    // Order matters beyond display: uiDefaultAnswer falls back to the first entry, so YesNoCancel
    // without a default answers Yes.
    switch (buttons) {
    case UiButtons::Ok: return {UiAnswer::Ok};
    case UiButtons::OkCancel: return {UiAnswer::Ok, UiAnswer::Cancel};
    case UiButtons::YesNo: return {UiAnswer::Yes, UiAnswer::No};
    case UiButtons::YesNoCancel: return {UiAnswer::Yes, UiAnswer::No, UiAnswer::Cancel};
    case UiButtons::RetryCancel: return {UiAnswer::Retry, UiAnswer::Cancel};
    case UiButtons::AbortRetryIgnore: return {UiAnswer::Abort, UiAnswer::Retry, UiAnswer::Ignore};
    }
    // The list must not be empty, because uiDefaultAnswer calls front() on it.
    return {UiAnswer::Ok};
}

UiAnswer uiDefaultAnswer(const UiBoxRequest &request)
{
    const std::vector<UiAnswer> b = uiButtonsOf(request.buttons);
    // A default that is not among the buttons is ignored: YesNo with Cancel gives Yes. None is in
    // no set, so it also ends at the first button.
    for (UiAnswer a : b)
        if (a == request.defaultAnswer)
            return a;
    return b.front();
}

void IUiSeam::information(QWidget *parent, const QString &caption, const QString &text)
{
    box(*this, UiBoxKind::Information, parent, caption, text, UiButtons::Ok, UiAnswer::Ok);
}

void IUiSeam::warning(QWidget *parent, const QString &caption, const QString &text)
{
    box(*this, UiBoxKind::Warning, parent, caption, text, UiButtons::Ok, UiAnswer::Ok);
}

void IUiSeam::error(QWidget *parent, const QString &caption, const QString &text)
{
    box(*this, UiBoxKind::Error, parent, caption, text, UiButtons::Ok, UiAnswer::Ok);
}

UiAnswer IUiSeam::question(QWidget *parent, const QString &caption, const QString &text,
                           UiButtons buttons, UiAnswer defaultAnswer)
{
    return box(*this, UiBoxKind::Question, parent, caption, text, buttons, defaultAnswer);
}

QString IUiSeam::openFileName(QWidget *parent, const QString &caption, const QString &directory,
                              const QString &filter)
{
    UiFileRequest r;
    r.kind = UiFileDialogKind::Open;
    r.parent = parent;
    r.caption = caption;
    r.directory = directory;
    r.filter = filter;
    return fileDialog(r);
}

QString IUiSeam::saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                              const QString &filter, const QString &defaultSuffix,
                              bool confirmOverwrite)
{
    UiFileRequest r;
    r.kind = UiFileDialogKind::Save;
    r.parent = parent;
    r.caption = caption;
    r.directory = directory;
    r.filter = filter;
    r.defaultSuffix = defaultSuffix;
    r.confirmOverwrite = confirmOverwrite;
    return fileDialog(r);
}

QString IUiSeam::existingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    UiFileRequest r;
    r.kind = UiFileDialogKind::Directory;
    r.parent = parent;
    r.caption = caption;
    r.directory = directory;
    return fileDialog(r);
}

UiAnswer LoggingUiSeam::messageBox(const UiBoxRequest &request)
{
    // The three values go in with one arg() call, so a "%1" inside the caption or text is logged
    // as it stands instead of being replaced.
    const QString line = QStringLiteral("[%1] %2: %3")
                             .arg(QLatin1String(kindName(request.kind)), request.caption, request.text);
    if (request.kind == UiBoxKind::Error || request.kind == UiBoxKind::Warning)
        qCWarning(lcUiSeam).noquote() << line;
    else
        qCInfo(lcUiSeam).noquote() << line;
    return uiDefaultAnswer(request);
}

QString LoggingUiSeam::fileDialog(const UiFileRequest &request)
{
    qCInfo(lcUiSeam).noquote() << "file dialog not shown:" << request.caption;
    return {};
}

IUiSeam &uiSeam()
{
    // Built on the first call, so there is a receiver even before any seam is installed.
    static LoggingUiSeam logging;
    return g_seam ? *g_seam : static_cast<IUiSeam &>(logging);
}

IUiSeam *setUiSeam(IUiSeam *seam)
{
    IUiSeam *prev = g_seam;
    g_seam = seam;
    return prev;
}

ScriptedUiSeam::ScriptedUiSeam(bool install) : m_installed(install)
{
    if (install)
        m_previous = setUiSeam(this);
}

ScriptedUiSeam::~ScriptedUiSeam()
{
    // If another seam was installed since, it stays in place. m_previous is a raw pointer, so
    // nested seams must be destroyed in reverse order of creation.
    if (m_installed && g_seam == this)
        setUiSeam(m_previous);
}

UiAnswer ScriptedUiSeam::messageBox(const UiBoxRequest &request)
{
    // Recorded before any answer is chosen, so onBox already finds the request in boxes.
    boxes.push_back(request);
    if (onBox) {
        // An answer from onBox leaves the queue untouched for later boxes; None passes the request
        // on to it.
        const UiAnswer a = onBox(request);
        if (a != UiAnswer::None)
            return a;
    }
    if (!m_answers.empty()) {
        // Returned without a check against the buttons: a queued Yes also answers an Ok box.
        const UiAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return uiDefaultAnswer(request);
}

QString ScriptedUiSeam::fileDialog(const UiFileRequest &request)
{
    fileDialogs.push_back(request);
    // An empty queue acts as a cancelled dialog; queueing an empty path cancels one at a chosen
    // place in the sequence.
    if (m_fileNames.empty())
        return {};
    const QString p = m_fileNames.front();
    m_fileNames.pop_front();
    return p;
}
