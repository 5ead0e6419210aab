// The frame of the extraction tests: a folder of the test's own with the
// book and the folder it is unpacked into.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/platform.h"
#include "support/noise.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/unzip.h"

using TestSupport::TZipBuilder;
using TestSupport::TZipEntry;
using Tree = std::map<std::string, std::string>;

// `size` bytes that no compressor can shrink, the same on every run.
inline std::string Incompressible(std::size_t size)
{
    return TestSupport::Noise(size, 20240611);
}

// Text that deflates well, larger than one input piece of the stream.
inline std::string Chapter()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><body>\n";
    for (int i = 0; i < 4000; ++i)
        text += "<p>Paragraph " + std::to_string(i) + " of the first chapter.</p>\n";
    return text + "</body></html>\n";
}

class Unzip : public ::testing::Test {
protected:
    TestSupport::TTempDir dir;

    std::string Out() const { return dir / "out/"; }
    // Writes the bytes as the book and unpacks it into Out(): its reason
    // when it was refused, "unpacked" when every entry was written.
    std::string Run(const std::string& bytes, const TJobOptions& work = {})
    {
        TestSupport::WriteFile(dir / "book.epub", bytes);
        const Platform::TFile book = Platform::OpenBook(dir / "book.epub");
        EXPECT_TRUE(book.IsOpen());
        const TUnzipOutcome outcome = UnzipToFolder(book, Out(), {}, work);
        return outcome.Result == TUnzipResult::Unzipped ? "unpacked" : outcome.Reason;
    }
    Tree Result() const { return TestSupport::ReadTree(Out()); }
    // Whatever the extraction left beside its target folder.
    Tree Beside() const
    {
        Tree beside;
        for (const auto& [path, content] : TestSupport::ReadTree(dir.Path()))
            if (path != "book.epub" && path.rfind("out/", 0) != 0)
                beside[path] = content;
        return beside;
    }
};
