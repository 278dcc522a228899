#pragma once
// The window shown while the database kernel connects: logo, program description, company
// and a status line on a navy strip.
#include <QWidget>

class QLabel;

class TfSplash : public QWidget {
    Q_OBJECT
public:
    // AExeFolder: where a "logo.bmp" of the customer replaces the built-in logo.
    explicit TfSplash(const QString &AExeFolder = {}, QWidget *AParent = nullptr);
    // Sets the status text and paints it at once (the connection blocks the event loop).
    void ShowStatus(const QString &AText);

    QLabel *imgLogo = nullptr;
    QLabel *lDescription = nullptr;
    QLabel *lDeviceFamilies = nullptr;
    QLabel *lCompany = nullptr;
    QWidget *pStatus = nullptr;
    QLabel *lStatus = nullptr;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};
