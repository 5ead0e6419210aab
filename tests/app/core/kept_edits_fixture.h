// The frame of the tests of kept work folders: a home of the test's own, a
// book, its work folder in Documents, and windows' records left behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/kept_edits.h"
#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "zip/files.h"

// A window's record that the window left (its lock let go, as at its end).
class KeptFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::UseHome(home.Path());
        book = home / "book.epub";
        TestSupport::WriteFile(book, "a book");
        // Made as an open makes it, and let go as by a window that is gone.
        workFolder = UniqueWorkFolder("book.epub").Path();
        TestSupport::WriteFile(workFolder + "ch1.xhtml", "<p/>");
    }

    // The record of a window on the folder `place`, left behind.
    void LeaveRecord(const std::string& place)
    {
        TWindowRecord record;
        record.Book = book;
        record.BookIdentity = Platform::IdentityOfEntry(book);
        record.WorkFolder = place;
        const Platform::TFileIdentity id = Platform::IdentityOfEntry(place.substr(0, place.size() - 1));
        record.FolderDevice = id.device;
        record.FolderFile = id.file;
        record.OpenTime = 1000;
        TWindowRecordFile window;
        ASSERT_TRUE(window.Write(record));
    }

    // Each of `places` has a record left behind: none is offered, every
    // record is dropped, and the places are as they were.
    void ExpectDroppedAndLeftAlone(const std::vector<std::string>& places)
    {
        for (const std::string& place : places)
            LeaveRecord(place);
        const std::map<std::string, std::string> before = TestSupport::ReadTree(home.Path() + "Documents/");
        EXPECT_TRUE(FindKeptFolders().empty());
        EXPECT_EQ(TestSupport::ReadTree(Platform::StateFolder()), (std::map<std::string, std::string>{}));
        EXPECT_EQ(TestSupport::ReadTree(home.Path() + "Documents/"), before);
        for (const std::string& place : places)
            EXPECT_TRUE(Platform::StatEntry(place).found) << place;
    }

    TestSupport::TTempDir home;
    std::string book;
    std::string workFolder;
};
