// Cell placement rule, clipping of cell texts and the window placement round trips.
#include "ui/QuorGuiUtils.h"
#include "ui/uGuiBaseOkCancelForm.h"

#include "platform/AppRegIni.h"
#include "TestEnv.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

TEST(CellOrigin, AlignmentTable)
{
    // An item keeps 3 pixels from the aligned edge and is centred vertically. For the 30 x 10
    // item, left gives 10 + 3 = 13, right gives 10 + 100 - 3 - 30 = 77, and the top is 20 + 10 - 5
    // = 25.
    struct Case {
        QRect rect;
        QSize size;
        // Kept as int so that a failure prints a number; a std::uint8_t would be streamed as a
        // character. It is narrowed only for the call.
        int align;
        bool ok;
        QPoint origin;
    } cases[] = {
        {QRect(10, 20, 100, 20), QSize(30, 10), caLeft, true, QPoint(13, 25)},
        {QRect(10, 20, 100, 20), QSize(30, 10), caRight, true, QPoint(77, 25)},
        {QRect(10, 20, 100, 20), QSize(30, 10), caCenter, true, QPoint(45, 25)},
        // 10 + 50 - 15.5 = 44.5 -> 44 (halves to even); vertical 20 + 10 - 4.5 = 25.5 -> 26
        {QRect(10, 20, 100, 20), QSize(31, 9), caCenter, true, QPoint(44, 26)},
        // 0 + 5.5 - 0 = 5.5 -> 6; 0 + 3.5 - 2 = 1.5 -> 2
        {QRect(0, 0, 11, 7), QSize(0, 4), caCenter, true, QPoint(6, 2)},
        {QRect(0, 0, 11, 7), QSize(0, 4), 3, false, QPoint()},
        {QRect(0, 0, 11, 7), QSize(0, 4), 255, false, QPoint()},
    };
    for (const auto &c : cases) {
        QPoint p;
        EXPECT_EQ(CellOrigin(c.rect, c.size, std::uint8_t(c.align), p), c.ok) << c.align;
        // An unknown alignment such as 3 or 255 has to be refused, and the point is then not
        // compared.
        if (c.ok) {
            EXPECT_EQ(p, c.origin) << c.align << " " << c.size.width();
        }
    }
}

namespace {
// Draws one cell text in black on a white 200 x 40 image, so that anything not white afterwards
// was put there by DrawCellText. The font size is set in pixels, which keeps it independent of the
// screen's resolution.
QImage renderCell(const QString &text, std::uint8_t align, const QRect &cell)
{
    QImage img(200, 40, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(14);
    p.setFont(f);
    DrawCellText(p, cell, text, align);
    return img;
}
// Looks through the full height of the columns from x0 up to but not including x1, clamped to the
// image. Even a faint, smoothed edge pixel counts as ink.
bool anyInk(const QImage &img, int x0, int x1)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                return true;
    return false;
}
} // namespace

TEST(DrawCellText, WideTextIsClippedAndRightAlignedShowsItsEnd)
{
    const QRect cell(50, 5, 60, 30);
    // 43 characters at 14 pixels are far wider than the 60 pixel cell, so text would spill over on
    // at least one side if it weren't clipped.
    const QString wide = QString(40, QChar('W')) + "END";
    for (std::uint8_t a : {caLeft, caRight, caCenter}) {
        const QImage img = renderCell(wide, a, cell);
        EXPECT_FALSE(anyInk(img, 0, cell.left())) << int(a);
        // left + width = 110 is the first column past the cell. QRect::right() would give 109,
        // which still belongs to it.
        EXPECT_FALSE(anyInk(img, cell.left() + cell.width(), img.width())) << int(a);
        EXPECT_TRUE(anyInk(img, cell.left(), cell.left() + cell.width())) << int(a);
    }
    // The right-aligned text ends 3 pixels before the right edge: the last glyph's ink lies in
    // the cell's right part.
    const QImage right = renderCell("abc", caRight, cell);
    EXPECT_TRUE(anyInk(right, cell.left() + cell.width() - 15, cell.left() + cell.width()));
    // An alignment outside the known three draws nothing at all, in line with CellOrigin's
    // refusal.
    EXPECT_FALSE(anyInk(renderCell("abc", 3, cell), 0, 200));
}

TEST(DrawCellBitmap, DrawsUnclippedAtTheRuleOrigin)
{
    QImage img(100, 40, QImage::Format_ARGB32);
    img.fill(Qt::white);
    // The picture is 20 x 10 in a cell 10 wide and 20 high, so its origin is (3, 10 - 5) = (3, 5)
    // and it covers x 3 to 22 and y 5 to 14. The checks below read its first and last pixel and
    // the neighbours left of and above the first.
    QPixmap pic(20, 10);
    pic.fill(Qt::red);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&img);
        DrawCellBitmap(p, QRect(0, 0, 10, 20), pic, caLeft); // wider than the cell
    }
    EXPECT_EQ(img.pixelColor(3, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(22, 14), QColor(Qt::red)); // outside the cell: not clipped
    EXPECT_EQ(img.pixelColor(2, 5), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(3, 4), QColor(Qt::white));
}

class FormPlacement : public ::testing::Test {
protected:
    // The directory has to stay declared before ini, which takes its file path from it while the
    // fixture is built. Each test gets a new fixture and so starts with no stored values.
    quortest::ScratchDir dir;
    AppRegIni ini{dir.file("reg.ini")};
};

TEST_F(FormPlacement, NormalRoundTripWritesAllFiveValues)
{
    QWidget w;
    w.setGeometry(40, 50, 300, 200);
    w.show();
    SaveFormPlacement(&w, "MainForm", ini);
    // Status 1 stands for a normal window, 2 for a minimised and 3 for a maximised one.
    EXPECT_EQ(ini.ReadInteger("MainForm", "Status"), 1);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Left"), 40);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Top"), 50);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Width"), 300);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Height"), 200);

    QWidget w2;
    // Starts from other bounds, so the match below can only come from the stored values.
    w2.setGeometry(0, 0, 100, 100);
    LoadFormPlacement(&w2, "MainForm", ini);
    EXPECT_EQ(w2.geometry(), QRect(40, 50, 300, 200));
    EXPECT_FALSE(w2.isMaximized());
}

TEST_F(FormPlacement, MaximisedStoresOnlyStatusAndReopensMaximisedAt800x600Centred)
{
    QWidget w;
    w.showMaximized();
    SaveFormPlacement(&w, "MainForm", ini);
    EXPECT_EQ(ini.ReadInteger("MainForm", "Status"), 3);
    // No bounds are stored for a maximised window, so loading has to supply a normal size by
    // itself.
    EXPECT_EQ(ini.ReadSection("MainForm"), QStringList{"Status"});

    QWidget w2;
    LoadFormPlacement(&w2, "MainForm", ini);
    EXPECT_TRUE(w2.windowState() & Qt::WindowMaximized);
    // Leaving the maximised state brings out the normal bounds that loading set underneath: 800 x
    // 600, centred. On a screen smaller than that, the corner stops at 0 instead of going
    // negative.
    w2.setWindowState(Qt::WindowNoState);
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w2.geometry().size(), QSize(800, 600));
    EXPECT_EQ(w2.geometry().topLeft(),
              QPoint(std::max(0, (s.width() - 800) / 2), std::max(0, (s.height() - 600) / 2)));
}

TEST_F(FormPlacement, NothingStoredLeavesTheFormAndMinimisedOpensNormal)
{
    QWidget w;
    w.setGeometry(11, 12, 213, 214);
    LoadFormPlacement(&w, "Never", ini);
    EXPECT_EQ(w.geometry(), QRect(11, 12, 213, 214));

    // A stored minimised state keeps its bounds but isn't restored as such; the form opens as a
    // normal window at those bounds.
    ini.WriteInteger("Min", "Status", 2);
    ini.WriteInteger("Min", "Left", 15);
    ini.WriteInteger("Min", "Top", 46);
    ini.WriteInteger("Min", "Width", 400);
    ini.WriteInteger("Min", "Height", 300);
    LoadFormPlacement(&w, "Min", ini);
    EXPECT_FALSE(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    EXPECT_EQ(w.geometry(), QRect(15, 46, 400, 300));
}

TEST_F(FormPlacement, PositionOnAMissingScreenIsCentred)
{
    ini.WriteInteger("Gone", "Status", 1);
    // This corner lies far outside the screen. Only the position is replaced; the stored size of
    // 400 x 300 is kept.
    ini.WriteInteger("Gone", "Left", 50000);
    ini.WriteInteger("Gone", "Top", 40000);
    ini.WriteInteger("Gone", "Width", 400);
    ini.WriteInteger("Gone", "Height", 300);
    QWidget w;
    LoadFormPlacement(&w, "Gone", ini);
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.geometry(), QRect((s.width() - 400) / 2, (s.height() - 300) / 2, 400, 300));
}

TEST_F(FormPlacement, BoundsFromALargerScreenAreKeptInsideThisOne)
{
    // A run on a larger screen stored bounds that this screen cannot hold: the window opens
    // whole on the screen, title bar and borders included, so nothing of it is out of reach.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // Both the width and the height exceed the available area, so the window is shrunk in both
    // directions as well as moved.
    ini.WriteInteger("Big", "Status", 1);
    ini.WriteInteger("Big", "Left", avail.left() + 160);
    ini.WriteInteger("Big", "Top", avail.top() + 100);
    ini.WriteInteger("Big", "Width", avail.width() + 256);
    ini.WriteInteger("Big", "Height", avail.height() + 32);
    QWidget w;
    LoadFormPlacement(&w, "Big", ini);
    // The margins are 8 pixels at the left, right and bottom and 32 at the top, which takes 16 off
    // the width and 40 off the height.
    EXPECT_EQ(w.geometry(), QRect(avail.left() + 8, avail.top() + 32, avail.width() - 16, avail.height() - 40));

    // One that fits but hangs over the right and lower edges is moved in, keeping its size.
    ini.WriteInteger("Big", "Width", 300);
    // The section still holds Status 1 from above, so only the bounds are written anew.
    ini.WriteInteger("Big", "Height", 200);
    ini.WriteInteger("Big", "Left", avail.right() - 100);
    ini.WriteInteger("Big", "Top", avail.bottom() - 50);
    LoadFormPlacement(&w, "Big", ini);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 to reach the edge
    // before the margin and the window's size are taken off.
    EXPECT_EQ(w.geometry(), QRect(avail.right() + 1 - 8 - 300, avail.bottom() + 1 - 8 - 200, 300, 200));
}

TEST(KeepInsideScreen, MovesAndShrinksIntoTheAvailableArea)
{
    // With the margins, the room on this screen runs from (8, 32) to (1016, 760). A 300 wide
    // window at x 900 would end at 1200, so it moves to 1016 - 300 = 716; one 200 high at y 700
    // moves up to 760 - 200 = 560.
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        const char *what;
        QRect wanted;
        QRect kept;
    } cases[] = {
        {"inside stays", QRect(100, 80, 640, 480), QRect(100, 80, 640, 480)},
        {"the 1600 x 1000 run's window", QRect(160, 100, 1280, 800), QRect(8, 32, 1008, 728)},
        {"over the right edge", QRect(900, 80, 300, 200), QRect(716, 80, 300, 200)},
        {"title bar above the top", QRect(100, 0, 300, 200), QRect(100, 32, 300, 200)},
        {"left of the screen", QRect(-500, 300, 300, 200), QRect(8, 300, 300, 200)},
        {"below the bottom", QRect(100, 700, 300, 200), QRect(100, 560, 300, 200)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeepInsideScreen(c.wanted, screen), c.kept) << c.what;
    // A second screen right of the first: its own area, not the origin's.
    EXPECT_EQ(KeepInsideScreen(QRect(1800, 100, 1280, 800), QRect(1024, 0, 1280, 1024)), QRect(1032, 100, 1264, 800));
}

TEST(BaseOkCancel, ButtonsAndCancelResult)
{
    TfGuiBaseOkCancel dlg;
    EXPECT_EQ(dlg.bOk->text(), "Ok");
    EXPECT_EQ(dlg.bCancel->text(), "Cancel");
    EXPECT_TRUE(dlg.bOk->isDefault());
    dlg.show();
    // The base dialog must stay open here, since closing on Ok is left to the forms built on it;
    // only Cancel ends it.
    dlg.bOk->click(); // no behaviour of its own
    EXPECT_TRUE(dlg.isVisible());
    dlg.bCancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(ToolButtons, MakersGiveNameHintLookAndContent)
{
    QWidget strip;
    struct Case {
        const char *name;
        QString text; // empty: a glyph button
        bool flat;
    } cases[] = {
        {"sbText", "Chart", true},
        {"sbRaised", "Restrict", false},
        {"sbGlyph", QString(), true},
    };
    for (const Case &c : cases) {
        // The hint is made from the button's name, so each case expects a different tooltip.
        const QString hint = QStringLiteral("hint of ") + c.name;
        QToolButton *b = c.text.isEmpty() ? MakeGlyphToolButton(&strip, c.name, hint, "expand")
                                          : MakeToolButton(&strip, c.name, c.text, hint, c.flat);
        // Adds the case's name to the message of any check that fails in the rest of this pass.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b->parent(), &strip);
        EXPECT_EQ(b->objectName(), c.name);
        EXPECT_EQ(b->toolTip(), hint);
        EXPECT_EQ(b->autoRaise(), c.flat);
        EXPECT_EQ(b->text(), c.text);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(b->icon().isNull());
            EXPECT_EQ(b->size(), QSize(25, 25));
            // Equal minimum and maximum sizes mean the button is fixed, so a layout can't stretch
            // it. The 21 pixel icon leaves 2 pixels on each side of the 25.
            EXPECT_EQ(b->minimumSize(), b->maximumSize());
            EXPECT_EQ(b->iconSize(), QSize(21, 21));
        } else {
            // Text alone takes the room a plain tool button with that text takes.
            QToolButton plain;
            // The expected size is taken from a real button with the same text and look, not from
            // fixed numbers, because it changes with the style and font in use.
            plain.setText(c.text);
            plain.setAutoRaise(c.flat);
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextOnly);
            EXPECT_EQ(b->sizeHint(), plain.sizeHint());
        }
    }
}
