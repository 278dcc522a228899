#pragma once
// A stack of named pages that can also run as a wizard: it drives a Next and a Back button
// (Next turns into Finish on the last page), skips pages marked skipped and shows a header and
// an info line per page. The element editor uses it as a plain page container.
//
// A page is skipped while its help context is negative. Marking turns a positive context
// negative and 0 into SkippedZero; unmarking reverses both. Only inner pages can be skipped.
#include <QStackedWidget>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

enum class TWizardDirection { Forward = 0, Back = 1 };

class TWizard : public QStackedWidget {
    Q_OBJECT
public:
    // The help context of a skipped page that had none (hexadecimal 80000001).
    static constexpr int SkippedZero = -2147483647;

    explicit TWizard(QWidget *parent = nullptr);
    ~TWizard() override;

    // Adds a page with a name and a help context; returns its index.
    int AddPage(QWidget *page, const QString &name, int helpContext = 0);
    int PageCount() const { return count(); }
    QString PageName(int index) const;
    int HelpContext(int index) const;
    void SetHelpContext(int index, int helpContext);

    // Binds the button's click to the wizard and captions it.
    void SetButtonNext(QAbstractButton *button);
    void SetButtonBack(QAbstractButton *button);
    QAbstractButton *ButtonNext() const { return m_next; }
    QAbstractButton *ButtonBack() const { return m_back; }
    // Buttons are shown only while they are enabled.
    void SetHideButtons(bool hide);
    bool HideButtons() const { return m_hideButtons; }

    // One line per page.
    QStringList HeaderCaption;
    QStringList InfoCaption;
    void SetStaticTextHeader(QLabel *label) { m_header = label; }
    void SetStaticTextInfo(QLabel *label) { m_info = label; }

    int PageIndex() const { return m_pageIndex; }
    // Activates the page when the index is in range and not the active one, then updates the
    // headers.
    void SetPageIndex(int index);

    // Events. The click events may veto the move (allowMove := false).
    std::function<void(TWizard *, int currentPage, bool &allowMove)> OnButtonBackClick;
    std::function<void(TWizard *, int currentPage, bool &allowMove)> OnButtonNextClick;
    std::function<void(TWizard *)> OnButtonFinishClick;
    std::function<void(TWizard *, int currentPage, TWizardDirection)> OnEnteringPage;
    std::function<void(TWizard *, const QString &header, const QString &info, int currentPage)> OnUpdateHeaders;

    virtual void ButtonBackClick();
    virtual void ButtonNextClick();
    virtual void UpdateHeaders();
    virtual bool PageSkipped(int index) const;
    virtual void SetPageSkipped(int index, bool skip);

private:
    void UpdateNextCaption();
    void ShowButton(QAbstractButton *button, bool enabled);

    std::vector<int> m_helpContexts;
    QStringList m_names;
    QAbstractButton *m_next = nullptr;
    QAbstractButton *m_back = nullptr;
    QLabel *m_header = nullptr;
    QLabel *m_info = nullptr;
    bool m_hideButtons = false;
    int m_pageIndex = 0;
};
