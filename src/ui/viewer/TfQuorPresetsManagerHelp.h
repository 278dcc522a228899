#pragma once
// The preset manager's help: how to export, import, rename and delete presets, with the
// pictures of the buttons to use.
#include <QDialog>

class QScrollArea;

class TfQuorPresetsManagerHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfQuorPresetsManagerHelp(QWidget *AOwner);

    QScrollArea *sbHelp = nullptr;
};
