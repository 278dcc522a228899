#include "graph/editor/ChartLookDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }
TColor FromQColor(const QColor &c) { return RGBToColor(c.red(), c.green(), c.blue()); }

TColorButton::TColorButton(const QString &text, QWidget *parent) : QToolButton(parent)
{
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SetColor(clBlack);
    connect(this, &QToolButton::clicked, this, [this] {
        TColor c = m_color;
        if (PickChartColor(this, c)) {
            SetColor(c);
            Q_EMIT ColorChanged(c);
        }
    });
}

void TColorButton::SetColor(TColor c)
{
    m_color = c;
    QPixmap swatch(15, 15);
    swatch.fill(ToQColor(c));
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 14, 14);
    p.end();
    setIcon(QIcon(swatch));
}

bool PickChartColor(QWidget *parent, TColor &color)
{
    const QColor picked = QColorDialog::getColor(ToQColor(color), parent);
    if (!picked.isValid() || FromQColor(picked) == color)
        return false;
    color = FromQColor(picked);
    return true;
}

bool EditChartFont(QWidget *parent, ChartFont &font)
{
    QFont f(font.Name);
    f.setPointSize(std::max(1, font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    bool ok = false;
    const QFont picked = QFontDialog::getFont(&ok, f, parent);
    if (!ok)
        return false;
    ChartFont out = font;
    out.Name = picked.family();
    out.Size = picked.pointSize() > 0 ? picked.pointSize() : font.Size;
    out.Bold = picked.bold();
    out.Italic = picked.italic();
    out.Underline = picked.underline();
    out.StrikeOut = picked.strikeOut();
    if (out == font)
        return false;
    font = out;
    return true;
}

namespace {

QDialogButtonBox *okCancel(QDialog *dlg)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

QSpinBox *spin(QWidget *parent, int lo, int hi, int value, const char *name)
{
    auto *s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setObjectName(QLatin1String(name));
    return s;
}

// Pen style ordinals in list order (7 and 8 are not offered).
const int kPenStyles[] = {0, 1, 2, 3, 4, 5, 6, 9};

} // namespace

TPenDialog::TPenDialog(const ChartPen &pen, bool showVisible, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Border Editor"));
    auto *form = new QFormLayout;
    m_visible = new QCheckBox(tr("&Visible"), this);
    m_visible->setObjectName(QStringLiteral("penVisible"));
    m_visible->setChecked(pen.Visible);
    m_visible->setVisible(showVisible);
    m_color = new TColorButton(tr("&Color..."), this);
    m_color->setObjectName(QStringLiteral("penColor"));
    m_color->SetColor(pen.Color);
    m_width = spin(this, 1, 99, std::max(1, pen.Width), "penWidth");
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("penStyle"));
    m_style->addItems({tr("Solid"), tr("Dash"), tr("Dot"), tr("Dash Dot"), tr("Dash Dot Dot"), tr("Clear"),
                       tr("Inside frame"), tr("Small dots")});
    for (int i = 0; i < int(std::size(kPenStyles)); ++i)
        if (kPenStyles[i] == pen.Style)
            m_style->setCurrentIndex(i);
    m_end = new QComboBox(this);
    m_end->setObjectName(QStringLiteral("penEnd"));
    m_end->addItems({tr("Round"), tr("Square"), tr("Flat")});
    m_end->setCurrentIndex(std::clamp(pen.EndStyle, 0, 2));
    form->addRow(m_visible);
    form->addRow(m_color);
    form->addRow(tr("Width:"), m_width);
    form->addRow(tr("Style:"), m_style);
    form->addRow(tr("Ending:"), m_end);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this));
    m_original = pen;
}

ChartPen TPenDialog::Pen() const
{
    ChartPen p = m_original;
    p.Visible = m_visible->isChecked();
    p.Color = m_color->Color();
    p.Width = m_width->value();
    p.Style = kPenStyles[std::clamp(m_style->currentIndex(), 0, int(std::size(kPenStyles)) - 1)];
    p.EndStyle = m_end->currentIndex();
    return p;
}

bool EditChartPen(QWidget *parent, ChartPen &pen, bool showVisible)
{
    TPenDialog dlg(pen, showVisible, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const ChartPen p = dlg.Pen();
    if (p == pen)
        return false;
    pen = p;
    return true;
}

TGradientDialog::TGradientDialog(const ChartGradient &g, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Gradient Editor"));
    auto *form = new QFormLayout;
    m_visible = new QCheckBox(tr("&Visible"), this);
    m_visible->setChecked(g.Visible);
    m_start = new TColorButton(tr("&Start..."), this);
    m_start->SetColor(g.StartColor);
    m_mid = new TColorButton(tr("&Middle..."), this);
    m_mid->SetColor(g.MidColor);
    m_end = new TColorButton(tr("&End..."), this);
    m_end->SetColor(g.EndColor);
    m_direction = new QComboBox(this);
    m_direction->addItems({tr("Top bottom"), tr("Bottom top"), tr("Left right"), tr("Right left"),
                           tr("From center"), tr("From top left"), tr("From bottom left"), tr("Radial"),
                           tr("Diagonal up"), tr("Diagonal down")});
    m_direction->setCurrentIndex(std::clamp(g.Direction, 0, m_direction->count() - 1));
    m_balance = spin(this, 0, 100, std::clamp(g.Balance, 0, 100), "gradientBalance");
    form->addRow(m_visible);
    form->addRow(m_start);
    form->addRow(m_mid);
    form->addRow(m_end);
    form->addRow(tr("Direction:"), m_direction);
    form->addRow(tr("Balance:"), m_balance);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this));
}

ChartGradient TGradientDialog::Gradient() const
{
    ChartGradient g;
    g.Visible = m_visible->isChecked();
    g.StartColor = m_start->Color();
    g.MidColor = m_mid->Color();
    g.EndColor = m_end->Color();
    g.Direction = m_direction->currentIndex();
    g.Balance = m_balance->value();
    return g;
}

bool EditChartGradient(QWidget *parent, ChartGradient &gradient)
{
    TGradientDialog dlg(gradient, parent);
    if (dlg.exec() != QDialog::Accepted || dlg.Gradient() == gradient)
        return false;
    gradient = dlg.Gradient();
    return true;
}

TShadowDialog::TShadowDialog(const ChartShadow &s, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Shadow Editor"));
    auto *form = new QFormLayout;
    m_visible = new QCheckBox(tr("&Visible"), this);
    m_visible->setChecked(s.Visible);
    m_color = new TColorButton(tr("&Color..."), this);
    m_color->SetColor(s.Color);
    m_horiz = spin(this, -999, 999, s.HorizSize, "shadowHoriz");
    m_vert = spin(this, -999, 999, s.VertSize, "shadowVert");
    m_transparency = spin(this, 0, 100, std::clamp(s.Transparency, 0, 100), "shadowTransparency");
    m_smooth = new QCheckBox(tr("S&mooth"), this);
    m_smooth->setChecked(s.Smooth);
    form->addRow(m_visible);
    form->addRow(m_color);
    form->addRow(tr("Horizontal size:"), m_horiz);
    form->addRow(tr("Vertical size:"), m_vert);
    form->addRow(tr("Transparency:"), m_transparency);
    form->addRow(m_smooth);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this));
}

ChartShadow TShadowDialog::Shadow() const
{
    ChartShadow s;
    s.Visible = m_visible->isChecked();
    s.Color = m_color->Color();
    s.HorizSize = m_horiz->value();
    s.VertSize = m_vert->value();
    s.Transparency = m_transparency->value();
    s.Smooth = m_smooth->isChecked();
    return s;
}

bool EditChartShadow(QWidget *parent, ChartShadow &shadow)
{
    TShadowDialog dlg(shadow, parent);
    if (dlg.exec() != QDialog::Accepted || dlg.Shadow() == shadow)
        return false;
    shadow = dlg.Shadow();
    return true;
}
