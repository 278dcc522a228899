/*
 * Shows one channel's device data in a small tool window, with its texts computed once in the
 * constructor from the channel's DeviceChannel record. A value marked null there appears as "?",
 * and the static text functions work without a window. A click on the web button reads the address
 * back from the lIp label, turns it into a URL through WebAddress and hands that to the
 * replaceable UrlOpener. PlaceNear and DesktopRect are separate static helpers that work out where
 * a window can open on the screen.
 */
#include "ui/viewer/TfQuorChannelTreeExtraInfo.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "platform/SlotGuard.h"

#include <QDesktopServices>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <cmath>

std::function<bool(const QUrl &)> TfQuorChannelTreeExtraInfo::UrlOpener = [](const QUrl &u) {
    return QDesktopServices::openUrl(u);
};

TfQuorChannelTreeExtraInfo::TfQuorChannelTreeExtraInfo(TQuorChannelInfo *AChanInfo, QWidget *AParent)
    : QDialog(AParent, Qt::Tool), m_chan(AChanInfo)
{
    // Checked before the first use of the channel, since the code below reads AChanInfo without
    // further tests.
    if (!AChanInfo)
        throw EQuor(QStringLiteral("internal - TfQuorChannelTreeExtraInfo.Create - AChanInfo not assigned"));
    setObjectName("fQuorChannelTreeExtraInfo");
    setWindowTitle(tr("Device online acquisition info"));
    resize(326, 78);
    auto *g = new QGridLayout(this);
    auto value = [this](const char *name) {
        // "?" is the start text, and lIp keeps it when no sender address is known. WebAddress
        // rejects that text, so it cannot lead to a page.
        auto *l = new QLabel("?", this);
        l->setObjectName(name);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    lIp = value("lIp");
    lSampleRate = value("lSampleRate");
    lMaxFreshness = value("lMaxFreshness");
    g->addWidget(new QLabel(tr("Last sample from IP:"), this), 0, 0);
    g->addWidget(lIp, 0, 1);
    g->addWidget(new QLabel(tr("Sample rate:"), this), 1, 0);
    g->addWidget(lSampleRate, 1, 1);
    g->addWidget(new QLabel(tr("seconds"), this), 1, 2);
    g->addWidget(new QLabel(tr("Max freshness:"), this), 2, 0);
    g->addWidget(lMaxFreshness, 2, 1);
    g->addWidget(new QLabel(tr("seconds"), this), 2, 2);
    bGoToWeb = new QPushButton(tr("Go to WEB"), this);
    bGoToWeb->setObjectName("bGoToWeb");
    g->addWidget(bGoToWeb, 0, 3, 3, 1);
    lWebInfo = new QLabel(this);
    lWebInfo->setObjectName("lWebInfo");
    lWebInfo->setWordWrap(true);
    lWebInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lWebInfo->hide();
    g->addWidget(lWebInfo, 3, 0, 1, 4);

    const TDeviceChannel &dc = AChanInfo->DeviceChannel;
    if (!dc.LastSampleFromIpIsNull)
        lIp->setText(dc.LastSampleFromIp);
    lSampleRate->setText(SampleRateText(*AChanInfo));
    lMaxFreshness->setText(MaxFreshnessText(*AChanInfo));
    // Needs a known sender address, and device type 11 gets no web page even with one.
    bGoToWeb->setEnabled(!dc.LastSampleFromIpIsNull && AChanInfo->GetDeviceType() != 11);
    connect(bGoToWeb, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bGoToWebClick(); }); });
}

QString TfQuorChannelTreeExtraInfo::SampleRateText(const TQuorChannelInfo &AChan)
{
    const TDeviceChannel &dc = AChan.DeviceChannel;
    return dc.SampleRateInSecIsNull ? QStringLiteral("?") : QString::number(dc.SampleRateInSec);
}

// Example with a sample rate of 5: a FreshKoef of 2.5 gives 12.5, rounded to 12. Buffered mode
// with at most 10 messages adds 10 * 5, giving 62. With a FreshDelayInSec of 3 instead of the
// factor, the results are 15 unbuffered and 5 * (3 + 10) = 65 buffered.
QString TfQuorChannelTreeExtraInfo::MaxFreshnessText(const TQuorChannelInfo &AChan)
{
    const TDeviceChannel &dc = AChan.DeviceChannel;
    // Without a sample rate the formula has nothing to multiply: unknown as well.
    if (dc.FreshUseKoefIsNull || dc.FreshKoefIsNull || dc.FreshDelayInSecIsNull || dc.IsBufferedModeIsNull ||
        dc.BufferedModeMaxMsgCntIsNull || dc.SampleRateInSecIsNull)
        return QStringLiteral("?");
    // Held in 64 bits so that the products below are not computed in int.
    const qint64 s = dc.SampleRateInSec;
    // Halves round to even.
    const qint64 byKoef = qint64(std::nearbyint(double(s) * dc.FreshKoef));
    qint64 v;
    if (!dc.IsBufferedMode)
        v = dc.FreshUseKoef ? byKoef : qint64(dc.FreshDelayInSec) * s;
    else
        v = dc.FreshUseKoef ? byKoef + qint64(dc.BufferedModeMaxMsgCnt) * s
                            : s * (qint64(dc.FreshDelayInSec) + dc.BufferedModeMaxMsgCnt);
    return QString::number(v);
}

QUrl TfQuorChannelTreeExtraInfo::WebAddress(const QString &AIpText)
{
    // The address comes from the database, where a network sender put it: only a real IP
    // address may become a web address, never a host name, a path or anything with blanks.
    QHostAddress addr;
    const QString text = AIpText.trimmed();
    if (text.isEmpty() || !addr.setAddress(text) || addr.isNull())
        return {};
    QUrl url;
    url.setScheme("http");
    // The host is written from the parsed address, not copied from the database text.
    url.setHost(addr.toString());
    return url.isValid() ? url : QUrl();
}

void TfQuorChannelTreeExtraInfo::bGoToWebClick()
{
    const QUrl url = WebAddress(lIp->text());
    // Calling an empty std::function would throw, so a cleared opener ends the click here.
    if (!url.isValid() || !UrlOpener)
        return;
    if (UrlOpener(url)) {
        lWebInfo->hide();
        return;
    }
    // Without a browser the click would seem to do nothing: the window says so, and the
    // address can be copied from it.
    lWebInfo->setText(tr("No web browser could be opened. The device's page is at %1").arg(url.toString()));
    lWebInfo->show();
    // The message row was hidden until now, so the window has to grow to make room for it.
    adjustSize();
}

// Moves the window by its whole width or height to the other side of the point when it would cross
// the right or bottom edge. With a desktop 1920 wide starting at 0, a window 326 wide at x = 1900
// would end at 2226, so it starts at 1574.
QPoint TfQuorChannelTreeExtraInfo::PlaceNear(const QPoint &APos, const QSize &ASize, const QRect &ADesktop)
{
    QPoint p = APos;
    if (p.x() + ASize.width() > ADesktop.left() + ADesktop.width())
        p.rx() -= ASize.width();
    if (p.y() + ASize.height() > ADesktop.top() + ADesktop.height())
        p.ry() -= ASize.height();
    return p;
}

QRect TfQuorChannelTreeExtraInfo::DesktopRect(const QPoint &APos)
{
    // No screen is found for a point that lies outside all of them. The primary screen then stands
    // in, and a fixed rectangle if there is none either.
    QScreen *s = QGuiApplication::screenAt(APos);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}
