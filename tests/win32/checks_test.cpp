// The checks' message boxes in the Win32 window: the question before a save
// that readers would reject, and the notice after the open of a badly
// packed book.
#include "window_fixture.h"

#include "support/tree.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"

#include <windows.h>

#include <string>

using namespace Win32WindowTest;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// A chapter with a tag left open: a message box asks, No its default; No
// keeps the window, the edit and the old book; Yes saves.
TEST_F(TWin32WindowTest, ASaveThatReadersWouldRejectAsksWithNoAsTheDefault)
{
    const std::string book = MakeBook("book.epub", SmallStyledBook);
    const std::string original = ReadFile(book);
    OpenWindow({book});
    WriteFile(Form->Form().GetWorkFolder() + "OEBPS/chapter1.xhtml", "<html><p>one</html>");
    SendMessageW(Form->Handle(), WM_TIMER, 1, 0);

    Answers->Press(IDNO);
    SendMessageW(Control(TControl::SaveBtn), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([this] { return Answers->AllUsed() && !Form->Form().IsWorking(); }));
    ASSERT_EQ(Answers->Boxes.size(), 1u);
    EXPECT_EQ(Answers->Boxes[0].title, "Confirm");
    EXPECT_EQ(Answers->Boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(Answers->Boxes[0].defaultButton, IDNO);
    EXPECT_EQ(Answers->Boxes[0].text.rfind("The book has problems that EPUB readers may reject:", 0), 0u)
        << Answers->Boxes[0].text;
    EXPECT_NE(Answers->Boxes[0].text.find("(RSC-016)"), std::string::npos) << Answers->Boxes[0].text;
    EXPECT_TRUE(Form->IsOpen());
    EXPECT_TRUE(IsWindowEnabled(Control(TControl::SaveBtn)));
    EXPECT_EQ(ReadFile(book), original);

    Answers->Press(IDYES);
    SendMessageW(Control(TControl::SaveBtn), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
    EXPECT_EQ(Answers->Boxes.size(), 2u);
    EXPECT_NE(ReadFile(book), original);
}

// A compressed "mimetype": the "Information" box after the open, Save on,
// and one save stores it first.
TEST_F(TWin32WindowTest, ACompressedMimetypeOpensWithANoticeAndOneSaveMendsIt)
{
    TestSupport::TZipBuilder zip;
    zip.Deflated("mimetype", "application/epub+zip");
    for (const auto& [name, content] : SmallStyledBook)
        zip.Deflated(name, content);
    const std::string book = Books() + "book.epub";
    WriteFile(book, zip.Build());
    Answers->Press(IDOK);
    OpenWindow({book});
    ASSERT_EQ(Answers->Boxes.size(), 1u);
    EXPECT_EQ(Answers->Boxes[0].title, "Information");
    EXPECT_EQ(Answers->Boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_NE(Answers->Boxes[0].text.find("(PKG-007)"), std::string::npos) << Answers->Boxes[0].text;
    ASSERT_TRUE(IsWindowEnabled(Control(TControl::SaveBtn)));
    EXPECT_EQ(TextOf(Control(TControl::CancelBtn)), "Cancel Changes");

    SendMessageW(Control(TControl::SaveBtn), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), layout));
    ASSERT_EQ(layout.entries.size(), SmallStyledBook.size() + 1);
    EXPECT_EQ(layout.entries[0].name, "mimetype");
    EXPECT_EQ(layout.entries[0].method, 0);
}
