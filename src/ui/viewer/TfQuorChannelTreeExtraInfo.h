#pragma once
// The small window that shows how a device last delivered online data: the sender's address,
// its sample rate and the longest time a value counts as fresh. "Go to WEB" opens the
// device's own web page.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QUrl;
class TQuorChannelInfo;

class TfQuorChannelTreeExtraInfo : public QDialog {
    Q_OBJECT
public:
    TfQuorChannelTreeExtraInfo(TQuorChannelInfo *AChanInfo, QWidget *AParent = nullptr);

    // "?" while any value it needs is unknown.
    static QString SampleRateText(const TQuorChannelInfo &AChan);
    static QString MaxFreshnessText(const TQuorChannelInfo &AChan);
    // The device's web address: only a text that is a plain IP address becomes one; anything
    // else gives an invalid URL.
    static QUrl WebAddress(const QString &AIpText);
    // Top left corner for a window of the given size at a point, kept inside the desktop.
    static QPoint PlaceNear(const QPoint &APos, const QSize &ASize, const QRect &ADesktop);
    static QRect DesktopRect(const QPoint &APos);

    // Opens a web address (the desktop's browser by default); tests replace it.
    static std::function<bool(const QUrl &)> UrlOpener;

    QLabel *lIp = nullptr;
    QLabel *lSampleRate = nullptr;
    QLabel *lMaxFreshness = nullptr;
    QPushButton *bGoToWeb = nullptr;
    // Says when no browser could be opened, with the address to open by hand.
    QLabel *lWebInfo = nullptr;

public Q_SLOTS:
    void bGoToWebClick();

private:
    TQuorChannelInfo *m_chan;
};
