#pragma once
// Small shared pieces of the user interface: a text or a picture placed in a grid cell by one
// alignment rule, a window's position, size and state kept in a section of the settings store,
// and the tool buttons of the frames.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class QPainter;
class QPixmap;
class QToolButton;
class QWidget;
class AppRegIni;

// Cell alignment byte: 0 left, 1 right, 2 centre; any other value draws nothing.
enum : std::uint8_t { caLeft = 0, caRight = 1, caCenter = 2 };

// Top left corner of an item of the given size in a cell: x = left + 3, right - width - 3 or
// the centre; y = the vertical centre; centres rounded half to even. False for an unknown
// alignment.
bool CellOrigin(const QRect &ARect, const QSize &ASize, std::uint8_t AAlignment, QPoint &AOrigin);

// Draws the text with the painter's current font and pen, clipped to the cell; callers fill
// the cell first.
void DrawCellText(QPainter &ACanvas, const QRect &ARect, const QString &AText, std::uint8_t AAlignment);
// Draws the picture unclipped with its own transparency.
void DrawCellBitmap(QPainter &ACanvas, const QRect &ARect, const QPixmap &ABitmap, std::uint8_t AAlignment);
// The same rule under the utility name the history grid uses.
inline void DrawBitmapInRect(QPainter &ACanvas, const QRect &ARect, const QPixmap &ABitmap,
                             std::uint8_t AAlignment)
{
    DrawCellBitmap(ACanvas, ARect, ABitmap, AAlignment);
}

// "Status" 1 normal (with "Top", "Left", "Width", "Height"), 2 minimised, 3 maximised.
void SaveFormPlacement(const QWidget *AForm, const QString &ASection, AppRegIni &AIni);
// Nothing changes while no "Status" is stored. Maximised reopens maximised; minimised opens
// normal. A stored position that lies on no present screen is centred on the primary screen;
// stored bounds are kept inside the screen they are on (the last run may have had a larger one).
void LoadFormPlacement(QWidget *AForm, const QString &ASection, const AppRegIni &AIni);

// A window's bounds moved, and shrunk where they must, so that the window with room for its
// frame (title bar above, borders around) lies inside a screen's available area.
QRect KeepInsideScreen(const QRect &AWanted, const QRect &AAvailable);

// Where a window of the wanted size opens on a screen's available area: no larger than the
// area less room for the window's own frame, centred on it.
QRect FitToScreen(const QSize &AWanted, const QRect &AAvailable);
// The same for a window about to be shown, on the screen of its parent or the primary screen.
void PlaceFittingScreen(QWidget *AWindow, const QSize &AWanted);
// The same size for a window that its owner places (a dialog centred on its owner).
void ResizeFittingScreen(QWidget *AWindow, const QSize &AWanted);
// Where the main window opens when no placement is stored: the design size, grown to what its
// content asks for and to four fifths of the screen (the data shown has no size of its own to
// ask for), within the screen.
QRect MainWindowFirstPlacement(const QSize &ADesign, const QSize &AContent, const QRect &AAvailable);

// A tool button of a frame's tool strip that shows its text alone, found by its object name.
// Flat until pointed at, unless AFlat is false.
QToolButton *MakeToolButton(QWidget *AParent, const char *AName, const QString &AText, const QString &AHint,
                            bool AFlat = true);
// A flat 25 x 25 tool button showing the named glyph at 21 x 21.
QToolButton *MakeGlyphToolButton(QWidget *AParent, const char *AName, const QString &AHint, const QString &AGlyph);
