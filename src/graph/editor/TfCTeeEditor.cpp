/*
 * Builds a dialog with an empty panel above OK and Close, where OK closes it only if CanAccept is
 * unset or returns true.
 */
#include "graph/editor/TfCTeeEditor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfCTeeEditor::TfCTeeEditor(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Options"));
    setObjectName(QStringLiteral("TfCTeeEditor"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("PnlHost"));
    // The panel needs a layout of its own: ShowPage of the page editor adds a page only to a host
    // that has one.
    auto *host = new QVBoxLayout(m_panel);
    host->setContentsMargins(0, 0, 0, 0);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_panel, 1);
    v->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!CanAccept || CanAccept())
            accept();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfCTeeEditor::SetOkVisible(bool visible)
{
    m_ok->setVisible(visible);
    // The default role moves with the visibility, so that Enter does not aim at a hidden OK
    // button.
    m_ok->setDefault(visible);
    m_close->setDefault(!visible);
}
