// The frame of the packing tests: a work folder, a folder for the book and a
// temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"
#include "zip/epub_pack.h"
#include "zip/files.h"
#include "zip/unzip.h"

inline const char kMime[] = "application/epub+zip";

// A test with the temporary folder of its own, so that nothing of a packing
// hides among other files there.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override { useTemp.emplace(temp.Path()); }
    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::ReadTree(temp.Path()).empty()) << "the packing made a temporary file";
    }

    // Makes the files (relative path, content) and the folders (ending in "/").
    void Make(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [path, content] : files) {
            ForceFolders(work.Path() + path.substr(0, path.rfind('/') + 1));
            if (path.back() != '/')
                TestSupport::WriteFile(work / path, content);
        }
    }

    // `options` with the stored "mimetype" entry holding `mimeType`.
    static TPackOptions WithMimeType(const std::string& mimeType, TPackOptions options = {})
    {
        options.MimeType = mimeType;
        return options;
    }

    // Packs the work folder into book.epub and reads it back.
    TestSupport::TZipLayout Pack(const std::string& mimeType, const TPackOptions& options = {})
    {
        std::string reason;
        EXPECT_TRUE(ZipFolder(work.Path(), book(), &reason, nullptr, WithMimeType(mimeType, options))) << reason;
        TestSupport::TZipLayout layout;
        EXPECT_TRUE(TestSupport::ReadZipLayout(TestSupport::ReadFile(book()), layout));
        return layout;
    }

    std::string book() const { return out / "book.epub"; }

    // The tree of `book` unpacked into a fresh folder.
    static std::map<std::string, std::string> Unpacked(const std::string& book)
    {
        TestSupport::TTempDir folder;
        const Platform::TFile file = Platform::OpenForReading(book);
        EXPECT_TRUE(file.IsOpen()) << book;
        EXPECT_EQ(UnzipToFolder(file, folder.Path()).Result, TUnzipResult::Unzipped) << book;
        return TestSupport::ReadTree(folder.Path());
    }

    static std::vector<std::string> Names(const TestSupport::TZipLayout& layout)
    {
        std::vector<std::string> names;
        for (const TestSupport::TZipRecord& r : layout.entries)
            names.push_back(r.name);
        return names;
    }

    TestSupport::TTempDir temp, work, out;
    std::optional<TestSupport::TTempFolderOverride> useTemp;  // temp, from SetUp on
};
