/*
 * Builds the about box entirely in its constructor: first the widgets and layouts, then the texts
 * and the logo, and finally the fixed window size. The texts come from the application's folder
 * and name settings, the version helpers and the resource strings, and they are read once, when
 * the dialog is created.
 */
#include "ui/shell/TfNwAbout.h"

#include "model/QuorAppFolders.h"
#include "model/QuorUtils.h"
#include "model/QuorVersioning.h"
#include "platform/ResourceStrings.h"
#include "ui/QuorUiImages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfNwAbout::TfNwAbout(QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("fNwAbout");
    setWindowTitle(tr("About program"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(QuorUiImages::Logo());
    top->addWidget(imgLogo);
    auto *texts = new QVBoxLayout;
    QFont bold = font();
    bold.setBold(true);
    // Without a configured application name, the built-in title from the resources is shown.
    lProgramName = new QLabel(QuorAppFolders::AppName.isEmpty() ? rs(rsid::QuorscopeTitle) : QuorAppFolders::AppName, this);
    lProgramName->setObjectName("lProgramName");
    QFont big = bold;
    // The name stands four points above the dialog's font, for example 13 points where the dialog
    // uses 9.
    big.setPointSize(big.pointSize() + 4);
    lProgramName->setFont(big);
    lCompany = new QLabel(this);
    lCompany->setObjectName("lCompany");
    lVersion = new QLabel(this);
    lVersion->setObjectName("lVersion");
    lVersion->setFont(bold);
    lApiVersion = new QLabel(this);
    lApiVersion->setObjectName("lApiVersion");
    for (QLabel *l : {lProgramName, lCompany, lVersion, lApiVersion})
        texts->addWidget(l);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    root->addLayout(top);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);
    bOk = new QPushButton(tr("OK"), this);
    bOk->setObjectName("bOk");
    bOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    root->addLayout(buttons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);

    lVersion->setText(QString("%1: %2").arg(rs(rsid::ProgramVersion),
                                            TWinAPIUtils::GetFileVersionText(QCoreApplication::applicationFilePath())));
    lApiVersion->setText(QString("%1: %2").arg(rs(rsid::DbApiVersion), TQuorVersioning::GetApiVersionStr()));
    // The long company name is preferred; the short one is used only when the long one is empty.
    lCompany->setText(QuorAppFolders::CompanyLongName.isEmpty() ? QuorAppFolders::CompanyName
                                                                : QuorAppFolders::CompanyLongName);
    // The file name is appended without a separator, so ExeFolder has to end with one.
    const QString logo = QuorAppFolders::ExeFolder + "logo.bmp";
    QPixmap custom;
    // Loading goes into a separate pixmap, so a file that is absent or unreadable leaves the
    // built-in logo in place.
    if (!QuorAppFolders::ExeFolder.isEmpty() && QFile::exists(logo) && custom.load(logo))
        imgLogo->setPixmap(custom);
    // This must stay last: sizeHint depends on the texts and the logo set above, and a later
    // change could be cut off.
    setFixedSize(sizeHint());
}
