// The window's shape, its keys, its timer and its close.
#include "window_fixture.h"

#include "support/tempdir.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <iostream>

using namespace WindowTest;

namespace {

// Presses Tab in the focused widget and gives the widget that has the focus then.
QWidget* TabFrom(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Tab);
    return QApplication::focusWidget();
}

// Every button keeps the layout's left and top and is as wide as the layout
// gives it or as its widest caption needs in its font and style, whichever is
// more; what stands right of a widened button on its row moves as much, and
// the window widens as much.
void ExpectEveryCaptionWhole(TMainWindow& form)
{
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.height(), 261);

    struct TButtonPlace {
        QPushButton* button;
        int left, top, width, height;
        QStringList captions;
    };
    const TButtonPlace buttons[] = {
        {form.EditBtn, 254, 30, 148, 22, {"&Edit File..."}},
        {form.ChooseEditorButton, 254, 110, 148, 22, {"&Choose Editor..."}},
        {form.ViewAllBtn, 254, 182, 148, 22, {"&View All in File Manager..."}},
        {form.PreviewBtn, 12, 230, 148, 22, {"Previe&w in eBook Reader..."}},
        {form.SaveBtn, 214, 230, 90, 22, {"&Save Changes"}},
        {form.CancelBtn, 312, 230, 90, 22, {"Close", "Cancel Changes"}},
    };
    int widening = 0;
    for (const TButtonPlace& b : buttons) {
        SCOPED_TRACE(b.captions.join(" / ").toStdString());
        const QRect place = b.button->geometry();
        std::cout << b.captions.front().toStdString() << ": " << place.width() << " wide at " << place.left() << "\n";
        EXPECT_EQ(place.top(), b.top);
        EXPECT_EQ(place.height(), b.height);
        const QString shown = b.button->text();
        int needed = b.width;
        for (const QString& caption : b.captions) {
            // The caption in the button's font, plus its style's frame and margins.
            b.button->setText(caption);
            EXPECT_LE(b.button->sizeHint().width(), place.width()) << caption.toStdString() << " clipped";
            EXPECT_LE(b.button->fontMetrics().horizontalAdvance(QString(caption).remove('&')), place.width());
            needed = std::max(needed, b.button->sizeHint().width());
        }
        b.button->setText(shown);
        EXPECT_EQ(place.width(), needed) << "no wider than its captions need";
        widening = std::max(widening, place.right() + 1 - (b.left + b.width));
        EXPECT_FALSE(b.button->isDefault());
    }
    // The right column stays where it is; the bottom row keeps its gaps.
    for (const QPushButton* button : {form.EditBtn, form.ChooseEditorButton, form.ViewAllBtn})
        EXPECT_EQ(button->x(), 254);
    EXPECT_EQ(form.PreviewBtn->x(), 12);
    EXPECT_EQ(form.SaveBtn->x() - (form.PreviewBtn->geometry().right() + 1), 214 - 160);
    EXPECT_EQ(form.CancelBtn->x() - (form.SaveBtn->geometry().right() + 1), 312 - 304);
    EXPECT_EQ(form.width(), 412 + widening);
}

}  // namespace

TEST_F(TWindowTest, LaysOutTheFormWithEveryCaptionWhole)
{
    TMainWindow form({});
    EXPECT_EQ(form.windowTitle(), "Quorl EPUB");
    ExpectEveryCaptionWhole(form);
    EXPECT_EQ(form.LstBx->geometry(), QRect(12, 30, 233, 173));
    struct TLabelPlace {
        QLabel* label;
        int left, top;
        QString text;
    };
    for (const TLabelPlace& l :
         {TLabelPlace{form.FilesLbl, 12, 10, "&Files:"}, TLabelPlace{form.EditorLabel, 254, 70, "Edit with:"},
          TLabelPlace{form.EditorLabel2, 254, 87, "(none found)"}}) {
        EXPECT_EQ(l.label->pos(), QPoint(l.left, l.top));
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_GE(l.label->width(), l.label->sizeHint().width());
    }
    EXPECT_EQ(form.FilesLbl->buddy(), form.LstBx);
    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_TRUE(form.EditorLabel2->font().bold());
    EXPECT_FALSE(form.EditorLabel->font().bold());
    EXPECT_EQ(form.SaveBtn->isEnabled(), false);
    EXPECT_EQ(form.EditBtn->isEnabled(), true);
    EXPECT_EQ(form.CancelBtn->text(), "Close");

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2);
}

// In a larger font the long captions no longer fit the layout's widths:
// their buttons widen and push the bottom row and the window.
TEST_F(TWindowTest, ALargerFontWidensTheButtonsAndTheWindow)
{
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSize(16);
    QApplication::setFont(large);
    {
        TMainWindow form({});
        ExpectEveryCaptionWhole(form);
        EXPECT_GT(form.PreviewBtn->width(), 148);
        EXPECT_GT(form.width(), 412);
    }
    QApplication::setFont(font);
}

TEST_F(TWindowTest, TitleBarHasCloseAndHelpButNoMinimizeOrMaximize)
{
    TMainWindow form({});
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(TWindowTest, TheTwoFileDialogsHaveTheirTitlesAndFilters)
{
    struct TSeen {
        QString title;
        QStringList filters;
        QFileDialog::FileMode mode;
        QString folder;
    };
    std::vector<TSeen> seen;
    const auto inspectAndCancel = [&seen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen.push_back(
            {dialog->windowTitle(), dialog->nameFilters(), dialog->fileMode(), dialog->directory().absolutePath()});
        QTest::keyClick(dialog, Qt::Key_Escape);
    };
    Answers.Answer(inspectAndCancel);
    OpenWindow({});
    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    Answers.Answer(inspectAndCancel);
    form.ChooseEditorButton->click();
    ASSERT_TRUE(WaitUntil([&] { return Answers.AllUsed(); }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Open EPUB");
    EXPECT_EQ(seen[0].filters, QStringList{"EPUB files (*.epub)"});
    EXPECT_EQ(seen[0].mode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen[1].title, "Choose Text Editor");
    EXPECT_EQ(seen[1].filters, QStringList{"All files (*)"});
    EXPECT_EQ(seen[1].mode, QFileDialog::AnyFile);
    EXPECT_EQ(seen[1].folder, "/usr/bin");
}

TEST_F(TWindowTest, TabVisitsListAndButtonsInTheFormsOrderAndAltFFocusesTheList)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LstBx->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.LstBx);

    // SaveBtn is disabled until a change is seen, so Tab passes it by.
    const std::vector<QWidget*> expected = {form.EditBtn,    form.ChooseEditorButton, form.ViewAllBtn,
                                            form.PreviewBtn, form.CancelBtn,          form.LstBx};
    QWidget* focus = form.LstBx;
    for (QWidget* next : expected) {
        focus = TabFrom(focus);
        EXPECT_EQ(focus, next) << (focus ? focus->metaObject()->className() : "nothing");
    }

    form.PreviewBtn->setFocus();
    QTest::keyClick(form.PreviewBtn, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.LstBx);
}

// Enter, the keypad's Enter and Space press the focused button, as on
// Windows: Choose Editor's dialog comes up for each.
TEST_F(TWindowTest, EnterOrSpaceOnAFocusedButtonPressesIt)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    struct TKey {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    for (const TKey& k :
         {TKey{Qt::Key_Return, Qt::NoModifier, "Return"}, TKey{Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
          TKey{Qt::Key_Space, Qt::NoModifier, "Space"}}) {
        SCOPED_TRACE(k.name);
        // Active again after the dialog of the key before.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.ChooseEditorButton->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), form.ChooseEditorButton);
        Answers.DialogTitles.clear();
        Answers.CancelDialog();
        QTest::keyClick(form.ChooseEditorButton, k.key, k.modifiers);
        EXPECT_TRUE(WaitUntil([this] { return Answers.AllUsed(); }));
        EXPECT_EQ(Answers.DialogTitles, std::vector<QString>{"Choose Text Editor"});
    }
}

// Esc presses CancelBtn, under either caption: the window closes, the
// timer stops, the work folder is wiped and the book is left as it was.
TEST_F(TWindowTest, EscClosesLikeCancelBtnBeforeAndAfterAChange)
{
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "after a change" : "unchanged");
        const std::string book = MakeBook(change ? "changed.epub" : "same.epub", SmallStyledBook);
        const std::string bytes = TestSupport::ReadFile(book);
        TMainWindow& form = OpenWindow({book});
        const std::string work = form.Form().GetWorkFolder();
        ASSERT_FALSE(work.empty());
        if (change) {
            TestSupport::WriteFile(work + "OEBPS/new.css", "a {}");
            form.Form().Handle(TFormEvent::Tick);
            ASSERT_EQ(form.CancelBtn->text(), "Cancel Changes");
        }
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.LstBx, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.IsChecking());
        EXPECT_FALSE(form.Form().IsModified());
        EXPECT_EQ(form.Form().GetFileList(), nullptr);
        EXPECT_TRUE(form.Form().GetFileTimes().empty());
        EXPECT_FALSE(Platform::StatEntry(work).found);
        EXPECT_EQ(TestSupport::ReadFile(book), bytes);
        Form.reset();
    }
}
