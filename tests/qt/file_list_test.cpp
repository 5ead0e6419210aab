// The file list on screen: the arrow keys and the mouse move its selection,
// and EditBtn follows.
#include "window_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace WindowTest;

namespace {

// In sorted order whatever the collation: every neighbour pair differs first
// in a letter.
const TBookFiles MixedBook = {
    {"META-INF/container.xml", "<container/>"},   {"OEBPS/a.tar.css", "p {}"},
    {"OEBPS/chapter1.XHTML", "<html>one</html>"}, {"OEBPS/cover.svg", "<svg/>"},
    {"OEBPS/images/cover.jpg", "JPEG"},           {"OEBPS/toc.xhtml.bak", "old"},
};

}  // namespace

// The arrow keys move the one selection, and EditBtn follows the item.
TEST_F(TWindowTest, ArrowKeysMoveTheSelectionAndEditFollows)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    ASSERT_EQ(form.LstBx->selectedItems().size(), 1);
    EXPECT_EQ(form.LstBx->currentRow(), 0);
    const bool editable[] = {true, true, true, false, false, false};
    form.LstBx->setFocus();
    for (int row = 1; row < 6; ++row) {
        QTest::keyClick(form.LstBx, Qt::Key_Down);
        ASSERT_EQ(form.LstBx->currentRow(), row);
        EXPECT_EQ(form.EditBtn->isEnabled(), editable[row]) << ItemTexts(form)[row];
    }
}

// As in a single-selection list box, the one selected item stays selected
// when the click meets no item, or is a Ctrl+click (or Ctrl+Space) on that
// item; a click or Ctrl+click on another item moves the selection there.
TEST_F(TWindowTest, ClicksNeverLeaveTheListWithoutASelection)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    QWidget* area = form.LstBx->viewport();
    const auto centreOf = [&](int row) { return form.LstBx->visualItemRect(form.LstBx->item(row)).center(); };
    const QPoint blank(area->width() / 2, area->height() - 2);
    ASSERT_EQ(form.LstBx->itemAt(blank), nullptr) << "the list must end above its bottom edge";

    struct TClick {
        const char* what;
        QPoint point;
        Qt::KeyboardModifiers modifiers;
        int selectedAfter;
    };
    const TClick clicks[] = {
        {"click on chapter 1", centreOf(2), {}, 2},
        {"click on the blank area", blank, {}, 2},
        {"Ctrl+click on the selected item", centreOf(2), Qt::ControlModifier, 2},
        {"Ctrl+click on the blank area", blank, Qt::ControlModifier, 2},
        {"Ctrl+click on the picture", centreOf(4), Qt::ControlModifier, 4},
        {"Ctrl+click on the picture again", centreOf(4), Qt::ControlModifier, 4},
    };
    for (const TClick& click : clicks) {
        SCOPED_TRACE(click.what);
        QTest::mouseClick(area, Qt::LeftButton, click.modifiers, click.point);
        const QList<QListWidgetItem*> selected = form.LstBx->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(form.LstBx->row(selected.front()), click.selectedAfter);
        EXPECT_EQ(form.EditBtn->isEnabled(), click.selectedAfter == 2);
    }
    form.LstBx->setFocus();
    QTest::keyClick(form.LstBx, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(form.LstBx->selectedItems().size(), 1);
}
