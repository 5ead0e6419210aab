// Saving and closing with what only Linux has: links, file modes and another
// user's files.
#include "../save_close_fixture.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FormTest;
using TestSupport::WriteFile;

// A link swapped in for the book: the save is refused, the link's target
// and the moved book stay as they were, and so do the window and the edits.
TEST_F(TSaveCloseTest, ALinkSwappedInForTheBookIsNeverWrittenThrough)
{
    OpenAndEdit(true);
    const std::string victim = Books() + "someone-elses.epub";
    WriteFile(victim, "someone else's file");
    ASSERT_EQ(rename(Book.c_str(), (Book + ".moved").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), Book.c_str()), 0);

    view().AnswerBox(TBoxAnswer::Ok);
    Send(TFormEvent::SaveClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Error");
    EXPECT_EQ(view().Boxes[0].text,
              "Cannot save \"" + Book +
                  "\": the book's file was moved or replaced by a link since it was opened. The book file is "
                  "unchanged; your edits are still in \"" +
                  Work + "\".");
    ExpectStillOpen();
    EXPECT_EQ(ReadFile(victim), "someone else's file");
    EXPECT_EQ(ReadFile(Book + ".moved"), Original);
    EXPECT_EQ(TestSupport::TreeNames(Books()),
              (std::vector<std::string>{"book.epub.moved", "book.epub@", "someone-elses.epub"}));
}

// The sweep at close: the temporary copies of books at the top of the temp
// folder that are the user's own regular files go, with what a packing killed
// half-way leaves (a copy half written beside its reserved name); nothing
// else, and nothing in the temp folder's folders, where no copy is made.
TEST_F(TSaveCloseTest, TheSweepWipesOurOwnCopiesOnly)
{
    const std::string tmp = Tmp();
    std::filesystem::create_directories(tmp + "deeper/deepest/");
    const std::vector<std::string> gone = {"~QUORL_EPUB3.EPUB", "~quorl_epub0.epub",
                                           "~quorl_epub7.epub.quorl_epub-a1B2c3"};
    for (const std::string& name : gone)
        WriteFile(tmp + name, "a copy");
    const TTree kept = {{"x~quorl_epub1.epub", "not ours"},
                        {"~quorl_epub.epub.bak", "another extension"},
                        {"~quorl_epub6.epub", "read-only"},
                        {"quorl_epub4.epub", "no tilde"},
                        {"deeper/~quorl_epub12.epub", "another program's, in its folder"},
                        {"deeper/deepest/~quorl_epub13.epub", "another program's, deeper"}};
    for (const auto& [name, content] : kept)
        WriteFile(tmp + name, content);
    // A read-only file in the shared folder is not taken.
    ASSERT_EQ(chmod((tmp + "~quorl_epub6.epub").c_str(), 0444), 0);
    // A link of that name is no copy: neither it nor its target is touched.
    const std::string target = Books() + "target.epub";
    WriteFile(target, "the link's target");
    ASSERT_EQ(symlink(target.c_str(), (tmp + "~quorl_epub9.epub").c_str()), 0);
    // Another user's file in the shared folder stays.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        WriteFile(tmp + "~quorl_epub5.epub", "another user's");
        ASSERT_EQ(chown((tmp + "~quorl_epub5.epub").c_str(), 65534, 65534), 0);
    }

    OpenForm({MakeBook("book.epub", SmallBook)});
    Send(TFormEvent::CancelClicked);
    ASSERT_TRUE(view().Closed);

    TTree expected = kept;
    expected["~quorl_epub9.epub@"] = "";
    if (asRoot)
        expected["~quorl_epub5.epub"] = "another user's";
    EXPECT_EQ(CopiesAndTheirNeighbours(tmp), expected);
    EXPECT_EQ(ReadFile(target), "the link's target");
}

namespace {

// The access time of the folder, in seconds since 1970.
std::int64_t AccessTimeOf(const std::string& folder)
{
    struct stat st {};
    EXPECT_EQ(stat(folder.c_str(), &st), 0) << folder;
    return st.st_atim.tv_sec;
}

// Moves the folder's access time back to the first second of 1970, before
// its last change, so that the next read of it moves the time again even
// where the system only updates access times that are older than a change
// (relatime).
void AgeAccessTime(const std::string& folder)
{
    const struct timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

}  // namespace

// The sweep never enters the temp folder's folders: a deep tree of another
// program's folders keeps the access times it had, which a read of any of
// them would have moved.
TEST_F(TSaveCloseTest, TheSweepNeverEntersTheFoldersOfTheTempFolder)
{
    const std::string tmp = Tmp();
    std::vector<std::string> folders = {tmp + "another-program/"};
    for (int depth = 1; depth <= 30; ++depth)
        folders.push_back(folders.back() + "level" + std::to_string(depth) + "/");
    std::filesystem::create_directories(folders.back());
    for (const std::string& folder : folders)
        WriteFile(folder + "~quorl_epub5.epub", "a copy-named file of another program");
    WriteFile(tmp + "~quorl_epub4.epub", "a copy");

    // Whether reads show here at all (a file system mounted noatime hides them).
    const std::string control = tmp + "control/";
    std::filesystem::create_directories(control);
    AgeAccessTime(control);
    std::vector<Platform::TFolderEntry> entries;
    ASSERT_TRUE(Platform::ReadFolder(control, entries));
    if (AccessTimeOf(control) == 1)
        GTEST_SKIP() << "the file system of " << tmp << " does not show folder reads in access times";
    for (const std::string& folder : folders)
        AgeAccessTime(folder);

    OpenForm({MakeBook("book.epub", SmallBook)});
    Send(TFormEvent::CancelClicked);
    ASSERT_TRUE(view().Closed);

    EXPECT_FALSE(Platform::StatEntry(tmp + "~quorl_epub4.epub").found);
    for (const std::string& folder : folders) {
        EXPECT_EQ(AccessTimeOf(folder), 1) << folder << " was read";
        EXPECT_TRUE(Platform::StatEntry(folder + "~quorl_epub5.epub").found) << folder;
    }
}
