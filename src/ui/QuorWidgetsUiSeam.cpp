/*
 * Turns requests for message boxes and file dialogs into modal Qt dialogs and maps the outcome
 * back to the seam's own types. Both calls first look for a display and hand over to the logging
 * fallback when there is none, unless the constructor's flag forces the widgets. Otherwise they
 * block until the dialog is closed.
 */
#include "QuorWidgetsUiSeam.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::StandardButton toButton(UiAnswer a)
{
    switch (a) {
    case UiAnswer::Ok: return QMessageBox::Ok;
    case UiAnswer::Cancel: return QMessageBox::Cancel;
    case UiAnswer::Yes: return QMessageBox::Yes;
    case UiAnswer::No: return QMessageBox::No;
    case UiAnswer::Retry: return QMessageBox::Retry;
    case UiAnswer::Abort: return QMessageBox::Abort;
    case UiAnswer::Ignore: return QMessageBox::Ignore;
    case UiAnswer::None: break;
    }
    return QMessageBox::NoButton;
}

// Takes an int because exec() returns one; a code outside this list becomes None, which messageBox
// replaces with a fallback answer.
UiAnswer toAnswer(int b)
{
    switch (b) {
    case QMessageBox::Ok: return UiAnswer::Ok;
    case QMessageBox::Cancel: return UiAnswer::Cancel;
    case QMessageBox::Yes: return UiAnswer::Yes;
    case QMessageBox::No: return UiAnswer::No;
    case QMessageBox::Retry: return UiAnswer::Retry;
    case QMessageBox::Abort: return UiAnswer::Abort;
    case QMessageBox::Ignore: return UiAnswer::Ignore;
    default: return UiAnswer::None;
    }
}

QMessageBox::Icon iconOf(UiBoxKind k)
{
    switch (k) {
    case UiBoxKind::Information: return QMessageBox::Information;
    case UiBoxKind::Warning: return QMessageBox::Warning;
    case UiBoxKind::Error: return QMessageBox::Critical;
    case UiBoxKind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QuorWidgetsUiSeam::QuorWidgetsUiSeam(bool showWithoutDisplay) : m_showWithoutDisplay(showWithoutDisplay) {}

bool QuorWidgetsUiSeam::hasDisplay()
{
    const QString p = QGuiApplication::platformName();
    // The name is empty while no GUI application exists, which counts as no display.
    return !p.isEmpty() && p != u"offscreen" && p != u"minimal";
}

UiAnswer QuorWidgetsUiSeam::messageBox(const UiBoxRequest &request)
{
    if (!m_showWithoutDisplay && !hasDisplay())
        return m_fallback.messageBox(request);
    QMessageBox box(iconOf(request.kind), request.caption, request.text, QMessageBox::NoButton,
                    request.parent);
    for (UiAnswer a : uiButtonsOf(request.buttons))
        box.addButton(toButton(a));
    // Qt looks the default up among the buttons already in the box, so this has to follow the
    // loop.
    box.setDefaultButton(toButton(uiDefaultAnswer(request)));
    // Boxes without an owner block the whole program, as task-modal boxes did.
    box.setWindowModality(request.parent ? Qt::WindowModal : Qt::ApplicationModal);
    const int r = box.exec();
    UiAnswer a = toAnswer(r);
    if (a == UiAnswer::None) // closed by the window manager: the escape button's meaning
        a = box.escapeButton() ? toAnswer(box.standardButton(box.escapeButton())) : uiDefaultAnswer(request);
    // The caller gets None only if the request's default answer is None itself.
    return a == UiAnswer::None ? uiDefaultAnswer(request) : a;
}

QString QuorWidgetsUiSeam::fileDialog(const UiFileRequest &request)
{
    if (!m_showWithoutDisplay && !hasDisplay())
        return m_fallback.fileDialog(request);
    QFileDialog dlg(request.parent, request.caption, request.directory, request.filter);
    switch (request.kind) {
    case UiFileDialogKind::Open:
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        break;
    case UiFileDialogKind::Save:
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Qt's option is a negative one, so the flag is inverted: confirmOverwrite true keeps the
        // question before replacing a file.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        // Qt appends the suffix to a name typed without one: with "txt", "report" is returned as
        // "report.txt".
        if (!request.defaultSuffix.isEmpty())
            dlg.setDefaultSuffix(request.defaultSuffix);
        break;
    case UiFileDialogKind::Directory:
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    // A cancelled dialog and an empty selection both give an empty string, so callers test for
    // that alone.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    // None of the modes set above lets the user pick several entries, so the first is the whole
    // choice.
    return dlg.selectedFiles().front();
}
