// The work folder is the one the tool made: after it was moved, replaced by
// a link, or Documents was pointed elsewhere, the window says where the
// edits are, never saves from or wipes what now stands at its path.
#include "../save_close_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

using namespace FormTest;
using TestSupport::WriteFile;

namespace {

class TWorkFolderTest : public TSaveCloseTest {
protected:
    // Someone else's folder, with a note, that nothing may touch.
    std::string MakeOtherFolder(const std::string& path)
    {
        std::filesystem::create_directories(path);
        WriteFile(path + "/notes.txt", "my notes");
        return path;
    }
    void ExpectUntouched(const std::string& other) { EXPECT_EQ(FilesIn(other), (TTree{{"notes.txt", "my notes"}})); }

    // The box of a work folder no longer at its path, naming where it is.
    void ExpectMovedBox(std::size_t box, const std::string& present)
    {
        ASSERT_GT(view().Boxes.size(), box);
        EXPECT_EQ(view().Boxes[box].title, "Error");
        EXPECT_EQ(view().Boxes[box].icon, TBoxIcon::Error);
        EXPECT_EQ(view().Boxes[box].text, "The work folder \"" + Work +
                                              "\" was moved or replaced. Your edits are in \"" + present +
                                              "\"; nothing was saved.");
    }

    // A form on a small book; with an edit of its chapter seen by a tick
    // when `edited`.
    void Open(bool edited)
    {
        if (edited) {
            OpenAndEdit(true);
            return;
        }
        Book = MakeBook("book.epub", SmallBook);
        Original = ReadFile(Book);
        Work = OpenForm({Book}).GetWorkFolder();
    }

    // Moves the work folder to `to` and puts a folder of someone else's at
    // its name.
    std::string MoveWorkFolderAway(const std::string& to)
    {
        const std::string folder = Work.substr(0, Work.size() - 1);
        EXPECT_EQ(std::rename(folder.c_str(), to.c_str()), 0);
        return MakeOtherFolder(folder);
    }
};

TEST_F(TWorkFolderTest, ALinkInItsPlaceIsNeverSavedAndTheBoxSaysWhereTheEditsAre)
{
    OpenAndEdit(true);
    const std::string moved = Docs() + "moved";
    const std::string other = MakeOtherFolder(Books() + "other");
    const std::string folder = Work.substr(0, Work.size() - 1);
    ASSERT_EQ(std::rename(folder.c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(other.c_str(), folder.c_str()), 0);

    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::SaveClicked);
    ExpectMovedBox(0, moved + "/");
    EXPECT_EQ(ReadFile(Book), Original);
    // Said once by the change check; every save is refused with it.
    Send(TFormEvent::Tick);
    EXPECT_EQ(view().Boxes.size(), 1u);
    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::SaveClicked);
    ExpectMovedBox(1, moved + "/");
    EXPECT_EQ(ReadFile(Book), Original);
    EXPECT_FALSE(view().Closed);

    // The close keeps the moved folder with its edit, and leaves the link's target.
    view().AnswerBox(TBoxAnswer::No);
    testing::internal::CaptureStderr();
    UserCloses();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(view().Closed);
    EXPECT_EQ(said, "The changes to \"" + Book + "\" were not saved; they are kept in \"" + moved + "/\".\n");
    EXPECT_EQ(ReadFile(moved + "/" + Chapter), Edited);
    ExpectUntouched(other);
    EXPECT_EQ(ReadFile(Book), Original);
}

TEST_F(TWorkFolderTest, AnotherFolderPutAtItsNameIsNeverWipedAtClose)
{
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unchanged");
        NewWindow();
        Open(edited);
        const std::string moved = Home() + (edited ? "edited" : "unchanged");
        const std::string other = MoveWorkFolderAway(moved);

        view().AnswerBox(TBoxAnswer::Ok);  // the change check's box
        if (edited)
            view().AnswerBox(TBoxAnswer::No);  // "Save changes?"
        UserCloses();
        ExpectMovedBox(0, moved + "/");
        EXPECT_TRUE(view().Closed);
        ExpectUntouched(other);
        // Edits are kept where the folder went; a folder without any is wiped there.
        EXPECT_EQ(Platform::StatEntry(moved).found, edited);
        EXPECT_EQ(ReadFile(Book), Original);
        std::filesystem::remove_all(other);
    }
}

TEST_F(TWorkFolderTest, DocumentsPointedElsewhereLeavesTheOtherDocumentsAlone)
{
    const std::string docs = Docs().substr(0, Docs().size() - 1);
    const std::string real = Root / "real-docs";
    std::filesystem::create_directories(real);
    std::filesystem::remove(docs);
    ASSERT_EQ(symlink(real.c_str(), docs.c_str()), 0);
    Open(false);
    ASSERT_EQ(Work, Docs() + "book.epub/");

    const std::string elsewhere = Root / "other-docs";
    const std::string other = MakeOtherFolder(elsewhere + "/book.epub");
    ASSERT_EQ(unlink(docs.c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), docs.c_str()), 0);

    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::CancelClicked);
    ExpectMovedBox(0, real + "/book.epub/");
    EXPECT_TRUE(view().Closed);
    ExpectUntouched(other);
    EXPECT_FALSE(Platform::StatEntry(real + "/book.epub").found);
}

}  // namespace
