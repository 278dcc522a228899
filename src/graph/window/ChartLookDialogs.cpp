#include "graph/window/ChartLookDialogs.h"

#include "platform/UiSeam.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }
TColor FromQColor(const QColor &c) { return RGBToColor(c.red(), c.green(), c.blue()); }

QPixmap ColorSwatch(TColor c)
{
    QPixmap p(15, 15);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.fillRect(QRect(0, 0, 14, 14), ToQColor(c));
    return p;
}

namespace {

const char *const kCtx = "TChartLookDialogs";
QString tr(const char *s) { return QCoreApplication::translate(kCtx, s); }

// A button that shows a colour and picks another one.
class ColorButton : public QToolButton {
public:
    ColorButton(TColor c, QWidget *parent) : QToolButton(parent), Color(c)
    {
        setIcon(QIcon(ColorSwatch(Color)));
        connect(this, &QToolButton::clicked, this, [this] {
            TColor c = Color;
            if (TChartLookDialogs::PickColor(this, c)) {
                Color = c;
                setIcon(QIcon(ColorSwatch(Color)));
            }
        });
    }
    TColor Color;
};

// The dialog frame: a form of rows, OK and Cancel.
struct FormDialog {
    QDialog dialog;
    QFormLayout *form;
    explicit FormDialog(QWidget *parent, const QString &caption) : dialog(parent)
    {
        dialog.setWindowTitle(caption);
        auto *v = new QVBoxLayout(&dialog);
        form = new QFormLayout;
        v->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        v->addWidget(buttons);
    }
    QCheckBox *check(const QString &label, bool value)
    {
        auto *c = new QCheckBox(&dialog);
        c->setChecked(value);
        form->addRow(label, c);
        return c;
    }
    QSpinBox *spin(const QString &label, int value, int lo, int hi)
    {
        auto *s = new QSpinBox(&dialog);
        s->setRange(lo, hi);
        s->setValue(value);
        form->addRow(label, s);
        return s;
    }
    ColorButton *color(const QString &label, TColor value)
    {
        auto *b = new ColorButton(value, &dialog);
        form->addRow(label, b);
        return b;
    }
    QComboBox *combo(const QString &label, const QStringList &items, int value)
    {
        auto *c = new QComboBox(&dialog);
        c->addItems(items);
        c->setCurrentIndex(std::clamp(value, 0, int(items.size()) - 1));
        form->addRow(label, c);
        return c;
    }
    bool run() { return dialog.exec() == QDialog::Accepted; }
};

} // namespace

bool TChartLookDialogs::RunColorDialog(QWidget *parent, TColor &color)
{
    const QColor c = QColorDialog::getColor(ToQColor(color), parent);
    if (!c.isValid() || FromQColor(c) == color)
        return false;
    color = FromQColor(c);
    return true;
}

bool TChartLookDialogs::RunPenDialog(QWidget *parent, ChartPen &pen)
{
    FormDialog d(parent, tr("Border"));
    QCheckBox *visible = d.check(tr("Visible"), pen.Visible);
    ColorButton *color = d.color(tr("Color"), pen.Color);
    QSpinBox *width = d.spin(tr("Width"), pen.Width, 0, 50);
    // Style ordinals 0..6, then small dots (9).
    const QStringList styles = {tr("Solid"), tr("Dash"), tr("Dot"), tr("Dash Dot"), tr("Dash Dot Dot"),
                                tr("Clear"), tr("Inside frame"), tr("Small dots")};
    QComboBox *style = d.combo(tr("Style"), styles, pen.Style == 9 ? 7 : pen.Style);
    QComboBox *ends = d.combo(tr("Ending"), {tr("Round"), tr("Square"), tr("Flat")}, pen.EndStyle);
    if (!d.run())
        return false;
    ChartPen p = pen;
    p.Visible = visible->isChecked();
    p.Color = color->Color;
    p.Width = width->value();
    p.Style = style->currentIndex() == 7 ? 9 : style->currentIndex();
    p.EndStyle = ends->currentIndex();
    if (p == pen)
        return false;
    pen = p;
    return true;
}

bool TChartLookDialogs::RunGradientDialog(QWidget *parent, ChartGradient &gradient)
{
    FormDialog d(parent, tr("Gradient"));
    QCheckBox *visible = d.check(tr("Visible"), gradient.Visible);
    ColorButton *start = d.color(tr("Start"), gradient.StartColor);
    ColorButton *mid = d.color(tr("Middle"), gradient.MidColor);
    ColorButton *end = d.color(tr("End"), gradient.EndColor);
    QComboBox *direction = d.combo(tr("Direction"),
                                   {tr("Top Bottom"), tr("Bottom Top"), tr("Left Right"), tr("Right Left"),
                                    tr("From Center"), tr("From Top Left"), tr("From Bottom Left"), tr("Radial"),
                                    tr("Diagonal Up"), tr("Diagonal Down")},
                                   gradient.Direction);
    QSpinBox *balance = d.spin(tr("Balance"), gradient.Balance, 0, 100);
    if (!d.run())
        return false;
    ChartGradient g = gradient;
    g.Visible = visible->isChecked();
    g.StartColor = start->Color;
    g.MidColor = mid->Color;
    g.EndColor = end->Color;
    g.Direction = direction->currentIndex();
    g.Balance = balance->value();
    if (g == gradient)
        return false;
    gradient = g;
    return true;
}

bool TChartLookDialogs::RunFontDialog(QWidget *parent, ChartFont &font)
{
    QFont initial(font.Name);
    initial.setPointSize(std::max(1, font.Size));
    initial.setBold(font.Bold);
    initial.setItalic(font.Italic);
    initial.setUnderline(font.Underline);
    initial.setStrikeOut(font.StrikeOut);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return false;
    ChartFont c = font;
    c.Name = f.family();
    c.Size = f.pointSize() > 0 ? f.pointSize() : font.Size;
    c.Bold = f.bold();
    c.Italic = f.italic();
    c.Underline = f.underline();
    c.StrikeOut = f.strikeOut();
    if (c == font)
        return false;
    font = c;
    return true;
}

bool TChartLookDialogs::RunShadowDialog(QWidget *parent, ChartShadow &shadow)
{
    FormDialog d(parent, tr("Shadow"));
    QCheckBox *visible = d.check(tr("Visible"), shadow.Visible);
    ColorButton *color = d.color(tr("Color"), shadow.Color);
    QSpinBox *h = d.spin(tr("Horizontal size"), shadow.HorizSize, -100, 100);
    QSpinBox *v = d.spin(tr("Vertical size"), shadow.VertSize, -100, 100);
    QSpinBox *t = d.spin(tr("Transparency"), shadow.Transparency, 0, 100);
    QCheckBox *smooth = d.check(tr("Smooth"), shadow.Smooth);
    if (!d.run())
        return false;
    ChartShadow s = shadow;
    s.Visible = visible->isChecked();
    s.Color = color->Color;
    s.HorizSize = h->value();
    s.VertSize = v->value();
    s.Transparency = t->value();
    s.Smooth = smooth->isChecked();
    if (s == shadow)
        return false;
    shadow = s;
    return true;
}

bool TChartLookDialogs::RunInputText(QWidget *parent, const QString &caption, const QString &prompt, QString &text)
{
    bool ok = false;
    const QString t = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
    if (!ok)
        return false;
    text = t;
    return true;
}

std::function<bool(QWidget *, TColor &)> TChartLookDialogs::PickColor = &TChartLookDialogs::RunColorDialog;
std::function<bool(QWidget *, ChartPen &)> TChartLookDialogs::EditPen = &TChartLookDialogs::RunPenDialog;
std::function<bool(QWidget *, ChartGradient &)> TChartLookDialogs::EditGradient = &TChartLookDialogs::RunGradientDialog;
std::function<bool(QWidget *, ChartFont &)> TChartLookDialogs::EditFont = &TChartLookDialogs::RunFontDialog;
std::function<bool(QWidget *, ChartShadow &)> TChartLookDialogs::EditShadow = &TChartLookDialogs::RunShadowDialog;
std::function<bool(QWidget *, const QString &, const QString &, QString &)> TChartLookDialogs::InputText =
    &TChartLookDialogs::RunInputText;
std::function<void(QWidget *, const QString &, const QString &)> TChartLookDialogs::Refuse =
    [](QWidget *parent, const QString &caption, const QString &text) { uiSeam().warning(parent, caption, text); };

void TChartLookDialogs::Reset()
{
    PickColor = &RunColorDialog;
    EditPen = &RunPenDialog;
    EditGradient = &RunGradientDialog;
    EditFont = &RunFontDialog;
    EditShadow = &RunShadowDialog;
    InputText = &RunInputText;
    Refuse = [](QWidget *parent, const QString &caption, const QString &text) { uiSeam().warning(parent, caption, text); };
}
