/*
 * Keeps pages, names and help contexts under one index, the one the stacked widget gives a page. A
 * click on Next or Back goes through the veto handler, a search past skipped pages, SetPageIndex,
 * the button updates and then OnEnteringPage; Next on the last page calls OnButtonFinishClick
 * instead. SetPageIndex alone does just the switch and the headers.
 */
#include "graph/editor/TWizard.h"

#include "platform/ResourceStrings.h"

#include <QAbstractButton>
#include <QLabel>

TWizard::TWizard(QWidget *parent) : QStackedWidget(parent) {}

TWizard::~TWizard() = default;

int TWizard::AddPage(QWidget *page, const QString &name, int helpContext)
{
    const int i = addWidget(page);
    m_names.insert(i, name);
    m_helpContexts.insert(m_helpContexts.begin() + i, helpContext);
    // A wizard shows its first page once it has pages.
    if (count() == 1) {
        m_pageIndex = 0;
        setCurrentIndex(0);
        UpdateHeaders();
    }
    // The new page may follow the current one: the caption is Finish after the first page and
    // becomes Next with the second.
    UpdateNextCaption();
    return i;
}

QString TWizard::PageName(int index) const { return m_names.value(index); }

int TWizard::HelpContext(int index) const
{
    // An index out of range gives 0, which PageSkipped reads as not skipped.
    return index >= 0 && index < int(m_helpContexts.size()) ? m_helpContexts[std::size_t(index)] : 0;
}

void TWizard::SetHelpContext(int index, int helpContext)
{
    if (index >= 0 && index < int(m_helpContexts.size()))
        m_helpContexts[std::size_t(index)] = helpContext;
}

void TWizard::SetButtonNext(QAbstractButton *button)
{
    if (m_next)
        disconnect(m_next, nullptr, this, nullptr);
    m_next = button;
    if (!m_next)
        return;
    connect(m_next, &QAbstractButton::clicked, this, [this] { ButtonNextClick(); });
    m_next->setText(count() == 1 ? rs(rsid::WizFinish) : rs(rsid::WizNext));
}

void TWizard::SetButtonBack(QAbstractButton *button)
{
    if (m_back)
        disconnect(m_back, nullptr, this, nullptr);
    m_back = button;
    if (!m_back)
        return;
    connect(m_back, &QAbstractButton::clicked, this, [this] { ButtonBackClick(); });
    m_back->setText(rs(rsid::WizBack));
    // Back starts disabled; ButtonNextClick enables it after a move.
    ShowButton(m_back, false);
}

void TWizard::SetHideButtons(bool hide)
{
    m_hideButtons = hide;
    if (m_next)
        ShowButton(m_next, m_next->isEnabled());
    if (m_back)
        ShowButton(m_back, m_back->isEnabled());
}

void TWizard::ShowButton(QAbstractButton *button, bool enabled)
{
    button->setEnabled(enabled);
    // Without hiding, a disabled button keeps the visibility it has; enabling shows the button in
    // both modes.
    if (m_hideButtons)
        button->setVisible(enabled);
    else if (enabled)
        button->setVisible(true);
}

void TWizard::SetPageIndex(int index)
{
    if (index < 0 || index >= count() || index == m_pageIndex)
        return;
    m_pageIndex = index;
    setCurrentIndex(index);
    UpdateHeaders();
}

void TWizard::UpdateNextCaption()
{
    if (m_next)
        m_next->setText(count() <= 1 || m_pageIndex >= count() - 1 ? rs(rsid::WizFinish) : rs(rsid::WizNext));
}

void TWizard::ButtonNextClick()
{
    if (count() <= 1 || m_pageIndex >= count() - 1) {
        if (OnButtonFinishClick)
            OnButtonFinishClick(this);
        return;
    }
    bool allow = true;
    if (OnButtonNextClick)
        OnButtonNextClick(this, m_pageIndex, allow);
    if (!allow)
        return;
    int i = m_pageIndex + 1;
    // The search ends at the last page: of 5 pages with 2 and 3 skipped, Next on page 1 passes
    // both and lands on 4.
    while (i < count() - 1 && PageSkipped(i))
        ++i;
    SetPageIndex(i);
    if (m_back)
        ShowButton(m_back, true);
    UpdateNextCaption();
    if (OnEnteringPage)
        OnEnteringPage(this, m_pageIndex, TWizardDirection::Forward);
}

void TWizard::ButtonBackClick()
{
    // Asked before the test for the first page, so this handler also runs for a click on page 0;
    // the Next handler is not called on the last page.
    bool allow = true;
    if (OnButtonBackClick)
        OnButtonBackClick(this, m_pageIndex, allow);
    if (!allow)
        return;
    if (count() <= 1 || m_pageIndex <= 0) {
        if (m_back)
            ShowButton(m_back, false);
        return;
    }
    int i = m_pageIndex - 1;
    while (i > 0 && PageSkipped(i))
        --i;
    SetPageIndex(i);
    if (m_next)
        ShowButton(m_next, true);
    UpdateNextCaption();
    if (m_back && m_pageIndex == 0)
        ShowButton(m_back, false);
    if (OnEnteringPage)
        OnEnteringPage(this, m_pageIndex, TWizardDirection::Back);
}

void TWizard::UpdateHeaders()
{
    // A page without an entry in the lists gets empty texts, which clear what the page before left
    // in the labels.
    const QString header = HeaderCaption.value(m_pageIndex);
    const QString info = InfoCaption.value(m_pageIndex);
    if (m_header)
        m_header->setText(header);
    if (m_info)
        m_info->setText(info);
    if (OnUpdateHeaders)
        OnUpdateHeaders(this, header, info, m_pageIndex);
}

bool TWizard::PageSkipped(int index) const { return HelpContext(index) < 0; }

void TWizard::SetPageSkipped(int index, bool skip)
{
    // The first and the last page are always shown.
    if (count() < 3 || index <= 0 || index >= count() - 1)
        return;
    // A context of 120 becomes -120 and comes back as 120; marking twice changes nothing.
    // SkippedZero is tested before the other negative values, since negating it would give
    // 2147483647 instead of 0.
    int &hc = m_helpContexts[std::size_t(index)];
    if (skip) {
        if (hc > 0)
            hc = -hc;
        else if (hc == 0)
            hc = SkippedZero;
    } else if (hc == SkippedZero) {
        hc = 0;
    } else if (hc < 0) {
        hc = -hc;
    }
}
