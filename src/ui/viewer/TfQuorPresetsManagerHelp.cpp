/*
 * Fills a scrollable page with bold headings, wrapped texts and rows of button pictures, all built
 * once in the constructor. The arrow, save and open pictures are the same standard icons the
 * preset manager gives its buttons, so a change there has to be repeated here.
 */
#include "ui/viewer/TfQuorPresetsManagerHelp.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QWidget *buttonsRow(QWidget *AParent, const std::initializer_list<QStyle::StandardPixmap> &AIcons)
{
    auto *w = new QWidget(AParent);
    auto *l = new QHBoxLayout(w);
    // The left margin indents the pictures under the step they belong to.
    l->setContentsMargins(24, 0, 0, 0);
    for (QStyle::StandardPixmap sp : AIcons) {
        auto *pic = new QLabel(w);
        pic->setPixmap(QApplication::style()->standardIcon(sp).pixmap(20, 20));
        l->addWidget(pic);
    }
    l->addStretch(1);
    return w;
}

} // namespace

TfQuorPresetsManagerHelp::TfQuorPresetsManagerHelp(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("fQuorPresetsManagerHelp");
    setWindowTitle(tr("Help"));
    setSizeGripEnabled(true);
    resize(472, 390);
    auto *root = new QVBoxLayout(this);
    sbHelp = new QScrollArea(this);
    sbHelp->setObjectName("sbHelp");
    // Lets the page follow the width of the scroll area, so the texts wrap again when the window
    // is resized.
    sbHelp->setWidgetResizable(true);
    root->addWidget(sbHelp);
    auto *body = new QWidget(sbHelp);
    auto *l = new QVBoxLayout(body);
    auto text = [body, l](const QString &t, bool heading = false) {
        auto *lab = new QLabel(t, body);
        lab->setWordWrap(true);
        if (heading) {
            QFont f = lab->font();
            f.setBold(true);
            lab->setFont(f);
        }
        l->addWidget(lab);
    };
    text(tr("How to export presets to file:"), true);
    text(tr("1) Move them from the list \"Current presets\" to the list \"Presets prepared for export\":"));
    l->addWidget(buttonsRow(body, {QStyle::SP_ArrowRight, QStyle::SP_MediaSeekForward}));
    text(tr("2) To save prepared presets to file click the button:"));
    l->addWidget(buttonsRow(body, {QStyle::SP_DialogSaveButton}));
    text(tr("How to import presets from file:"), true);
    text(tr("1) Open file with presets:"));
    l->addWidget(buttonsRow(body, {QStyle::SP_DialogOpenButton}));
    text(tr("2) Move presets from the list \"Presets opened from file\" to the list \"Current presets\":"));
    l->addWidget(buttonsRow(body, {QStyle::SP_ArrowLeft, QStyle::SP_MediaSeekBackward}));
    text(tr("To delete or rename current preset use buttons:"), true);
    l->addWidget(buttonsRow(body, {QStyle::SP_FileDialogDetailedView, QStyle::SP_TrashIcon}));
    // Takes up spare height, so the rows stay together at the top.
    l->addStretch(1);
    // Set last, when the page has its layout and content; the scroll area owns it from here.
    sbHelp->setWidget(body);
    // Centres the window on its owner. An owner of 480 x 320 at (100, 100) has its centre at (339,
    // 259); less this window's own centre (235, 194), that puts the corner at (104, 65).
    if (AOwner)
        move(AOwner->geometry().center() - rect().center());
}
