#include "ui/QuorGuiUtils.h"

#include "platform/AppRegIni.h"
#include "ui/QuorUiImages.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Halves go to the even neighbour, as the cell painters always placed them.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

const char *const kStatus = "Status";
const char *const kTop = "Top";
const char *const kLeft = "Left";
const char *const kWidth = "Width";
const char *const kHeight = "Height";

QToolButton *newToolButton(QWidget *AParent, const char *AName, const QString &AHint, bool AFlat)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setAutoRaise(AFlat);
    return b;
}

} // namespace

bool CellOrigin(const QRect &ARect, const QSize &ASize, std::uint8_t AAlignment, QPoint &AOrigin)
{
    // Right and bottom are exclusive edges here (left + width), as cell rectangles always were.
    const int right = ARect.left() + ARect.width();
    const int bottom = ARect.top() + ARect.height();
    int x = 0;
    switch (AAlignment) {
    case caLeft: x = ARect.left() + 3; break;
    case caRight: x = right - ASize.width() - 3; break;
    case caCenter: x = roundHalfEven((ARect.left() + right) / 2.0 - ASize.width() / 2.0); break;
    default: return false;
    }
    const int y = roundHalfEven((ARect.top() + bottom) / 2.0 - ASize.height() / 2.0);
    AOrigin = QPoint(x, y);
    return true;
}

void DrawCellText(QPainter &ACanvas, const QRect &ARect, const QString &AText, std::uint8_t AAlignment)
{
    const QFontMetrics fm(ACanvas.font());
    QPoint origin;
    if (!CellOrigin(ARect, QSize(fm.horizontalAdvance(AText), fm.height()), AAlignment, origin))
        return;
    ACanvas.save();
    ACanvas.setClipRect(ARect, Qt::IntersectClip);
    ACanvas.drawText(origin.x(), origin.y() + fm.ascent(), AText);
    ACanvas.restore();
}

void DrawCellBitmap(QPainter &ACanvas, const QRect &ARect, const QPixmap &ABitmap, std::uint8_t AAlignment)
{
    QPoint origin;
    // The pixmap's logical size, so high-dpi pictures take the same room as plain ones.
    const QSize size = (QSizeF(ABitmap.size()) / ABitmap.devicePixelRatio()).toSize();
    if (!CellOrigin(ARect, size, AAlignment, origin))
        return;
    ACanvas.drawPixmap(origin, ABitmap);
}

void SaveFormPlacement(const QWidget *AForm, const QString &ASection, AppRegIni &AIni)
{
    if (!AForm)
        return;
    if (AForm->isMinimized()) {
        AIni.WriteInteger(ASection, kStatus, 2);
    } else if (AForm->isMaximized()) {
        AIni.WriteInteger(ASection, kStatus, 3);
    } else {
        const QRect g = AForm->geometry();
        AIni.WriteInteger(ASection, kTop, g.top());
        AIni.WriteInteger(ASection, kLeft, g.left());
        AIni.WriteInteger(ASection, kWidth, g.width());
        AIni.WriteInteger(ASection, kHeight, g.height());
        AIni.WriteInteger(ASection, kStatus, 1);
    }
}

void LoadFormPlacement(QWidget *AForm, const QString &ASection, const AppRegIni &AIni)
{
    if (!AForm)
        return;
    const int status = AIni.ReadInteger(ASection, kStatus, 0);
    if (status == 0)
        return;
    QScreen *primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect(0, 0, 800, 600);
    const int w = AIni.ReadInteger(ASection, kWidth, 800);
    const int h = AIni.ReadInteger(ASection, kHeight, 600);
    // Integer halves truncate toward zero; a window larger than the screen starts at 0.
    const int defTop = std::max(0, (screen.height() - h) / 2);
    const int defLeft = std::max(0, (screen.width() - w) / 2);
    const int top = AIni.ReadInteger(ASection, kTop, defTop);
    const int left = AIni.ReadInteger(ASection, kLeft, defLeft);

    // A monitor that was there when the position was stored may be gone now, or the screen
    // may be smaller than in the last run: a window put where no screen shows it, or partly
    // off the screen, could not be reached or used by the user.
    QRect wanted(left, top, w, h);
    const QScreen *on = nullptr;
    qint64 shown = 0;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(wanted);
        if (!common.isEmpty() && qint64(common.width()) * common.height() > shown) {
            shown = qint64(common.width()) * common.height();
            on = s;
        }
    }
    if (!on) {
        wanted.moveTo(defLeft, defTop);
        on = primary;
    }
    // A maximised window takes the screen anyway; its normal bounds stay as stored.
    if (on && status != 3)
        wanted = KeepInsideScreen(wanted, on->availableGeometry());

    if (AForm->isMaximized() || AForm->isMinimized())
        AForm->setWindowState(Qt::WindowNoState);
    AForm->setGeometry(wanted);
    AForm->setWindowState(status == 3 ? Qt::WindowMaximized : Qt::WindowNoState);
}

namespace {
// Title bar and borders are the window manager's and not known before the window is shown:
// room is left for common ones.
const QMargins kFrameRoom(8, 32, 8, 8);

QSize roomFor(const QRect &AAvailable)
{
    return AAvailable.marginsRemoved(kFrameRoom).size().expandedTo(QSize(1, 1));
}
} // namespace

QRect KeepInsideScreen(const QRect &AWanted, const QRect &AAvailable)
{
    const QRect inner = AAvailable.marginsRemoved(kFrameRoom);
    QRect r(AWanted.topLeft(), AWanted.size().boundedTo(roomFor(AAvailable)));
    r.moveLeft(std::clamp(r.left(), inner.left(), std::max(inner.left(), inner.left() + inner.width() - r.width())));
    r.moveTop(std::clamp(r.top(), inner.top(), std::max(inner.top(), inner.top() + inner.height() - r.height())));
    return r;
}

QRect FitToScreen(const QSize &AWanted, const QRect &AAvailable)
{
    const QSize room = roomFor(AAvailable);
    QRect r(QPoint(0, 0), AWanted.boundedTo(room));
    r.moveCenter(AAvailable.center());
    return r;
}

QRect MainWindowFirstPlacement(const QSize &ADesign, const QSize &AContent, const QRect &AAvailable)
{
    const QSize share(AAvailable.width() * 4 / 5, AAvailable.height() * 4 / 5);
    return FitToScreen(ADesign.expandedTo(AContent).expandedTo(share), AAvailable);
}

void PlaceFittingScreen(QWidget *AWindow, const QSize &AWanted)
{
    if (!AWindow)
        return;
    const QWidget *parent = AWindow->parentWidget();
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        AWindow->resize(AWanted);
        return;
    }
    AWindow->setGeometry(FitToScreen(AWanted, screen->availableGeometry()));
}

void ResizeFittingScreen(QWidget *AWindow, const QSize &AWanted)
{
    if (!AWindow)
        return;
    const QWidget *parent = AWindow->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    AWindow->resize(screen ? FitToScreen(AWanted, screen->availableGeometry()).size() : AWanted);
}

QToolButton *MakeToolButton(QWidget *AParent, const char *AName, const QString &AText, const QString &AHint, bool AFlat)
{
    QToolButton *b = newToolButton(AParent, AName, AHint, AFlat);
    b->setText(AText);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QToolButton *MakeGlyphToolButton(QWidget *AParent, const char *AName, const QString &AHint, const QString &AGlyph)
{
    QToolButton *b = newToolButton(AParent, AName, AHint, true);
    b->setFixedSize(25, 25);
    b->setIcon(QuorUiImages::Glyph(AGlyph));
    b->setIconSize(QSize(21, 21));
    return b;
}
