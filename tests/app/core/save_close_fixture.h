// The frame of the save and close tests: a form on a small book with an
// edit of its chapter, and what a saved book and a closed window look like.
#pragma once

#include "form_fixture.h"

#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"
#include "zip/unzip.h"

#include <map>
#include <string>
#include <vector>

namespace FormTest {

using TestSupport::ReadFile;
using TestSupport::ReadTree;

using TTree = std::map<std::string, std::string>;

inline const char Chapter[] = "OEBPS/chapter1.xhtml";
inline const char Edited[] = "<html>one, edited</html>";

// The files of a folder tree (ReadTree without its folders).
inline TTree FilesIn(const std::string& folder)
{
    TTree files = ReadTree(folder);
    for (auto entry = files.begin(); entry != files.end();)
        entry = entry->first.back() == '/' ? files.erase(entry) : std::next(entry);
    return files;
}

// The files of a book, unpacked into a fresh folder.
inline TTree Unpacked(const std::string& book)
{
    TestSupport::TTempDir folder;
    const Platform::TFile file = Platform::OpenForReading(book);
    EXPECT_TRUE(file.IsOpen()) << book;
    EXPECT_EQ(UnzipToFolder(file, folder.Path()).Result, TUnzipResult::Unzipped) << book;
    return FilesIn(folder.Path());
}

// The archive's first entry is "mimetype", stored, holding the EPUB type.
inline void ExpectMimeTypeFirst(const std::string& book)
{
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), layout));
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].name, "mimetype");
    EXPECT_EQ(layout.entries[0].method, 0);
    EXPECT_EQ(layout.entries[0].data, "application/epub+zip");
}

// SmallBook as a save of the edit writes it: the chapter edited, "mimetype" beside.
inline TTree SavedSmallBook()
{
    TTree files(SmallBook.begin(), SmallBook.end());
    files[Chapter] = Edited;
    files["mimetype"] = "application/epub+zip";
    return files;
}

class TSaveCloseTest : public TFormTest {
protected:
    // A form on a small book, with an edit of its chapter made in the work
    // folder and, when `tick`, seen by a tick.
    TMainForm& OpenAndEdit(bool tick) { return TFormTest::OpenAndEdit(SmallBook, Chapter, Edited, tick); }

    // The book holds the edit, "mimetype" first.
    void ExpectSaved()
    {
        ExpectMimeTypeFirst(Book);
        EXPECT_EQ(Unpacked(Book), SavedSmallBook());
    }

    void ExpectClosedAndWiped()
    {
        EXPECT_TRUE(view().Closed);
        EXPECT_TRUE(view().Hidden);
        EXPECT_TRUE(view().TimerStopped);
        EXPECT_EQ(Form->GetFileList(), nullptr);
        EXPECT_FALSE(Platform::StatEntry(Work).found);
    }

    // Still open, the change still to be saved, the edit where it was.
    void ExpectStillOpen()
    {
        EXPECT_FALSE(view().Closed);
        EXPECT_FALSE(view().Hidden);
        EXPECT_FALSE(view().TimerStopped);
        EXPECT_TRUE(Form->IsModified());
        EXPECT_TRUE(SaveEnabled());
        EXPECT_EQ(CancelCaption(), "Cancel Changes");
        EXPECT_EQ(ReadFile(Work + Chapter), Edited);
    }

    void ExpectConfirmAsked(std::size_t box = 0)
    {
        ASSERT_GT(view().Boxes.size(), box);
        const TShownBox& shown = view().Boxes[box];
        EXPECT_EQ(shown.title, "Confirm");
        EXPECT_EQ(shown.icon, TBoxIcon::Question);
        EXPECT_EQ(shown.buttons, TBoxButtons::YesNoCancel);
        EXPECT_EQ(shown.defaultAnswer, TBoxAnswer::Yes);
        EXPECT_EQ(shown.text, "Save changes to \"book.epub\"?");
    }

    // The busy cursor was shown once and is gone.
    void ExpectBusyOnceAndGone() { EXPECT_EQ(view().BusyChanges, (std::vector<bool>{true, false})); }
};

// The files below the temp folder that a sweep could meet: those with
// "quorl_epub" in their names.
inline TTree CopiesAndTheirNeighbours(const std::string& tmp)
{
    TTree files = FilesIn(tmp);
    for (auto entry = files.begin(); entry != files.end();)
        entry = entry->first.find("quorl_epub") == std::string::npos ? files.erase(entry) : std::next(entry);
    return files;
}

}  // namespace FormTest
