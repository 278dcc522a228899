#pragma once
// How long a tool tip stays: the application-wide hint hide pause, which Qt only has per
// widget. Installed once on the application object.
#include <QObject>

class QuorHintPause : public QObject {
    Q_OBJECT
public:
    explicit QuorHintPause(int AMilliseconds, QObject *AParent = nullptr);
    static void Install(int AMilliseconds);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    int m_ms;
};
