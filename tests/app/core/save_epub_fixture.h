// The frame of the tests of SaveEpub: a shelf with the opened book and
// another's file beside it, a work folder, and the table of what happens to
// the book's path before or while the save packs (the cases of what only
// Linux has are instantiated in posix/).
#pragma once

#include "app/core/save_epub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "zip/files.h"
#include "zip/unzip.h"

using TTree = std::map<std::string, std::string>;

constexpr char kOldBook[] = "the old book";
constexpr char kVictim[] = "someone else's file";
constexpr char kNewBook[] = "<the new book>";
constexpr char kTempSuffix[] = ".quorl_epub-XXXXXX";

// The files of a book, unpacked.
inline TTree EntriesOf(const std::string& book)
{
    TestSupport::TTempDir out;
    const Platform::TFile file = Platform::OpenForReading(book);
    EXPECT_EQ(UnzipToFolder(file, out / "book/").Result, TUnzipResult::Unzipped) << book;
    return TestSupport::ReadTree(out / "book/");
}

class SaveEpubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTemp.emplace(temp.Path());
        ASSERT_TRUE(Platform::MakeFolder(shelf / "books"));
        TestSupport::WriteFile(book, kOldBook);
        TestSupport::WriteFile(shelf / "victim.epub", kVictim);
        ForceFolders(work / "OEBPS/");
        TestSupport::WriteFile(work / "OEBPS/ch1.xhtml", "<p>edited</p>");
        const Platform::TFile file = Platform::OpenBook(book);
        ASSERT_TRUE(opened.Take(book, file));
    }

    // Saves; the question is answered with `answer` and counted in `asked`.
    TSaveResult Save(bool answer = false)
    {
        reason.clear();
        TSaveQuestions questions;
        questions.ConfirmChanged = [this, answer] { return ++asked, answer; };
        return SaveEpub(work.Path(), opened, questions, reason, replaced);
    }

    // The shelf, each archive our save wrote shown as kNewBook, and each
    // temporary file of a save by the name it stands in for + kTempSuffix.
    TTree Shelf() const
    {
        TTree tree;
        for (const auto& [name, content] : TestSupport::ReadTree(shelf.Path())) {
            const std::size_t temp = name.find(".quorl_epub-");
            const std::string shown = temp == std::string::npos ? name : name.substr(0, temp) + kTempSuffix;
            tree[shown] = content.compare(0, 4, "PK\x03\x04") == 0 ? kNewBook : content;
        }
        return tree;
    }

    // The book holds the work folder's files as they are now.
    void ExpectTheWorkFolderSaved() const
    {
        TTree expected = TestSupport::ReadTree(work.Path());
        expected["mimetype"] = "application/epub+zip";
        EXPECT_EQ(EntriesOf(book), expected);
    }

    TestSupport::TTempDir temp, work, shelf;
    std::optional<TestSupport::TTempFolderOverride> useTemp;  // temp, from SetUp on
    const std::string book = shelf / "books/book.epub";
    TOpenedFile opened;
    std::string reason;
    bool replaced = false;
    int asked = 0;
};

struct TCase {
    const char* what;
    // What happens to the book's path: `shelf` is the folder of books/.
    std::function<void(const std::string& shelf)> change;
    bool answer;  // to the question, if it comes
    TSaveResult result;
    bool asks;
    TTree shelf;  // afterwards
    // A temporary file that a change while packing leaves, where the save
    // can no longer reach it by its name: the next save of that book there
    // removes it.
    std::string leftWhilePacking;
};

inline void PrintTo(const TCase& c, std::ostream* out)
{
    *out << c.what;
}

inline void RewriteTheBook(const std::string& shelf)
{
    TestSupport::WriteFile(shelf + "books/book.epub", "rewritten by another program");
}

inline void MoveTheBookAway(const std::string& shelf)
{
    ASSERT_EQ(rename((shelf + "books/book.epub").c_str(), (shelf + "moved.epub").c_str()), 0);
}

// The path is looked at before the packing and again just before the
// rename: a change before the save and one while it packs end alike.
class SaveEpubCases : public SaveEpubTest, public ::testing::WithParamInterface<std::tuple<TCase, bool>> {};

// The case's name and when the change comes.
inline std::string CaseName(const ::testing::TestParamInfo<std::tuple<TCase, bool>>& info)
{
    return std::string(std::get<0>(info.param).what) + (std::get<1>(info.param) ? "_while_packing" : "_before");
}
