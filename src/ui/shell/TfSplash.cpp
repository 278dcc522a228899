/*
 * Shows a small frameless start window at the centre of the primary screen, laid out with fixed
 * pixel positions. The constructor places the logo, the text labels and the status strip, and a
 * customer logo may replace the built-in one. The description, device families and company labels
 * are created empty here, to be filled through the public members. ShowStatus changes the strip's
 * text while start-up work is going on.
 */
#include "ui/shell/TfSplash.h"

#include "ui/QuorUiImages.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {
const QColor kNavy(0, 0, 128);
}

TfSplash::TfSplash(const QString &AExeFolder, QWidget *AParent)
    : QWidget(AParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("fSplash");
    setFixedSize(395, 195);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setGeometry(12, 24, 129, 105);
    imgLogo->setPixmap(QuorUiImages::Logo());

    QFont big = font();
    big.setPointSize(16);
    big.setBold(true);
    lDescription = new QLabel(this);
    lDescription->setObjectName("lDescription");
    lDescription->setGeometry(150, 24, 235, 34);
    lDescription->setFont(big);
    lDescription->setStyleSheet("color: #000080;");
    lDeviceFamilies = new QLabel(this);
    lDeviceFamilies->setObjectName("lDeviceFamilies");
    lDeviceFamilies->setGeometry(150, 62, 235, 30);
    lDeviceFamilies->setWordWrap(true);
    lCompany = new QLabel(this);
    lCompany->setObjectName("lCompany");
    lCompany->setGeometry(150, 96, 235, 40);
    lCompany->setWordWrap(true);

    pStatus = new QWidget(this);
    pStatus->setObjectName("pStatus");
    // The strip starts at 195 - 1 - 36 = 158 and is 393 wide, which leaves one pixel free at the
    // sides and the bottom. Child widgets paint over their parent, so a larger strip would hide
    // the border drawn in paintEvent.
    pStatus->setGeometry(1, 195 - 1 - 36, 393, 36);
    QPalette sp = pStatus->palette();
    sp.setColor(QPalette::Window, kNavy);
    pStatus->setPalette(sp);
    pStatus->setAutoFillBackground(true);
    lStatus = new QLabel(pStatus);
    lStatus->setObjectName("lStatus");
    lStatus->setGeometry(0, 0, 393, 36);
    lStatus->setAlignment(Qt::AlignCenter);
    lStatus->setStyleSheet("color: white;");

    // Language modules carry Unicode texts: no font charset needs choosing for them.
    const QString logo = AExeFolder.isEmpty() ? QString() : AExeFolder + "/logo.bmp";
    QPixmap custom;
    if (!logo.isEmpty() && QFile::exists(logo) && custom.load(logo)) {
        imgLogo->setPixmap(custom);
        // With a customer logo the company label is emptied; a caller that sets it afterwards
        // makes it visible again.
        lCompany->clear();
    }
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TfSplash::ShowStatus(const QString &AText)
{
    lStatus->setText(AText);
    repaint();
    // Lets pending paint and window events through, while clicks and keys stay queued until the
    // normal event loop runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfSplash::paintEvent(QPaintEvent *AEvent)
{
    QWidget::paintEvent(AEvent);
    QPainter p(this);
    p.setPen(kNavy);
    // A one-pixel outline reaches one pixel beyond the given width and height, so the rectangle is
    // reduced by one to keep the right and bottom edges inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
