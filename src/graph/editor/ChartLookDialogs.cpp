/*
 * Turns the chart's look values into controls and back, in modal dialogs. An edit function opens
 * its dialog on the caller's value and writes back only when the dialog was accepted and the
 * result differs, so true means a real change. The pen and gradient dialogs wrap an edit box that
 * fills its controls in the constructor and reads them in Pen() or Gradient(); the shadow dialog
 * does both itself. Font and pen results start from the old value, while gradient and shadow
 * results are built anew from the controls.
 */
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
#include <algorithm>


TColorButton::TColorButton(const QString &text, QWidget *parent) : QToolButton(parent)
{
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SetColor(clBlack);
    // The picker works on a copy, so a false answer leaves the button's colour alone. ColorChanged
    // comes only from a click: SetColor emits nothing, and filling the controls from a value does
    // not look like a user's edit.
    connect(this, &QToolButton::clicked, this, [this] {
        TColor c = m_color;
        if (m_pick ? m_pick(this, c) : PickChartColor(this, c)) {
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
    // A one-pixel outline reaches one pixel past the size given, so 14 by 14 frames the 15 by 15
    // swatch exactly.
    p.drawRect(0, 0, 14, 14);
    // Painting has to end before the icon takes the pixmap.
    p.end();
    setIcon(QIcon(swatch));
}

bool PickChartColor(QWidget *parent, TColor &color)
{
    const QColor picked = QColorDialog::getColor(ToQColor(color), parent);
    // Cancel yields an invalid colour. The comparison is made on the converted TColor, the form
    // that is stored, so picking the same colour again is no change.
    if (!picked.isValid() || FromQColor(picked) == color)
        return false;
    color = FromQColor(picked);
    return true;
}

bool EditChartFont(QWidget *parent, ChartFont &font)
{
    bool ok = false;
    const QFont picked = QFontDialog::getFont(&ok, ToQFont(font), parent);
    if (!ok)
        return false;
    // Starting from the old font keeps whatever the dialog does not offer.
    ChartFont out = font;
    out.Name = picked.family();
    // pointSize() is -1 for a font sized in pixels; the old size then stays.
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

// The range goes in before the value because setValue clamps to the current range: with the
// default 0 to 99, a shadow size of -5 would become 0.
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

TPenEditBox::TPenEditBox(const ChartPen &pen, bool showVisible, QWidget *parent)
    : QWidget(parent), m_original(pen)
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    Visible = new QCheckBox(tr("&Visible"), this);
    Visible->setObjectName(QStringLiteral("penVisible"));
    Visible->setChecked(pen.Visible);
    Visible->setVisible(showVisible);
    Color = new TColorButton(tr("&Color..."), this);
    Color->setObjectName(QStringLiteral("penColor"));
    Color->SetColor(pen.Color);
    Width = spin(this, 1, 99, std::max(1, pen.Width), "penWidth");
    Style = new QComboBox(this);
    Style->setObjectName(QStringLiteral("penStyle"));
    // A label's position is an index into kPenStyles, so both lists must keep the same order:
    // "Small dots" at index 7 stands for style 9.
    Style->addItems({tr("Solid"), tr("Dash"), tr("Dot"), tr("Dash Dot"), tr("Dash Dot Dot"), tr("Clear"),
                     tr("Inside frame"), tr("Small dots")});
    // A style missing from the table, such as 7, matches nothing and leaves the list on its first
    // entry, "Solid".
    for (int i = 0; i < int(std::size(kPenStyles)); ++i)
        if (kPenStyles[i] == pen.Style)
            Style->setCurrentIndex(i);
    End = new QComboBox(this);
    End->setObjectName(QStringLiteral("penEnd"));
    End->addItems({tr("Round"), tr("Square"), tr("Flat")});
    End->setCurrentIndex(std::clamp(pen.EndStyle, 0, 2));
    // Taken after both lists are set, these let Pen() tell a user's pick from an entry shown
    // merely as a fallback.
    m_styleShown = Style->currentIndex();
    m_endShown = End->currentIndex();
    form->addRow(Visible);
    form->addRow(Color);
    form->addRow(tr("Width:"), Width);
    form->addRow(tr("Style:"), Style);
    form->addRow(tr("Ending:"), End);
}

ChartPen TPenEditBox::Pen() const
{
    ChartPen p = m_original;
    p.Visible = Visible->isChecked();
    p.Color = Color->Color();
    p.Width = Width->value();
    const bool styleOffered =
        std::find(std::begin(kPenStyles), std::end(kPenStyles), m_original.Style) != std::end(kPenStyles);
    // A stored style 7 shows as index 0; left untouched it stays 7, while picking "Dash" writes 1.
    if (styleOffered || Style->currentIndex() != m_styleShown)
        p.Style = kPenStyles[std::clamp(Style->currentIndex(), 0, int(std::size(kPenStyles)) - 1)];
    // The same rule for endings: a stored 5 is shown clamped as "Flat" and survives as 5 unless
    // the list's index changes.
    if (End->currentIndex() != m_endShown || (m_original.EndStyle >= 0 && m_original.EndStyle <= 2))
        p.EndStyle = End->currentIndex();
    return p;
}

TPenDialog::TPenDialog(const ChartPen &pen, bool showVisible, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Border Editor"));
    auto *v = new QVBoxLayout(this);
    m_box = new TPenEditBox(pen, showVisible, this);
    v->addWidget(m_box);
    v->addWidget(okCancel(this));
}

bool EditChartPen(QWidget *parent, ChartPen &pen, bool showVisible)
{
    TPenDialog dlg(pen, showVisible, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // exec() only hides the dialog on closing, so its controls can still be read.
    const ChartPen p = dlg.Pen();
    if (p == pen)
        return false;
    pen = p;
    return true;
}

TGradientEditBox::TGradientEditBox(const ChartGradient &g, QWidget *parent) : QWidget(parent)
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    Visible = new QCheckBox(tr("&Visible"), this);
    Visible->setChecked(g.Visible);
    Start = new TColorButton(tr("&Start..."), this);
    Start->SetColor(g.StartColor);
    Mid = new TColorButton(tr("&Middle..."), this);
    Mid->SetColor(g.MidColor);
    End = new TColorButton(tr("&End..."), this);
    End->SetColor(g.EndColor);
    Direction = new QComboBox(this);
    Direction->addItems({tr("Top bottom"), tr("Bottom top"), tr("Left right"), tr("Right left"),
                         tr("From center"), tr("From top left"), tr("From bottom left"), tr("Radial"),
                         tr("Diagonal up"), tr("Diagonal down")});
    // Unlike pen styles, a direction is stored as the list index itself, so reordering these
    // labels would change the meaning of stored values. Index 4 is "From center"; a value above 9
    // shows as the last entry.
    Direction->setCurrentIndex(std::clamp(g.Direction, 0, Direction->count() - 1));
    Balance = spin(this, 0, 100, std::clamp(g.Balance, 0, 100), "gradientBalance");
    form->addRow(Visible);
    form->addRow(Start);
    form->addRow(Mid);
    form->addRow(End);
    form->addRow(tr("Direction:"), Direction);
    form->addRow(tr("Balance:"), Balance);
}

ChartGradient TGradientEditBox::Gradient() const
{
    // Nothing is carried over from the edited gradient, so a field added to ChartGradient must
    // also be set here or OK would reset it.
    ChartGradient g;
    g.Visible = Visible->isChecked();
    g.StartColor = Start->Color();
    g.MidColor = Mid->Color();
    g.EndColor = End->Color();
    g.Direction = Direction->currentIndex();
    g.Balance = Balance->value();
    return g;
}

TGradientDialog::TGradientDialog(const ChartGradient &g, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Gradient Editor"));
    auto *v = new QVBoxLayout(this);
    m_box = new TGradientEditBox(g, this);
    v->addWidget(m_box);
    v->addWidget(okCancel(this));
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
    // The form has no parent until addLayout hands it to the dialog's layout below; the controls
    // are the dialog's children from the start.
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
    // Built from defaults like the gradient, so each field to be kept needs its own control.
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
