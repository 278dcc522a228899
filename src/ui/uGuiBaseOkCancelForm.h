#pragma once
// The base of the small OK/Cancel dialogs: a body for the derived dialog's controls, a
// lowered delimiter line and the button row with "Ok" and "Cancel". It has no behaviour of
// its own: each derived dialog connects bOk and decides its result itself.
#include <QDialog>

class QFrame;
class QPushButton;
class QVBoxLayout;

class TfGuiBaseOkCancel : public QDialog {
    Q_OBJECT
public:
    explicit TfGuiBaseOkCancel(QWidget *AParent = nullptr);

    QWidget *pBody = nullptr;
    QFrame *frButtonDelim = nullptr;
    QWidget *pButtons = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;
};
