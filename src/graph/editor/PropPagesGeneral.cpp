// The chart's own pages of the element editor: title text, panel bevel, back image, margins.
#include "graph/editor/TfLightGraphPropEditorSettings.h"

#include "graph/chart/ChartModel.h"
#include "graph/window/uLightGraphGlob.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/settings/TfQuorViewerOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// m_panels is indexed by kind, so each page must be stored under the constant that FillGeneral
// uses for its widgets; a swapped pair would show one page and fill another.
void TfLightGraphPropEditorSettings::BuildGeneralPages()
{
    m_panels[kTitle] = BuildTitlePage();
    m_panels[kBevel] = BuildBevelPage();
    m_panels[kBackImage] = BuildImagePage();
    m_panels[kMargins] = BuildMarginsPage();
}

// Only the check box is wired up here. The text has no handler: it stays in memoTitle until Apply
// splits it into Title()->Text, so typing does not touch the chart.
QWidget *TfLightGraphPropEditorSettings::BuildTitlePage()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(new QLabel(tr("Title:"), w));
    memoTitle = new QPlainTextEdit(w);
    memoTitle->setObjectName(QStringLiteral("memoTitle"));
    // Without wrapping, one line on the screen is one title line; a wrapped long line would look
    // like two.
    memoTitle->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(memoTitle, 1);
    cbAdjustFrame = Check(w, "cbAdjustFrame", tr("Adjust frame"));
    v->addWidget(cbAdjustFrame);
    OnCheck(cbAdjustFrame, [this](bool on) { Title()->AdjustFrame = on; });
    return w;
}

QWidget *TfLightGraphPropEditorSettings::BuildBevelPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    // One list serves both combo boxes, and the position is the stored value: 0 None, 1 Lowered, 2
    // Raised. FillGeneral clamps to the same bounds.
    const QStringList bevels{tr("None"), tr("Lowered"), tr("Raised")};
    cbBevelInner = Combo(w, "cbBevelInner", bevels);
    cbBevelOuter = Combo(w, "cbBevelOuter", bevels);
    seBevelWidth = Spin(w, "seBevelWidth", 0, 255);
    f->addRow(tr("Bevel inner:"), cbBevelInner);
    f->addRow(tr("Bevel outer:"), cbBevelOuter);
    f->addRow(tr("Width:"), seBevelWidth);
    OnIndex(cbBevelInner, [this](int i) { m_model->Panel.BevelInner = i; });
    OnIndex(cbBevelOuter, [this](int i) { m_model->Panel.BevelOuter = i; });
    OnInt(seBevelWidth, [this](int v) { m_model->Panel.BevelWidth = v; });
    return w;
}

QWidget *TfLightGraphPropEditorSettings::BuildImagePage()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    btnImage = Button(w, "btnImage", rs(rsid::EdBrowse));
    v->addWidget(btnImage);
    auto *style = new QGroupBox(tr("Style"), w);
    auto *sv = new QVBoxLayout(style);
    auto *group = new QButtonGroup(w);
    const QString names[4] = {tr("Stretch"), tr("Tile"), tr("Center"), tr("Custom")};
    // The loop index is at once the slot in rbImageStyle, the group id and the ImageStyle value
    // that idClicked hands to SetImageStyle. Custom must therefore stay at 3, which SetImageStyle
    // and FillGeneral test for.
    for (int i = 0; i < 4; ++i) {
        rbImageStyle[std::size_t(i)] = new QRadioButton(names[i], style);
        rbImageStyle[std::size_t(i)]->setObjectName(QStringLiteral("rbImageStyle%1").arg(i));
        group->addButton(rbImageStyle[std::size_t(i)], i);
        sv->addWidget(rbImageStyle[std::size_t(i)]);
    }
    v->addWidget(style);
    auto *f = new QFormLayout;
    seImageLeft = Spin(w, "seImageLeft", 0, 9999);
    seImageTop = Spin(w, "seImageTop", 0, 9999);
    f->addRow(tr("Left:"), seImageLeft);
    f->addRow(tr("Top:"), seImageTop);
    v->addLayout(f);
    // Connected directly, since BrowseOrClearImage calls Touched itself, and only after the
    // picture was set or cleared; a cancelled or refused pick does not count as an edit.
    connect(btnImage, &QPushButton::clicked, this, [this] { BrowseOrClearImage(); });
    // idClicked reports clicks, not setChecked, so selecting a button in FillGeneral does not come
    // through here and cannot reset the offsets.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_filling && m_model)
            SetImageStyle(id);
    });
    OnInt(seImageLeft, [this](int v) { m_model->Panel.ImageLeft = v; });
    OnInt(seImageTop, [this](int v) { m_model->Panel.ImageTop = v; });
    return w;
}

// The boxes start with the percent limit of 100; SetMarginUnits and FillGeneral adjust it to the
// unit. The combo index is the stored unit, 0 for percent and 1 for pixels.
QWidget *TfLightGraphPropEditorSettings::BuildMarginsPage()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    gbMargins = new QGroupBox(tr("Margins (%)"), w);
    auto *f = new QFormLayout(gbMargins);
    seMarginTop = Spin(gbMargins, "seMarginTop", 0, 100);
    seMarginBottom = Spin(gbMargins, "seMarginBottom", 0, 100);
    seMarginLeft = Spin(gbMargins, "seMarginLeft", 0, 100);
    seMarginRight = Spin(gbMargins, "seMarginRight", 0, 100);
    f->addRow(tr("Top:"), seMarginTop);
    f->addRow(tr("Bottom:"), seMarginBottom);
    f->addRow(tr("Left:"), seMarginLeft);
    f->addRow(tr("Right:"), seMarginRight);
    v->addWidget(gbMargins);
    auto *units = new QFormLayout;
    cbMarginUnits = Combo(w, "cbMarginUnits", {tr("Percent"), tr("Pixels")});
    units->addRow(tr("Units:"), cbMarginUnits);
    v->addLayout(units);
    OnInt(seMarginTop, [this](int x) { m_model->Panel.MarginTop = x; });
    OnInt(seMarginBottom, [this](int x) { m_model->Panel.MarginBottom = x; });
    OnInt(seMarginLeft, [this](int x) { m_model->Panel.MarginLeft = x; });
    OnInt(seMarginRight, [this](int x) { m_model->Panel.MarginRight = x; });
    connect(cbMarginUnits, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A combo box reports -1 when it has no current entry; that is no unit and must not be
        // stored.
        if (!m_filling && i >= 0 && m_model)
            SetMarginUnits(i);
    });
    return w;
}

// Percent allows at most 100, pixels 9999; a margin above the new maximum is cut to it (the
// spin boxes report the cut values, which reach the panel).
void TfLightGraphPropEditorSettings::SetMarginUnits(int units)
{
    // The unit is stored before the limits change, so margins cut by setMaximum reach a panel that
    // already has the new unit. Numbers are not converted: 40 percent becomes 40 pixels, while 250
    // pixels becomes 100 percent through the cut.
    m_model->Panel.MarginUnits = units;
    const int max = units == 1 ? 9999 : 100;
    for (QSpinBox *s : {seMarginTop, seMarginBottom, seMarginLeft, seMarginRight})
        s->setMaximum(max);
    gbMargins->setTitle(units == 1 ? tr("Margins (px)") : tr("Margins (%)"));
    Touched();
}

// Opens the two offset boxes for Custom alone and starts the offsets at 0 each time Custom is set;
// the other styles leave the stored offsets as they are. The Custom branch leaves m_filling false,
// so this must not run during a fill, which the click handler checks first.
void TfLightGraphPropEditorSettings::SetImageStyle(int style)
{
    PanelLook &p = m_model->Panel;
    p.ImageStyle = style;
    const bool custom = style == 3;
    seImageLeft->setEnabled(custom);
    seImageTop->setEnabled(custom);
    if (custom) {
        // The flag marks these two setValue calls as loading, not user input, so the panel's own
        // offsets are zeroed by hand below.
        m_filling = true;
        seImageLeft->setValue(0);
        seImageTop->setValue(0);
        m_filling = false;
        p.ImageLeft = 0;
        p.ImageTop = 0;
    }
    Touched();
}

// With a picture loaded the button clears it; else it picks one. Only pictures this program
// can show and keep with the chart settings are taken; any other is refused with a message.
void TfLightGraphPropEditorSettings::BrowseOrClearImage()
{
    if (!m_model)
        return;
    PanelLook &p = m_model->Panel;
    // A kind of 0 means no picture. Clearing drops only the kind and the path; style and offsets
    // stay for the next picture.
    if (p.BackImageKind != 0) {
        p.BackImageKind = 0;
        p.BackImagePath.clear();
        btnImage->setText(rs(rsid::EdBrowse));
        Touched();
        return;
    }
    const QString file = uiSeam().openFileName(m_host, rs(rsid::EdBackImage), QString(),
                                               TfQuorViewerSettings::QtFilterOf(rs(rsid::EdBackImageFilterAll)));
    if (file.isEmpty())
        return;
    const QFileInfo fi(file);
    const int kind = BackImageKindOf(fi.suffix());
    // A text file renamed to a known picture suffix gets past the first two tests and is stopped
    // by canRead, which looks at the content.
    if (kind == 0 || !fi.isFile() || !QImageReader(file).canRead()) {
        uiSeam().warning(m_host, rs(rsid::GrWarning), QString::asprintf(rs(rsid::EdBackImageRefused).toUtf8().constData(),
                                                                        fi.fileName().toUtf8().constData()));
        return;
    }
    // The first write comes after all the refusals, so a failed pick leaves the panel as it was.
    // The absolute path keeps the picture independent of the current directory.
    p.ImageInside = false;
    p.BackImagePath = fi.absoluteFilePath();
    p.BackImageKind = kind;
    btnImage->setText(rs(rsid::EdClear));
    Touched();
}

void TfLightGraphPropEditorSettings::FillGeneral(int kind)
{
    const PanelLook &p = m_model->Panel;
    switch (kind) {
    case kTitle:
        // Apply splits at the same line break, so two title lines come back as two. An empty title
        // gives an empty box and returns as an empty list, since Apply drops one empty last line.
        memoTitle->setPlainText(Title()->Text.join(QLatin1Char('\n')));
        cbAdjustFrame->setChecked(Title()->AdjustFrame);
        break;
    case kBevel:
        cbBevelInner->setCurrentIndex(std::clamp(p.BevelInner, 0, 2));
        cbBevelOuter->setCurrentIndex(std::clamp(p.BevelOuter, 0, 2));
        seBevelWidth->setValue(p.BevelWidth);
        break;
    case kBackImage: {
        btnImage->setText(p.BackImageKind != 0 ? rs(rsid::EdClear) : rs(rsid::EdBrowse));
        rbImageStyle[std::size_t(std::clamp(p.ImageStyle, 0, 3))]->setChecked(true);
        seImageLeft->setValue(p.ImageLeft);
        seImageTop->setValue(p.ImageTop);
        seImageLeft->setEnabled(p.ImageStyle == 3);
        seImageTop->setEnabled(p.ImageStyle == 3);
        break;
    }
    case kMargins: {
        // Limits go before values: with the maximum still at 100, a margin of 250 pixels would
        // show as 100. They are set here because the combo's handler skips changes made while
        // filling.
        const int units = std::clamp(p.MarginUnits, 0, 1);
        cbMarginUnits->setCurrentIndex(units);
        for (QSpinBox *s : {seMarginTop, seMarginBottom, seMarginLeft, seMarginRight})
            s->setMaximum(units == 1 ? 9999 : 100);
        gbMargins->setTitle(units == 1 ? tr("Margins (px)") : tr("Margins (%)"));
        seMarginTop->setValue(p.MarginTop);
        seMarginBottom->setValue(p.MarginBottom);
        seMarginLeft->setValue(p.MarginLeft);
        seMarginRight->setValue(p.MarginRight);
        break;
    }
    default:
        break;
    }
}
