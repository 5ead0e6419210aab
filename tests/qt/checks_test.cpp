// The checks' boxes on screen: the question before a save that readers
// would reject, and the notice after the open of a badly packed book.
#include "window_fixture.h"

#include "support/tree.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"

#include <QPushButton>
#include <QTest>

using namespace WindowTest;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// A chapter with a tag left open: Enter answers the question No (the
// window, the edit and the old book stay); Yes saves.
TEST_F(TWindowTest, ASaveThatReadersWouldRejectAsksAndEnterAnswersNo)
{
    const std::string book = MakeBook("book.epub", SmallBook);
    const std::string original = ReadFile(book);
    TMainWindow& form = OpenWindow({book});
    WriteFile(form.Form().GetWorkFolder() + "OEBPS/chapter1.xhtml", "<html><p>one</html>");
    form.Form().Handle(TFormEvent::Tick);

    Answers.PressBoxKey(Qt::Key_Return);
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(Answers.Boxes.size(), 1u);
    EXPECT_EQ(Answers.Boxes[0].title, "Confirm");
    EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(Answers.Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(Answers.Boxes[0].text.startsWith("The book has problems that EPUB readers may reject:\n"
                                                 "OEBPS/chapter1.xhtml, line 1"));
    EXPECT_TRUE(Answers.Boxes[0].text.endsWith("(RSC-016)\nSave anyway?"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.SaveBtn->isEnabled());
    EXPECT_EQ(ReadFile(book), original);

    Answers.PressBoxButton(QMessageBox::Yes);
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(Answers.Boxes.size(), 2u);
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(ReadFile(book), original);
}

// A compressed "mimetype": the "Information" box after the open, Save on,
// and one save stores it first.
TEST_F(TWindowTest, ACompressedMimetypeOpensWithANoticeAndOneSaveMendsIt)
{
    TestSupport::TZipBuilder zip;
    zip.Deflated("mimetype", "application/epub+zip");
    for (const auto& [name, content] : SmallBook)
        zip.Deflated(name, content);
    const std::string book = Books() + "book.epub";
    WriteFile(book, zip.Build());
    Answers.PressBoxButton();
    TMainWindow& form = OpenWindow({book});
    ASSERT_EQ(Answers.Boxes.size(), 1u);
    EXPECT_EQ(Answers.Boxes[0].title, "Information");
    EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(Answers.Boxes[0].text.contains("(PKG-007)"));
    ASSERT_TRUE(form.SaveBtn->isEnabled());
    EXPECT_EQ(form.CancelBtn->text().remove(QLatin1Char('&')), "Cancel Changes");

    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), layout));
    ASSERT_EQ(layout.entries.size(), SmallBook.size() + 1);
    EXPECT_EQ(layout.entries[0].name, "mimetype");
    EXPECT_EQ(layout.entries[0].method, 0);
}
