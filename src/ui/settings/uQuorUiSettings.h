#pragma once
// The modal "Database connection settings" dialog: the server type, the parameters and their
// tests; OK connects with the entered parameters and stores them, Cancel changes nothing.
#include "ui/settings/uQuorUiSettingsFrame.h"

#include <QDialog>

class QPushButton;

class TfQuorSettings : public QDialog {
    Q_OBJECT
public:
    // The dialog needs its mode: refused.
    explicit TfQuorSettings(QWidget *AOwner);
    // AKernel: the program's database kernel when null; AStore: the program's settings store
    // when null.
    TfQuorSettings(QWidget *AOwner, TConnSettingsMode AMode, TQuorDBKernel *AKernel = nullptr,
                   AppRegIni *AStore = nullptr);

    TfrQuorSettings *frQuorSettings = nullptr;
    QPushButton *bOK = nullptr;
    QPushButton *bCancel = nullptr;

public Q_SLOTS:
    void bOKClick();
};
