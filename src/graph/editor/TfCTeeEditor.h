#pragma once
// The small host window of the element editor ("Options"): one page of the property editor
// sits in its panel; "OK" is offered only by the pages that apply their values on OK, "Close"
// leaves the others with what they changed at once.
#include <QDialog>
#include <functional>

class QPushButton;
class QVBoxLayout;

class TfCTeeEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfCTeeEditor(QWidget *parent = nullptr);

    QWidget *HostPanel() const { return m_panel; }
    QPushButton *ButtonOk() const { return m_ok; }
    QPushButton *ButtonClose() const { return m_close; }
    void SetOkVisible(bool visible);
    // Asked on "OK": false keeps the window open (the check has told the user why).
    std::function<bool()> CanAccept;

private:
    QWidget *m_panel;
    QPushButton *m_ok;
    QPushButton *m_close;
};
