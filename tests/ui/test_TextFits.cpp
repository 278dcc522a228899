// Controls are as large as the texts they show: the tree's order list, the online table's
// column titles, the progress box and the viewer options' notes. Each case also leaves a
// picture in build/artifacts to look at.
#include "ui/TfQuorProgress.h"
#include "ui/settings/TfQuorViewerOptions.h"
#include "ui/viewer/TfrQuorChannelTree.h"
#include "ui/online/TfrQuorOnlineValues.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Handling one event can post another, for example a resize that asks for a new layout. Several
// passes let sizes settle before they are measured.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A picture that cannot be saved is reported as a failure but does not stop the test, so the size
// checks after it still run.
void savePicture(QWidget &w, const QString &name)
{
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts");
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

// The width the combo box gives its text.
int comboTextWidth(const QComboBox &cb)
{
    // The style decides how much room the arrow and the frame take, so it is asked for the edit
    // field's rectangle. initFrom fills only the general widget state; the two combo box fields
    // the style needs are copied by hand.
    QStyleOptionComboBox opt;
    opt.initFrom(&cb);
    opt.editable = cb.isEditable();
    opt.frame = cb.hasFrame();
    return cb.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &cb).width();
}

} // namespace

TEST(TextFits, TheTreeOrderListShowsItsLongestItem)
{
    TfrQuorChannelTree tree;
    tree.resize(300, 400);
    tree.show();
    drainEvents();
    savePicture(tree, QStringLiteral("channel_tree_order"));
    const QComboBox &cb = *tree.cbTreeOrder;
    ASSERT_EQ(cb.count(), 2);
    // Every item is measured, not just the current one, because any of them can be chosen later.
    for (int i = 0; i < cb.count(); ++i)
        EXPECT_LE(cb.fontMetrics().horizontalAdvance(cb.itemText(i)), comboTextWidth(cb)) << cb.itemText(i).toStdString();
    EXPECT_GE(cb.width(), 133);
}

TEST(TextFits, OnlineColumnTitlesAreNotCut)
{
    TfrQuorOnlineValues frame;
    frame.resize(1400, 300);
    frame.show();
    drainEvents();
    savePicture(frame, QStringLiteral("online_values_titles"));
    QTableView &grid = *frame.dbgOnlineValues;
    QHeaderView &h = *grid.horizontalHeader();
    const QAbstractItemModel &m = *grid.model();
    ASSERT_EQ(m.columnCount(), 11);
    const int margin = h.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &h);
    // Room for the sort marker, which any column may carry.
    const int marker = h.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &h) + margin;
    // The room a title needs is its text, a margin on both sides and the sort marker with its own
    // margin. With a margin of 4 and a marker of 12, a title 60 pixels wide needs 60 + 8 + 16 =
    // 84.
    for (int c = 0; c < m.columnCount(); ++c) {
        const QString title = m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The model may give a title its own font, and a bold one is wider. The header's font is
        // used only if the model gives none.
        QFont font = h.font();
        const QVariant f = m.headerData(c, Qt::Horizontal, Qt::FontRole);
        if (f.isValid())
            font = f.value<QFont>();
        const int need = QFontMetrics(font).horizontalAdvance(title) + 2 * margin + marker;
        EXPECT_LE(need, h.sectionSize(c)) << title.toStdString();
    }
    // Columns whose title is short keep their own width.
    EXPECT_EQ(grid.columnWidth(2), 180);
    EXPECT_EQ(grid.columnWidth(3), 180);
}

TEST(TextFits, TheProgressBoxHasItsMarginsOnEverySide)
{
    TfGuiProgress dlg;
    dlg.lTotalProgressInfo->setText(QStringLiteral("Exporting to CSV..."));
    dlg.show();
    drainEvents();
    savePicture(dlg, QStringLiteral("progress_box"));
    // QRect::right() is the last pixel inside, not the one after it. In a client area 300 wide it
    // is 299, so a right edge of at most 290 leaves the 9 pixels 291 to 299 free.
    const QRect client = dlg.rect();
    for (QWidget *w : std::initializer_list<QWidget *>{dlg.lTotalProgressInfo, dlg.pgTotalProgress, dlg.frDelim,
                                                       dlg.bCancel}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect g = w->geometry();
        EXPECT_GE(g.left(), 10);
        EXPECT_GE(g.top(), 6);
        EXPECT_LE(g.right(), client.right() - 9);
        EXPECT_LE(g.bottom(), client.bottom() - 9);
        EXPECT_GE(g.height(), w->minimumSizeHint().height());
    }
    // The button shows its caption, the label its text.
    EXPECT_LE(dlg.bCancel->sizeHint().width(), dlg.bCancel->width());
    EXPECT_LE(dlg.lTotalProgressInfo->fontMetrics().height(), dlg.lTotalProgressInfo->height());
}

TEST(TextFits, EveryNoteOfTheViewerOptionsIsShownWhole)
{
    TfQuorViewerSettings dlg;
    dlg.show();
    drainEvents();
    // Each page is made current and the events are drained before measuring, since a page that has
    // not been shown may not have its final layout.
    for (int page = 0; page < dlg.pgSettings->count(); ++page) {
        dlg.pgSettings->setCurrentIndex(page);
        drainEvents();
        savePicture(dlg, QStringLiteral("viewer_options_page%1").arg(page));
        QWidget *tab = dlg.pgSettings->widget(page);
        for (QLabel *l : tab->findChildren<QLabel *>()) {
            // isVisibleTo asks about the label relative to its page, so only labels hidden on
            // purpose are left out.
            if (l->text().isEmpty() || !l->isVisibleTo(tab))
                continue;
            SCOPED_TRACE(l->text().toStdString());
            // A wrapping label adapts to its width, so what can go wrong is its height. A label on
            // one line needs the full width of its text.
            if (l->wordWrap())
                EXPECT_GE(l->height(), l->heightForWidth(l->width()));
            else
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
            // Inside the page, not under its edge.
            const QRect onTab(l->mapTo(tab, QPoint(0, 0)), l->size());
            EXPECT_TRUE(tab->rect().contains(onTab));
        }
    }
}
