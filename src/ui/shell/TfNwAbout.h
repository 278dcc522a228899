#pragma once
// The about box: logo, program name, company, program version and database API version.
#include <QDialog>

class QLabel;
class QPushButton;

class TfNwAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfNwAbout(QWidget *AParent = nullptr);

    QLabel *imgLogo = nullptr;
    QLabel *lProgramName = nullptr;
    QLabel *lCompany = nullptr;
    QLabel *lVersion = nullptr;
    QLabel *lApiVersion = nullptr;
    QPushButton *bOk = nullptr;
};
